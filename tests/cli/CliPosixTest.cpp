// tlktool where only a POSIX system can show it: a full device, the file size limit
// and git with the textconv and merge driver that the README describes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdint>
#include <cstdio>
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

// The tool run from the shell with its standard output sent to `stdoutTo` (a device, or
// the scratch file "stdout" read back into out).
Result RunTo(ScratchDir &dir, const std::vector<std::string> &args, const std::string &stdoutTo) {
    std::string command = Quote(TLKTOOL);
    for (const std::string &arg : args) command += " " + Quote(arg);
    const std::string &out = dir.File("stdout");
    command += " >" + Quote(stdoutTo.empty() ? out : stdoutTo) + " 2>" + Quote(dir.File("stderr"));
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, stdoutTo.empty() ? ReadBytes(out) : "",
            ReadBytes(dir.File("stderr"))};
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
    // The sample table is about 600 bytes; the error text on stderr fits under the limit,
    // the table does not. No file is left, half written or temporary.
    const std::string &path = dir_.File("sample.tlk");
    const Result r = Run({"sample", path}, 512);
    EXPECT_EQ(r.exit, 3) << "killed by a signal?";
    EXPECT_EQ(r.err, "tlktool: cannot write " + path + ": File too large\n");
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"stderr", "stdout"}));

    // Replacing a table: a failure leaves it as it was, even at a limit below its header.
    const std::string old = BuildTlk({{"precious"}});
    WriteBytes(path, old);
    for (const std::int64_t limit : {0, 100, 512}) {
        const Result forced = Run({"sample", path, "--force"}, limit);
        EXPECT_EQ(forced.exit, 3) << limit;
        EXPECT_EQ(ReadBytes(path), old) << limit;
        EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"sample.tlk", "stderr", "stdout"}));
    }
}

// A table that claims a text of almost 4 GiB in a 63-byte file: its texts read as zero
// bytes past the end of the file, and every output of it is written a piece at a time,
// here until the file size limit stops it. Nothing is left behind.
TEST_F(CliTest, AHugeClaimedTextIsWrittenInPieces) {
    const std::string &table =
        dir_.Write("t.tlk", HeaderBytes(1, 60) + RecordBytes(7, "", 0, 0xFFFFFFFEu, 0) + "abc");
    const std::string &empty = dir_.Write("empty.tlk", HeaderBytes(0, 20));
    const std::vector<std::string> names = {"empty.tlk", "stderr", "stdout", "t.tlk"};
    // The text the record claims is not in the file, and the tool says so first.
    const std::string cut = "tlktool: " + table +
                            " ends at byte 63: entry 0 has a text past the end, read as zero "
                            "bytes\n";
    constexpr std::int64_t Limit = 1 << 20;
    for (const char *extension : {"jsonl", "csv", "po"}) {
        const std::string &out = dir_.File(std::string("t.") + extension);
        const Result r = Run({"export", table, "-o", out}, Limit);
        EXPECT_EQ(r.exit, 3) << extension << ": " << r.err;
        EXPECT_EQ(r.err, cut + "tlktool: " + out + ": cannot write: File too large\n") << extension;
        EXPECT_EQ(dir_.Names(), names) << extension;
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"dump", table}, {"export", table}, {"diff", table, empty}}) {
        const Result r = Run(args, Limit);
        EXPECT_EQ(r.exit, 3) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, cut + "tlktool: cannot write the output: File too large\n") << args[0];
        EXPECT_EQ(r.out.size(), static_cast<std::size_t>(Limit)) << args[0];
        EXPECT_EQ(dir_.Names(), names) << args[0];
    }
}

// What a command reports about the table it writes (the new indices, the count) is
// printed before the table replaces OUT: when it cannot be printed, nothing is written
// and the exit code says so.
TEST_F(CliTest, AReportThatCannotBePrintedLeavesTheOutputUnwritten) {
    const std::string &base = dir_.Write("base.tlk", BuildTlk({{"Hello"}}));
    const std::string &more = dir_.Write("more.tlk", BuildTlk({{"New"}}));
    const std::string &other = dir_.Write("other.tlk", BuildTlk({{"Other"}}));
    const std::string &jsonl = dir_.Write("t.jsonl", "{\"index\":0,\"text\":\"a\"}\n");
    const std::string &out = dir_.File("out.tlk");
    const std::vector<std::string> cases[] = {
        {"append", base, more, "-o", out},
        {"import", jsonl, "-o", out},
        {"sample", out, "--force"},
        {"merge", base, other, more, "-o", out, "--prefer", "ours"},  // settled conflicts
    };
    for (const std::vector<std::string> &args : cases) {
        for (const bool exists : {false, true}) {
            if (exists)
                WriteBytes(out, "precious");
            else
                std::remove(out.c_str());
            const Result r = RunTo(dir_, args, "/dev/full");
            EXPECT_EQ(r.exit, 3) << args[0];
            EXPECT_EQ(r.err, "tlktool: cannot write the output: No space left on device\n")
                << args[0];
            EXPECT_EQ(ReadBytes(out), exists ? "precious" : "") << args[0];
        }
    }
}

