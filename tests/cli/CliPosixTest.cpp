// tlktool where only a POSIX system can show it: a full device, the file size limit
// and git with the textconv and merge driver that the README describes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliFixture.h"

using namespace testing_tlk;

namespace {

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

TEST_F(CliTest, OutputThatCannotBeWrittenFailsWithTheReason) {
    // A table big enough that its dump cannot hide in a buffer.
    TableBuilder builder;
    for (int i = 0; i < 2000; ++i) builder.Entry(std::string(100, 'x'));
    const std::string &path = dir_.Write("t.tlk", builder.Bytes());
    for (const char *command : {"dump", "info"}) {
        const int status = std::system((Quote(TLKTOOL) + " " + command + " " + Quote(path) +
                                        " >/dev/full 2>" + Quote(dir_.File("err")))
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << command;
        EXPECT_EQ(ReadBytes(dir_.File("err")),
                  "tlktool: cannot write the output: No space left on device\n")
            << command;
    }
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

// git with the textconv and the merge driver that the README describes, in a scratch repository.
TEST_F(CliTest, GitDiffAndMergeDriver) {
    const std::string repo = dir_.Path() + "/repo";
    const std::string tool = Quote(TLKTOOL);
    auto git = [&](const std::string &commands) {
        const std::string script = "cd " + Quote(repo) + " && export HOME=" + Quote(dir_.Path()) +
                                   " GIT_CONFIG_NOSYSTEM=1 && " + commands;
        const std::string &log = dir_.File("git.log");
        const int status =
            std::system(("sh -c " + Quote(script) + " >" + Quote(log) + " 2>&1").c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(log), ""};
    };
    auto put = [&](const std::vector<TlkEntry> &entries) {
        WriteBytes(repo + "/t.tlk", BuildTlk(entries));
    };

    ASSERT_EQ(std::system(("mkdir " + Quote(repo)).c_str()), 0);
    Result r =
        git("git init -q -b main && git config user.name t && git config user.email t@t"
            " && printf '*.tlk diff=tlk merge=tlk\\n' > .gitattributes"
            " && git config diff.tlk.textconv '" +
            tool +
            " export'"
            " && git config merge.tlk.driver '" +
            tool + " merge %O %A %B -o %A'");
    ASSERT_EQ(r.exit, 0) << r.out;
    put({{"one"}, {"two"}, {"three"}});
    ASSERT_EQ(git("git add . && git commit -q -m base").exit, 0);

    ASSERT_EQ(git("git checkout -q -b theirs").exit, 0);
    put({{"one"}, {"two"}, {"three"}, {"four"}});
    ASSERT_EQ(git("git commit -q -am append && git checkout -q main").exit, 0);
    put({{"One"}, {"two"}, {"three"}});
    ASSERT_EQ(git("git commit -q -am change").exit, 0);

    r = git("git diff HEAD~1 -- t.tlk");
    EXPECT_NE(r.out.find("-{\"index\":0,\"text\":\"one\"}\n"
                         "+{\"index\":0,\"text\":\"One\"}\n"
                         " {\"index\":1,\"text\":\"two\"}\n"),
              std::string::npos)
        << r.out;

    r = git("git merge -q --no-edit theirs");
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(ReadBytes(repo + "/t.tlk"), BuildTlk({{"One"}, {"two"}, {"three"}, {"four"}}));

    // The same entry changed on two branches: the merge stops and the file stays ours.
    ASSERT_EQ(git("git checkout -q -b other").exit, 0);
    put({{"One"}, {"2"}, {"three"}, {"four"}});
    ASSERT_EQ(git("git commit -q -am two && git checkout -q main").exit, 0);
    put({{"One"}, {"TWO"}, {"three"}, {"four"}});
    ASSERT_EQ(git("git commit -q -am TWO").exit, 0);
    r = git("git merge -q --no-edit other");
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.out.find("conflict: entry 1: changed on both sides, differently"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(repo + "/t.tlk"), BuildTlk({{"One"}, {"TWO"}, {"three"}, {"four"}}));
}

// Standard output on a full device: the export fails with the reason.
TEST_F(CliTest, ExportToAFullDeviceFails) {
    const std::string &table = dir_.File("t.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    const int status = std::system(
        (Quote(TLKTOOL) + " export " + Quote(table) + " >/dev/full 2>" + Quote(dir_.File("err")))
            .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadBytes(dir_.File("err")),
              "tlktool: cannot write the output: No space left on device\n");
}

}  // namespace
