// tlktool run as a user runs it: exit codes, stdout and stderr.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>
#include <vector>

#include "support/TestBuilder.h"

using namespace testing_tlk;

namespace {

struct Result {
    int exit;
    std::string out, err;
};

std::string Quote(const std::string &arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

class CliTest : public ::testing::Test {
protected:
    // Runs the tool through the shell, with the signals' default handling and, if
    // given, a limit on the size of the files it writes (ulimit -f, in bytes).
    Result Run(const std::vector<std::string> &args, rlim_t fileSizeLimit = RLIM_INFINITY) {
        std::string command = Quote(TLKTOOL);
        for (const std::string &arg : args) command += " " + Quote(arg);
        const std::string &out = dir_.File("stdout"), &err = dir_.File("stderr");
        command += " >" + Quote(out) + " 2>" + Quote(err);
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return {-1, "", "no child"};
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
    }

    ScratchDir dir_;
};

TEST_F(CliTest, DumpGivesEveryByteAsJsonUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string &path =
        dir_.Write("t.tlk", TableBuilder()
                                .Entry("Caf\xE9 \"quoted\" back\\slash\nline", "name", -3)
                                .Entry(std::string("zero\0inside", 11))
                                .Entry(all)
                                .Bytes());
    const Result r = Run({"dump", path, "--count", "2"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"index\":0,\"misc\":\"name\",\"unk1\":7,\"unk2\":-3,"
              "\"text\":\"Caf\xC3\xA9 \\\"quoted\\\" back\\\\slash\\nline\"}\n"
              "{\"index\":1,\"misc\":\"\",\"unk1\":7,\"unk2\":0,"
              "\"text\":\"zero\\u0000inside\"}\n");

    // The 255 non-zero bytes come back as the code page's characters, once each.
    const Result third = Run({"dump", path, "--from", "2"});
    ASSERT_EQ(third.exit, 0) << third.err;
    const std::string text = third.out.substr(third.out.find("\"text\":\"") + 8);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_NE(text.find("\xE2\x82\xAC"), std::string::npos);   // 0x80, the euro sign
    EXPECT_NE(text.find("\xC2\x81"), std::string::npos);       // 0x81, kept as U+0081
    EXPECT_NE(text.find("\xC3\xBF\"}\n"), std::string::npos);  // 0xFF, last
}

TEST_F(CliTest, FindAndItsExitCodes) {
    const std::string &path = dir_.Write(
        "t.tlk",
        TableBuilder().Entry("the cat sat").Entry("Concatenate").Entry("CAT \xC9t\xE9").Bytes());
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
    };
    // clang-format off
    const Case cases[] = {
        {{"find", path, "cat"}, 0, "0\n"},
        {{"find", path, "cat", "--all"}, 0, "0\n1\n2\n"},
        {{"find", path, "CAT", "--case", "--all"}, 0, "2\n"},
        {{"find", path, "cat", "--whole-word", "--all"}, 0, "0\n2\n"},
        {{"find", path, "\xC3\xA9T\xC3\x89"}, 0, "2\n"},   // UTF-8 in, folded by the code page
        {{"find", path, "dog"}, 1, ""},
        {{"find", path, "\xC4\x80"}, 2, ""},                // U+0100 is not in the code page
    };
    // clang-format on
    for (const Case &c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[2] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[2];
    }
}

TEST_F(CliTest, FailuresGoToStderrWithTheTablesOwnText) {
    const Result missing = Run({"info", dir_.File("missing.tlk")});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_EQ(missing.err,
              "EWin32Error raised by CreateFile in {91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}\n"
              "Reason: No such file or directory\n");
    EXPECT_EQ(missing.out, "");

    const Result notTlk = Run({"dump", dir_.Write("x.tlk", "not a table")});
    EXPECT_EQ(notTlk.exit, 3);
    EXPECT_EQ(notTlk.err, "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!\n");

    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"frobnicate", "x"}, {"info"}, {"info", "a", "--case"}}) {
        const Result usage = Run(args);
        EXPECT_EQ(usage.exit, 2);
        EXPECT_NE(usage.err.find("tlktool --help"), std::string::npos) << usage.err;
    }
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: tlktool", 0), 0u);
}

TEST_F(CliTest, InfoAndSample) {
    const std::string &path = dir_.File("sample.tlk");
    ASSERT_EQ(Run({"sample", path}).exit, 0);
    EXPECT_EQ(Run({"sample", path}).exit, 3);  // an existing file is not replaced
    const Result r = Run({"info", path});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("signature:   TLK V3.0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("entries:     8\n"), std::string::npos) << r.out;

    const std::string &other = dir_.Write(
        "o.tlk", TableBuilder().Entry("abc").Entry("", "name").Entry("").Entry("de").Bytes());
    const Result counts = Run({"info", other});
    EXPECT_NE(counts.out.find("data offset: 180\ntext bytes:  5\n"), std::string::npos)
        << counts.out;
    EXPECT_NE(counts.out.find("unk1 0:      1\nunk1 6:      1\nunk1 7:      2\n"),
              std::string::npos)
        << counts.out;
}

TEST_F(CliTest, ASaveBeyondTheFileSizeLimitFailsInsteadOfKillingTheTool) {
    // The sample table is about 600 bytes; its empty 20-byte start and the error text
    // on stderr fit under the limit, the save of the full table does not.
    const std::string &path = dir_.File("sample.tlk");
    const Result r = Run({"sample", path}, 512);
    EXPECT_EQ(r.exit, 3) << "killed by a signal?";
    EXPECT_EQ(r.err,
              "EWin32Error raised by WriteFile in {09B4C4CA-4275-405c-8590-0F74910A0069}\n"
              "Reason: File too large\n");
    // No temporary file is left; the file holds what was there before the save.
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"sample.tlk", "stderr", "stdout"}));
    EXPECT_EQ(ReadBytes(path), HeaderBytes(0, 20));
}

}  // namespace