// Devices and standard output are written directly; the safe save is for files.
TEST_F(CliTest, OutputToDevicesAndStandardOutput) {
    const std::string &table = dir_.File("t.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    const std::string bytes = ReadBytes(table);
    const Result listing = Run({"export", table});
    ASSERT_EQ(listing.exit, 0);

    for (const std::string &target : {std::string("/dev/stdout"), std::string("-")}) {
        // "-" is JSON lines unless --format says otherwise, like no -o at all.
        std::vector<std::string> args = {"export", table, "-o", target};
        if (target != "-") args.insert(args.end(), {"--format", "jsonl"});
        const Result r = RunTo(dir_, args, "");
        EXPECT_EQ(r.exit, 0) << target << ": " << r.err;
        EXPECT_EQ(r.out, listing.out) << target;
        const Result csv = RunTo(dir_, {"export", table, "-o", target, "--format", "csv"}, "");
        EXPECT_EQ(csv.out.rfind("index,misc,", 0), 0u) << target;
    }
    const Result null = RunTo(dir_, {"export", table, "-o", "/dev/null", "--format", "csv"}, "");
    EXPECT_EQ(null.exit, 0) << null.err;
    const Result full = RunTo(dir_, {"export", table, "-o", "/dev/full", "--format", "po"}, "");
    EXPECT_EQ(full.exit, 3);
    EXPECT_EQ(full.err, "tlktool: /dev/full: cannot write: No space left on device\n");

    // A table to stdout or a device is the answer: no line says what was written.
    const std::string &jsonl = dir_.File("t.jsonl");
    ASSERT_EQ(Run({"export", table, "-o", jsonl}).exit, 0);
    const Result imported = RunTo(dir_, {"import", jsonl, "-o", "-"}, "");
    EXPECT_EQ(imported.exit, 0) << imported.err;
    EXPECT_EQ(imported.out, bytes);
    EXPECT_EQ(imported.err, "");
    const Result appended = RunTo(dir_, {"append", table, table, "-o", "/dev/null"}, "");
    EXPECT_EQ(appended.exit, 0) << appended.err;
    EXPECT_EQ(appended.out.rfind("addition 0: entry 8\n", 0), 0u) << appended.out;
    const Result devFull = RunTo(dir_, {"import", jsonl, "-o", "/dev/full"}, "");
    EXPECT_EQ(devFull.exit, 3);
    EXPECT_EQ(devFull.err, "tlktool: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"stderr", "stdout", "t.jsonl", "t.tlk"}));
}

// Names up to the longest a folder takes (255 bytes here): the temporary file beside
// them gets a shorter one.
TEST_F(CliTest, TheLongestFileNamesCanBeWritten) {
    const std::string &table = dir_.File("t.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    const std::string bytes = ReadBytes(table);
    for (const std::size_t length : {247u, 248u, 255u}) {
        // Two-byte letters: a cut must not split one.
        std::string stem;
        while (stem.size() + 6 < length) stem += "\xC3\xA9";
        stem.resize(length - 6, 'x');
        const std::string &jsonl = dir_.File(stem + ".jsonl");
        const std::string &tlk = dir_.File(stem + "-x.tlk");
        ASSERT_EQ(stem.size() + 6, length);
        const Result exported = Run({"export", table, "-o", jsonl});
        EXPECT_EQ(exported.exit, 0) << length << ": " << exported.err;
        const Result imported = Run({"import", jsonl, "-o", tlk});
        EXPECT_EQ(imported.exit, 0) << length << ": " << imported.err;
        EXPECT_EQ(ReadBytes(tlk), bytes) << length;
        const Result appended = Run({"append", table, table, "-o", tlk});
        EXPECT_EQ(appended.exit, 0) << length << ": " << appended.err;
        const Result merged = Run({"merge", table, tlk, table, "-o", tlk});
        EXPECT_EQ(merged.exit, 0) << length << ": " << merged.err;
        const Result sample = Run({"sample", tlk, "--force"});
        EXPECT_EQ(sample.exit, 0) << length << ": " << sample.err;
        EXPECT_EQ(ReadBytes(tlk), bytes) << length;
        std::remove(jsonl.c_str());
        std::remove(tlk.c_str());
    }
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"stderr", "stdout", "t.tlk"}));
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

// The CSV for spreadsheet programs opened in LibreOffice Calc the way the README says
// (every column of type Text) and saved again as CSV: formulas stay text, numbers keep
// their leading zeros and digits, and importing what Calc wrote gives the table back.
// Runs where soffice is installed.
TEST_F(CliTest, SpreadsheetCsvOpenedAsTheReadmeSaysKeepsEveryCell) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no soffice here";
    const std::string &table =
        dir_.Write("t.tlk", BuildTlk({{"=HYPERLINK(\"http://example.com\",\"click\")", "=A1"},
                                      {"007", "+5", -2},
                                      {"12345678901234567890", "@SUM(1)"},
                                      {"-1+2", "-x"},
                                      {"Caf\xE9, \"quoted\"\nsecond line", "npc"},
                                      {"", "snd"}}));
    const std::string &csv = dir_.File("t.csv");
    ASSERT_EQ(Run({"export", table, "-o", csv, "--bom"}).exit, 0);
    // Comma, quote, UTF-8, from line 1; each of the 7 columns of type Text (2).
    const std::string in = "CSV:44,34,76,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2";
    const std::string out = "csv:Text - txt - csv (StarCalc):44,34,76,1";
    const std::string &calc = dir_.File("calc");
    const std::string command = "cd " + Quote(dir_.Path()) +
                                " && soffice -env:UserInstallation=file://" + dir_.Path() +
                                "/profile --headless --infilter=" + Quote(in) + " --convert-to " +
                                Quote(out) + " --outdir " + Quote(calc) + " " + Quote(csv) + " >" +
                                Quote(dir_.File("soffice.log")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(dir_.File("soffice.log"));
    const std::string &saved = calc + "/t.csv";
    ASSERT_NE(ReadBytes(saved), "") << ReadBytes(dir_.File("soffice.log"));
    const std::string &back = dir_.File("back.tlk");
    const Result imported = Run({"import", saved, "-o", back});
    EXPECT_EQ(imported.exit, 0) << imported.err << ReadBytes(saved);
    EXPECT_EQ(ReadBytes(back), ReadBytes(table)) << ReadBytes(saved);
}

}  // namespace

