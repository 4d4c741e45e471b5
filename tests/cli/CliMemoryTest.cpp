// tlktool tm: a pair exported as TMX and read back as a memory, and the matches of one
// entry from the pair and from TMX files, with the exit codes.
#include <gtest/gtest.h>

#include "cli/CliFixture.h"

using namespace testing_tlk;

namespace {

// The fixture writes an English reference and a German table of four entries each, matched by
// index, which tm reads as a translation memory. The first two pairs differ in little more than
// their token, the third is left untranslated, and the last has a line break and characters that
// XML must escape.
class CliMemory : public CliTest {
protected:
    void SetUp() override {
        TableBuilder reference, table;
        const char *pairs[][2] = {
            {"Take the sword to <PlayerName>.", "Bring das Schwert zu <PlayerName>."},
            {"Take the sword to <Captain>.", "Bring das Schwert zum <Captain>."},
            {"Take the gold to the captain.", "Take the gold to the captain."},  // untranslated
            {"Line one\nline two & <b>", "Zeile eins\nZeile zwei & <b>"},
        };
        // Both tables grow in step, so a pair's position in the list is its entry index in either
        // file.
        for (const auto &p : pairs) {
            reference.Entry(p[0]);
            table.Entry(p[1]);
        }
        ref_ = dir_.Write("en.tlk", reference.Bytes());
        table_ = dir_.Write("de.tlk", table.Bytes());
    }
    std::string ref_, table_;
};

TEST_F(CliMemory, ExportThenSuggestFromThePairAndTheFile) {
    const std::string &tmx = dir_.File("de.tmx");
    Result r = Run({"tm", "export", table_, "--reference", ref_, "-o", tmx, "--source-lang", "en",
                    "--target-lang", "de"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // Three units from four pairs: entry 2 has the same text on both sides and is left out.
    EXPECT_EQ(r.out, "wrote 3 units to " + tmx + "\n");

    r = Run({"tm", "suggest", table_, "--reference", ref_, "--entry", "0"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Entry 0 is not offered its own translation. Entry 1 differs only in the token, and its
    // <Captain> is replaced by the <PlayerName> that entry 0 needs.
    EXPECT_EQ(r.out,
              "98% 1: Take the sword to <Captain>. => Bring das Schwert zum <PlayerName>.\n");

    r = Run({"tm", "suggest", table_, "--reference", ref_, "--entry", "0", "--tmx", tmx, "--format",
             "jsonl"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Sorted by similarity, with the pair ahead of the file at 98. Entry 0's own text does come
    // back from the TMX file, at 100. A match from the pair carries "entry", one from a file
    // "file" and "unit_entry".
    EXPECT_EQ(r.out,
              "{\"similarity\":100,\"source\":\"Take the sword to <PlayerName>.\",\"translation\":"
              "\"Bring das Schwert zu <PlayerName>.\",\"file\":\"" +
                  tmx +
                  "\",\"unit_entry\":0}\n"
                  "{\"similarity\":98,\"source\":\"Take the sword to <Captain>.\",\"translation\":"
                  "\"Bring das Schwert zum <PlayerName>.\",\"entry\":1}\n"
                  "{\"similarity\":98,\"source\":\"Take the sword to <Captain>.\",\"translation\":"
                  "\"Bring das Schwert zum <PlayerName>.\",\"file\":\"" +
                  tmx + "\",\"unit_entry\":1}\n");

    // No match above --min: exit 1.
    r = Run({"tm", "suggest", table_, "--reference", ref_, "--entry", "3"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(CliMemory, MistakesAndFailures) {
    const std::string &bad = dir_.Write("bad.tmx", "<tmx><body>\n<tu></body></tmx>");
    // clang-format off
    const struct { std::vector<std::string> args; int exit; std::string err; } cases[] = {
        {{"tm", "suggest", table_, "--reference", ref_}, 2, "tm suggest needs --entry N"},
        {{"tm", "export", table_, "--reference", ref_}, 2, "tm needs -o OUT"},
        {{"tm", "merge", table_, "--reference", ref_}, 2, "unknown action 'merge'"},
        {{"tm", "suggest", table_, "--reference", ref_, "--entry", "0", "--min", "101"}, 2, "--min needs"},
        {{"tm", "export", table_, "--reference", ref_, "-o", dir_.File("x.tmx"), "--entry", "1"}, 2,
         "--entry belongs to tm suggest"},
        {{"tm", "suggest", table_, "--reference", ref_, "--entry", "0", "--tmx", bad}, 3, bad + ":2:"},
        {{"tm", "suggest", table_, "--reference", ref_, "--entry", "9"}, 3, "--entry 9"},
        {{"tm", "suggest", table_, "--reference", dir_.File("none.tlk"), "--entry", "0"}, 3, "none.tlk"},
    };
    // clang-format on
    for (const auto &c : cases) {
        const Result r = Run(c.args);
        // Exit 2 is for what the command line alone shows to be wrong. --entry 9 gives 3, since
        // only the table, with its four entries, shows that it is out of range.
        EXPECT_EQ(r.exit, c.exit) << c.err << "\n" << r.err;
        // The expected text is a fragment that may stand anywhere in stderr, so the wording around
        // it can change.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace
