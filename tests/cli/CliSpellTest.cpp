// tlktool spell: the unknown words of a table, with Debian's English dictionary (the one
// the Windows test run carries too); skipped where it is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixture.h"
#include "support/LanguageLines.h"
#include "translation/Spelling.h"

using namespace testing_tlk;

namespace {

// Builds one small table with known misspellings and runs the tool on it, comparing exit code,
// stdout and stderr as a whole. SetUp runs before each test and leaves three paths behind: the
// table, a reference table, and the test's own folder, which is passed as the word list folder.
// The expected counts and entry numbers below follow from the texts written here, so changing a
// text means recounting them.
class CliSpell : public CliTest {
protected:
    void SetUp() override {
        const std::vector<tlk::DictionaryFile> installed =
            tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
        // A skip in SetUp also keeps the test body from running, so no test goes on with empty
        // paths.
        if (tlk::FindLanguage(installed, "en_US") == nullptr)
            GTEST_SKIP() << "en_US is not installed";
        // Entries 0 to 3. "Teh" stands in 0 and 3, "teh" in 0, "Vardelm" in 1; the empty entry 2,
        // the token <PlayerName> and the number 3 must add nothing to the list.
        table_ = dir_.Write("t.tlk", TableBuilder()
                                         .Entry("Teh cat met teh dog.")
                                         .Entry("Welcome to Vardelm, <PlayerName>.")
                                         .Entry("")
                                         .Entry("Teh end, 3 coins.")
                                         .Bytes());
        reference_ = dir_.Write("r.tlk", TableBuilder().Entry("x").Entry("To Vardelm!").Bytes());
        // The folder holds no en_US.txt until a test writes one, so at first no extra word is
        // accepted.
        words_ = dir_.Path();
    }

    std::string table_, reference_, words_;
};

TEST_F(CliSpell, UnknownWordsByFrequencyWithTheirEntries) {
    const Result r = Run({"spell", table_, "--dict", "en_US", "--words", words_});
    EXPECT_EQ(r.exit, 1) << r.err;
    // The highest count comes first. Upper and lower case are separate words, and of the two with
    // one occurrence "Vardelm" precedes "teh", though "teh" occurs in an earlier entry.
    EXPECT_EQ(r.out, "Teh (2): 0 3\nVardelm (1): 1\nteh (1): 0\n");
    EXPECT_EQ(r.err, "3 unknown words, 4 occurrences (en_US)\n");

    // The reference table contains "Vardelm", so that name drops out and two of the three words
    // remain.
    const Result json = Run({"spell", table_, "--dict", "en_US", "--words", words_, "--reference",
                             reference_, "--format", "jsonl"});
    EXPECT_EQ(json.exit, 1) << json.err;
    EXPECT_EQ(json.out,
              "{\"word\":\"Teh\",\"count\":2,\"entries\":[0,3]}\n"
              "{\"word\":\"teh\",\"count\":1,\"entries\":[0]}\n");
}

TEST_F(CliSpell, NothingUnknownExitsWithZero) {
    // The list is found by the language's name in the --words folder. It has to spell out both
    // "Teh" and "teh" to silence them both.
    dir_.Write("en_US.txt", "Teh\nteh\nVardelm\n");
    const Result r = Run({"spell", table_, "--dict", "en_US", "--words", words_});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "0 unknown words, 0 occurrences (en_US)\n");
}

TEST_F(CliSpell, ATableInAnotherLanguageOrPageIsSaidSoWithTheSameExitCode) {
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    // The first warning below names ru_RU as the better dictionary, so the test needs both
    // languages.
    if (tlk::FindLanguage(installed, "ru_RU") == nullptr) GTEST_SKIP() << "ru_RU is not installed";
    const std::string russian =
        dir_.Write("ru.tlk", BuildTlk(LinesTable(RussianLines(), "windows-1251")));
    const std::string english =
        dir_.Write("en.tlk", BuildTlk(LinesTable(EnglishLines(), "windows-1252")));
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string warning;  // the last line of stderr; empty for none
    } cases[] = {
        {{"--codepage", "windows-1251", "spell", russian, "--dict", "en_US"},
         1,
         russian +
             " does not look like en_US, which knows 0% of a sample of its words; ru_RU knows "
             "100%: use --dict ru_RU"},
        // The bytes read in the wrong page: no dictionary knows them.
        {{"spell", russian, "--dict", "en_US"},
         1,
         russian +
             " does not look like en_US, which knows 0% of a sample of its words; no dictionary "
             "installed knows most of them: is --codepage right?"},
        {{"--codepage", "windows-1251", "spell", russian, "--dict", "ru_RU"}, 0, ""},
        {{"spell", english, "--dict", "en_US"}, 0, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--words", words_});
        const Result r = Run(args);
        // Third from the end is the table's path in all four cases, whether or not --codepage
        // comes first.
        SCOPED_TRACE(c.args[c.args.size() - 3]);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        const std::size_t warning = r.err.find(" does not look like ");
        if (c.warning.empty()) {
            EXPECT_EQ(warning, std::string::npos) << r.err;
        } else {
            // Matching the end of stderr proves that the warning comes after the summary line.
            EXPECT_TRUE(r.err.ends_with("tlktool: " + c.warning + "\n")) << r.err;
        }
    }
}

TEST_F(CliSpell, ListsTheInstalledDictionaries) {
    const Result r = Run({"spell", "--list"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("en_US\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("en_US.aff\n"), std::string::npos) << r.out;
}

TEST_F(CliSpell, WrongCommandLinesAndFailures) {
    // Exit code 2 marks a command line that is refused, 3 a dictionary or file that cannot be
    // found.
    const struct {
        std::vector<std::string> args;
        int exit;
        const char *error;  // part of stderr
    } cases[] = {
        {{"spell", table_}, 2, "usage: tlktool spell"},
        {{"spell", table_, "--dict", "en_US", "--format", "csv"}, 2, "unknown format csv"},
        {{"spell", table_, "--dict", "en_US", "--tokens", "("}, 2, "--tokens:"},
        {{"spell", "--list", table_}, 2, "usage: tlktool spell"},
        {{"info", table_, "--dict", "en_US"}, 2, "--dict belongs to spell"},
        {{"check", table_, "--reference", reference_, "--checks", "spelling"}, 2, "tlktool spell"},
        {{"spell", table_, "--dict", "xx_XX"}, 3, "no dictionary xx_XX is installed"},
        {{"spell", dir_.File("gone.tlk"), "--dict", "en_US"}, 3, "gone.tlk"},
        {{"spell", table_, "--dict", "en_US", "--reference", dir_.File("gone.tlk")}, 3, "gone.tlk"},
    };
    for (const auto &c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