// The translator's round trip: an English table in windows-1252 made into a PO, every
// message copied by msgen and one translated into Russian by hand, imported as a
// windows-1251 table onto the English one.
TEST_F(CliTest, PoTranslatedIntoAnotherCodePageImportsOntoItsBase) {
    if (!HasPosixTools()) GTEST_SKIP() << "no msgen here";
    const std::string &en = dir_.Write("en.tlk", TableBuilder()
                                                     .Entry("Hello")
                                                     .Entry("The caf\xE9 is open")
                                                     .Entry("Goodbye", "npc_bye", 4)
                                                     .Entry("5 \x80 a night")
                                                     .Bytes());
    const std::string &po = dir_.File("ru.po");
    ASSERT_EQ(Run({"--codepage", "windows-1252", "export", en, "-o", po}).exit, 0);
    const std::string &copied = dir_.File("copied.po");
    ASSERT_EQ(std::system(("msgen " + Quote(po) + " -o " + Quote(copied)).c_str()), 0);
    std::string text = ReadBytes(copied);
    const std::string english = "msgctxt \"2\"\nmsgid \"Goodbye\"\nmsgstr \"Goodbye\"\n";
    ASSERT_NE(text.find(english), std::string::npos) << text;
    text.replace(text.find(english), english.size(),
                 "msgctxt \"2\"\nmsgid \"Goodbye\"\nmsgstr \"\xD0\x94\xD0\xBE "
                 "\xD1\x81\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x8F\"\n");
    WriteBytes(po, text);
    ASSERT_EQ(std::system(("msgfmt --check -o /dev/null " + Quote(po)).c_str()), 0);

    // The base read in the new table's page: its é is another letter there.
    const std::string &ru = dir_.File("ru.tlk");
    const Result wrongPage =
        Run({"import", po, "-o", ru, "--base", en, "--codepage", "windows-1251"});
    EXPECT_EQ(wrongPage.exit, 3);
    EXPECT_NE(wrongPage.err.find("is not the text of entry 1 in the base table (read in "
                                 "windows-1251), and the PO file was made from a table read in "
                                 "windows-1252"),
              std::string::npos)
        << wrongPage.err;

    const Result r = Run({"import", po, "-o", ru, "--base", en, "--base-codepage", "windows-1252",
                          "--codepage", "windows-1251"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // windows-1251 has no é: that untranslated entry keeps its bytes, and says so.
    EXPECT_EQ(r.err,
              "tlktool: 1 untranslated entry (1) keeps the bytes of windows-1252: windows-1251 "
              "has no character for some of their letters\n");
    const std::string &expected = dir_.Write(
        "expected.tlk", TableBuilder()
                            .Entry("Hello")
                            .Entry("The caf\xE9 is open")
                            .Entry("\xC4\xEE \xF1\xE2\xE8\xE4\xE0\xED\xE8\xFF", "npc_bye", 4)
                            .Entry("5 \x88 a night")  // the euro sign of 1251
                            .Bytes());
    EXPECT_EQ(ReadBytes(ru), ReadBytes(expected));
}
