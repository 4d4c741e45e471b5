/*
 * Runs the translation checker, the consistency index and the ignore list over small in-memory
 * texts and over tables written to a scratch directory, comparing exact messages, indices and
 * entry lists. Single checks go through a table of cases with one check switched on at a time. The
 * table tests load a reference and a translation, collect findings from them, and then pass those
 * findings on to single-entry checks or to the ignore list. The index is also edited step by step
 * and compared with a rebuilt one. Messages are compared word for word, so a change of wording in
 * a check has to be matched here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestBuilder.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"

using namespace testing_tlk;
using tlk::CheckId;
using tlk::CheckOptions;
using tlk::Finding;
using tlk::TranslationChecker;
using Indices = std::vector<std::uint32_t>;

namespace {

// The page is loaded on first use and lives until the program ends, so the reference can serve as
// a default argument and be shared by the tests.
const platform::CodePage &Western() {
    static const platform::CodePage page = LoadPage("windows-1252");
    return page;
}

// One case of one check: the translation and its name against the reference's; the
// message expected, or "" when the check must stay quiet.
struct Case {
    // The one check switched on for this case, so findings of other checks can't blur the result.
    CheckId check;
    std::string text, reference;
    std::string expected;
    // Both names default to empty, so a row that isn't about sounds can stop after the expected
    // message. A row that needs tune must still spell them out, because the fields are filled by
    // position.
    std::string misc = "", referenceMisc = "";
    // Changes the options before the checker is built from them; null leaves them as they are.
    std::function<void(CheckOptions &)> tune = nullptr;
};

// Builds a fresh checker with a single check enabled and returns the message of its finding, or ""
// when there is none. The translation is read in tablePage and the reference in referencePage. It
// also verifies that at most one finding came out and that it carries the right entry and check.
std::string CheckOne(const Case &c, const platform::CodePage &tablePage = Western(),
                     const platform::CodePage &referencePage = Western()) {
    CheckOptions options;
    options.enabled.reset();
    options.enabled[tlk::Bit(c.check)] = true;
    // This has to come before the checker is constructed, since the token pattern is examined at
    // construction and IsValid reports the outcome.
    if (c.tune) c.tune(options);
    const TranslationChecker checker(options, tablePage, referencePage);
    EXPECT_TRUE(checker.IsValid()) << checker.Error();
    std::vector<Finding> out;
    // The 7 is an arbitrary entry number, passed to see that it reaches the finding unchanged.
    checker.CheckTexts(7, c.text, c.misc, c.reference, c.referenceMisc, &out);
    if (out.empty()) return "";
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].index, 7u);
    EXPECT_EQ(out[0].check, c.check);
    return out[0].message;
}

// Faulty rows sit next to rows that come close to the limit but must stay quiet, so both a check
// that is too lax and one that is too strict show up here.
TEST(TranslationChecks, EachCheckFiresOnItsFaultAndNotOnItsNearMiss) {
    // Some rows worked through: "<Var0> and <Var0>" against "<Var0> and <Var1>" pairs off one
    // <Var0>, leaving the second extra and <Var1> missing. For length, 51 against 25 is 2.04 and
    // is reported, while 50 against 25 is exactly 2 and passes, so the limits themselves are
    // allowed. Below 20 characters, 15 against 4 is 3.75, shown as 3.8, and 14 against 4 is
    // exactly 3.5. At the lower end 17 against 40 is 0.425 and 18 against 40 is exactly 0.45.
    const std::vector<Case> cases = {
        // tokens: a multiset, in any order
        {CheckId::Tokens, "Hello.", "Hello, <PlayerName>.", "missing <PlayerName>"},
        {CheckId::Tokens, "<Var0> and <Var0>", "<Var0> and <Var1>", "missing <Var1>; extra <Var0>"},
        {CheckId::Tokens, "<Class> wins, <PlayerName>!", "<PlayerName> wins as <Class>!", ""},
        {CheckId::Tokens, "Trois < quatre, cinq > deux", "Three < four, five > two", ""},
        {CheckId::Tokens, "Case <playername>", "Case <PlayerName>",
         "missing <PlayerName>; extra <playername>"},
        {CheckId::Tokens, "Hallo {1}", "Hello {0} <b>", "missing {0}; extra {1}", "", "",
         [](CheckOptions &o) { o.tokenPattern = "\\{\\d+\\}"; }},
        // newlines: CR LF and LF alike
        {CheckId::Newlines, "one\ntwo", "one two", "1 line break, the reference has none"},
        {CheckId::Newlines, "one\r\ntwo\rthree", "one\ntwo\nthree", ""},
        {CheckId::Newlines, "\none two", "one two\n",
         "starts with a line break, the reference does not"},
        {CheckId::Newlines, "one two", "one two\n", "0 line breaks, the reference has 1"},
        // spaces: the whitespace at either end
        {CheckId::Spaces, "Hallo ", "Hello", "ends with a space, the reference with none"},
        {CheckId::Spaces, "\tHallo", " Hello", "starts with a tab, the reference with a space"},
        {CheckId::Spaces, "  Hallo\n", "  Hello\n", ""},
        {CheckId::Spaces, "Hallo\n", "Hello", ""},  // a line break is the newlines check's
        // punctuation: the kind of the ending
        {CheckId::Punctuation, "Wirklich.", "Really?",
         "ends with a full stop, the reference with a question mark"},
        {CheckId::Punctuation, "Warte\x85", "Wait...", ""},
        {CheckId::Punctuation, "\x84Halt!\x93 ", "\"Halt!\")", ""},
        {CheckId::Punctuation, "Warte.", "Wait...",
         "ends with a full stop, the reference with an ellipsis"},
        {CheckId::Punctuation, "Was?!", "What?", ""},
        {CheckId::Punctuation, "Achtung",
         "Beware:", "ends with no punctuation, the reference with a colon"},
        // doubled: case ignored, with exceptions
        {CheckId::Doubled, "The the cat", "The cat", "\"the\" twice in a row"},
        {CheckId::Doubled, "Nous nous levons", "We get up", ""},
        {CheckId::Doubled, "Ha ha!", "Ha ha!", ""},
        {CheckId::Doubled, "the, the", "the", ""},
        {CheckId::Doubled, "Room 10 10", "Room 10", ""},
        {CheckId::Doubled, "gut gut", "good", "", "", "",
         [](CheckOptions &o) { o.doubledExceptions = {"GUT"}; }},
        // double-space: inside the text, where the reference has none
        {CheckId::DoubleSpace, "Ab  cd", "Ab cd",
         "two spaces in a row at character 3, the reference has none"},
        {CheckId::DoubleSpace, "Ab  cd", "Ef  gh", ""},
        {CheckId::DoubleSpace, "Ab cd  ", "Ab cd", ""},
        // untranslated: only what has letters outside tokens
        {CheckId::Untranslated, "Farewell.", "Farewell.", "the same as the reference"},
        {CheckId::Untranslated, "1,250", "1,250", ""},
        {CheckId::Untranslated, "<Var0>: 12", "<Var0>: 12", ""},
        {CheckId::Untranslated, "Farewell!", "Farewell.", ""},
        {CheckId::Untranslated, "OK, Vardelm!", "OK, Vardelm!", "", "", "",
         [](CheckOptions &o) {
             // Both words of "OK, Vardelm!" are listed, whatever their case, so the identical text
             // passes. In the next row "traveller" is not listed, and one such word is enough to
             // report the text.
             o.allowedUntranslated = {"ok", "VARDELM"};
         }},
        {CheckId::Untranslated, "OK, traveller!", "OK, traveller!", "the same as the reference", "",
         "", [](CheckOptions &o) { o.allowedUntranslated = {"ok"}; }},
        // empty
        {CheckId::Empty, "", "Hello", "empty, the reference has text"},
        {CheckId::Empty, "Hallo", "", "has text, the reference is empty"},
        {CheckId::Empty, "", "", ""},
        // length: 2x / 0.45x from 20 characters, 3.5x / 0.3x below
        {CheckId::Length, std::string(51, 'x'), std::string(25, 'y'),
         "51 characters, 2 times the reference's 25 (at most 2)"},
        {CheckId::Length, std::string(50, 'x'), std::string(25, 'y'), ""},
        {CheckId::Length, std::string(15, 'x'), "Yes.",
         "15 characters, 3.8 times the reference's 4 (at most 3.5)"},
        {CheckId::Length, std::string(14, 'x'), "Yes.", ""},
        {CheckId::Length, std::string(17, 'x'), std::string(40, 'y'),
         "17 characters, 0.42 times the reference's 40 (at least 0.45)"},
        {CheckId::Length, std::string(18, 'x'), std::string(40, 'y'), ""},
        {CheckId::Length, std::string(11, 'x'), std::string(10, 'y'),
         "11 bytes, over the limit of 10", "", "", [](CheckOptions &o) { o.maxBytes = 10; }},
        {CheckId::Length, std::string(10, 'x'), std::string(10, 'y'), "", "", "",
         [](CheckOptions &o) { o.maxBytes = 10; }},
        // sound: the Misc names, also on entries without text
        {CheckId::Sound, "Hallo", "Hello", "sound \"vo_guard_2\", the reference has \"vo_guard_1\"",
         "vo_guard_2", "vo_guard_1"},
        {CheckId::Sound, "", "", "no sound, the reference has \"snd_door\"", "", "snd_door"},
        {CheckId::Sound, "Hallo", "Hello", "", "vo_guard_1", "vo_guard_1"},
    };
    // The check's key and both texts are added to the failure, since the assertion line is the
    // same for all rows.
    for (const Case &c : cases)
        EXPECT_EQ(CheckOne(c), c.expected) << tlk::InfoOf(c.check).key << ": \"" << c.text
                                           << "\" against \"" << c.reference << "\"";
}

// Comparisons work on decoded characters, not bytes: equal bytes can be different texts, and
// different pages can still give equal ones.
TEST(TranslationChecks, EachTextIsReadInItsOwnPage) {
    const platform::CodePage cyrillic = LoadPage("windows-1251");
    // 0xE9 is "é" in windows-1252 and "й" in windows-1251: not the same text.
    EXPECT_EQ(CheckOne({CheckId::Untranslated, "caf\xE9", "caf\xE9", ""}, cyrillic, Western()), "");
    // Plain ASCII letters decode alike in both pages, so this pair is still reported as
    // untranslated across pages.
    EXPECT_EQ(CheckOne({CheckId::Untranslated, "cafe", "cafe", "the same as the reference"},
                       cyrillic, Western()),
              "the same as the reference");
    // "Жди…" against "Wait…": 0x85 is the ellipsis in both pages.
    EXPECT_EQ(
        CheckOne({CheckId::Punctuation, "\xC6\xE4\xE8\x85", "Wait\x85", ""}, cyrillic, Western()),
        "");
    // 0xE9 is the same letter in windows-1250 and windows-1252, so the hashes agree although the
    // pages differ. In windows-1251 it is another letter and the hash must differ.
    EXPECT_EQ(tlk::TextHash("caf\xE9", Western()),
              tlk::TextHash("caf\xE9", LoadPage("windows-1250")));
    EXPECT_NE(tlk::TextHash("caf\xE9", Western()), tlk::TextHash("caf\xE9", cyrillic));
}

// Construction doesn't throw on a bad pattern; the checker reports itself invalid and keeps the
// reason in Error(). Two reasons are covered: a pattern that doesn't parse and one the page can't
// express.
TEST(TranslationChecks, ABadTokenPatternIsRefusedWithTheReason) {
    CheckOptions options;
    options.tokenPattern = "<(Var";
    const TranslationChecker bad(options, Western(), Western());
    EXPECT_FALSE(bad.IsValid());
    EXPECT_NE(bad.Error().find("not a valid regular expression"), std::string::npos) << bad.Error();
    std::vector<Finding> out;
    // An empty text against "text" is what the empty check reports in the cases above, so silence
    // here shows that an invalid checker adds nothing to the list.
    bad.CheckTexts(0, "", "", "text", "", &out);
    EXPECT_TRUE(out.empty());

    // The two bytes are the UTF-8 form of a single character, so the pattern is given in UTF-8 and
    // not in the table's page. The error has to name the page that lacks the character.
    options.tokenPattern = "\xC5\x9D";  // ŝ: no character of windows-1252
    const TranslationChecker unwritable(options, Western(), Western());
    EXPECT_FALSE(unwritable.IsValid());
    EXPECT_NE(unwritable.Error().find("windows-1252"), std::string::npos) << unwritable.Error();
}

// Gives each test its own scratch directory and a counter for file names, so tables are loaded
// from real files without tests disturbing one another.
class TableChecks : public ::testing::Test {
protected:
    // Writes the texts as a table file and loads it back into the given table. The list of miscs
    // may be shorter than the texts; entries past its end get an empty name.
    void Load(TTLK &table, const std::vector<std::string> &texts,
              const std::vector<std::string> &miscs = {}) {
        TableBuilder b;
        for (std::size_t i = 0; i < texts.size(); ++i)
            b.Entry(texts[i], i < miscs.size() ? miscs[i] : "");
        // Files are numbered in the order of loading: t0.tlk, then t1.tlk. The ignore test relies
        // on this, as it loads the reference first and derives its path from t1.tlk.
        table.SetFileName(dir_.Write("t" + std::to_string(files_++) + ".tlk", b.Bytes()).c_str());
        table.LoadData();
    }

    ScratchDir dir_;
    int files_ = 0;
};

// Covers one finding that concerns a group, one that concerns a single entry and one that spans a
// range. The translation has four entries and the reference six, so entries 4 and 5 are folded
// into one finding.
TEST_F(TableChecks, AllFindingsComeSortedWithMissingAndGroups) {
    TTLK table, reference;
    Load(reference, {"Farewell.", "Hello, <PlayerName>.", "Farewell.", "Yes.", "No.", "Gone."});
    Load(table, {"Adieu.", "Bonjour, mon ami.", "Au revoir.", "Oui."});
    const TranslationChecker checker(CheckOptions{}, Western(), Western());
    const std::vector<Finding> findings = tlk::CheckTable(checker, table, reference);
    std::vector<std::string> seen;
    for (const Finding &f : findings)
        seen.push_back(std::to_string(f.index) + " " + tlk::InfoOf(f.check).key + ": " + f.message);
    // The order is by entry: the group sorts under its first member, 0, and the missing range
    // under its start, 4.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0 inconsistent: \"Farewell.\" is translated 2 ways: \"Adieu.\" (0), "
                        "\"Au revoir.\" (2)",
                        "1 tokens: missing <PlayerName>",
                        "4 missing: entries 4 to 5 of the reference are missing (2)",
                    }));
    // The group lists its members, while the range keeps its end in last: index 4 and last 5 stand
    // for two entries.
    EXPECT_EQ(findings[0].entries, (Indices{0, 2}));
    EXPECT_EQ(findings[2].last, 5u);

    // One entry against the reference, and a text being typed for it.
    std::vector<Finding> one;
    // Checking an entry alone must give a finding equal to the one from the whole table, or the
    // two could not be matched with each other.
    checker.CheckEntry(table, reference, 1, &one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], findings[1]);
    one.clear();
    // The candidate text is passed in directly and the table is not involved, so a text can be
    // checked before it is stored.
    checker.CheckCandidate(reference, 1, "Bonjour, <PlayerName>.", "", &one);
    EXPECT_TRUE(one.empty());
    // Entry 5 exists in the reference alone, as "Gone.", and that is enough to check a candidate.
    // "Parti" lacks the full stop, which gives the punctuation finding.
    checker.CheckCandidate(reference, 5, "Parti", "", &one);  // beyond the table's end
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].check, CheckId::Punctuation);
}

// After every edit, the index updated in place gives what one built anew gives.
TEST_F(TableChecks, ConsistencyGroupsFollowEditsLikeARebuild) {
    TTLK table, reference;
    Load(reference,
         {"Farewell.", "Farewell.", "Farewell.", "Yes.", "Yes.", "No.", "Farewell.", "", "Maybe."});
    Load(table, {"Adieu.", "Au revoir.", "Adieu.", "Oui.", "Oui.", "Oui.", "", "Oui.", "Oui."});
    tlk::CheckSet both;
    both[tlk::Bit(CheckId::Inconsistent)] = both[tlk::Bit(CheckId::Reused)] = true;
    tlk::ConsistencyIndex index(Western(), Western(), true);
    index.Build(table, reference);

    // Reduces findings to key and message; the entry numbers remain visible because these messages
    // contain them. The parentheses build a std::string first, so the sum works even if the key is
    // a plain C string.
    auto describe = [&](const std::vector<Finding> &findings) {
        std::vector<std::string> out;
        for (const Finding &f : findings)
            out.push_back(tlk::InfoOf(f.check).key + (": " + f.message));
        return out;
    };
    // Entry 6 (empty) and entry 7 (no reference text) do not count.
    EXPECT_EQ(describe(index.Findings(table, reference, both)),
              (std::vector<std::string>{
                  "inconsistent: \"Farewell.\" is translated 2 ways: \"Adieu.\" (0, 2), "
                  "\"Au revoir.\" (1)",
                  "reused: \"Oui.\" translates 3 different texts: \"Yes.\" (3, 4), \"No.\" (5), "
                  "\"Maybe.\" (8)",
              }));
    // The group of entry 1 includes entry 6, whose translation is empty: it shares the reference
    // text even though it isn't counted as a way of translating it. The two calls must refer to
    // the same stored sequence for begin and end to form one range.
    EXPECT_EQ(
        std::vector<std::uint32_t>(index.SameReference(1).begin(), index.SameReference(1).end()),
        (Indices{0, 1, 2, 6}));
    // Entry 7 is also "Oui." but has an empty reference, so it is left out of this group.
    EXPECT_EQ(index.SameTranslation(4), (Indices{3, 4, 5, 8}));

    // The sequence makes groups vanish and reappear. Entry 1 becoming "Adieu." ends the
    // inconsistency of "Farewell."; entry 4 as "Adieu." makes "Yes." inconsistent and "Adieu."
    // reused, and setting it back to "Oui." undoes both. Entry 6 then enters the count with
    // "Salut.", and entry 0 leaves it by becoming empty.
    const std::vector<std::pair<std::uint32_t, std::string>> edits = {
        {1, "Adieu."}, {5, "Non."}, {4, "Adieu."}, {8, "Non."}, {4, "Oui."}, {6, "Salut."}, {0, ""},
    };
    for (const auto &[entry, text] : edits) {
        // The table must hold the new text before Update, which is given the table and the entry
        // number but not the text.
        table.SetText(entry, text.c_str());
        ASSERT_TRUE(index.Update(table, entry));
        tlk::ConsistencyIndex fresh(Western(), Western(), true);
        fresh.Build(table, reference);
        const std::vector<Finding> now = index.Findings(table, reference, both);
        EXPECT_EQ(now, fresh.Findings(table, reference, both)) << entry << " " << text;
        // Goes over all nine entries, not just the edited one, because an edit can change the
        // findings of the other members of the groups it leaves and joins.
        for (std::uint32_t e = 0; e < 9; ++e)
            EXPECT_EQ(index.FindingsOf(table, reference, e, both),
                      fresh.FindingsOf(table, reference, e, both))
                << "entry " << e << " after " << entry << " " << text;
    }
    // Where the edits ended: "Salut." (6) against "Adieu." (1, 2), 0 now empty; "Non." for
    // both "No." and "Maybe.".
    EXPECT_EQ(describe(index.Findings(table, reference, both)),
              (std::vector<std::string>{
                  "inconsistent: \"Farewell.\" is translated 2 ways: \"Adieu.\" (1, 2), "
                  "\"Salut.\" (6)",
                  "reused: \"Non.\" translates 2 different texts: \"No.\" (5), \"Maybe.\" (8)",
              }));
    // The last entry is 8, so 9 is refused instead of making the index grow.
    EXPECT_FALSE(index.Update(9, "beyond"));
}

// Follows ignored findings through a full round: no file yet, saving, loading, an edit of the
// text, and taking one back.
TEST_F(TableChecks, IgnoredFindingsSurviveSaveAndComeBackWhenTheTextChanges) {
    TTLK table, reference;
    Load(reference, {"Hello, <PlayerName>.", "Farewell.", "Where?"});
    Load(table, {"Bonjour, mon ami.", "Farewell.", "Ou?"}, {"", "", "vo_1"});
    const TranslationChecker checker(CheckOptions{}, Western(), Western());
    std::vector<Finding> findings = tlk::CheckTable(checker, table, reference);
    ASSERT_EQ(findings.size(), 3u);  // tokens 0, untranslated 1, sound 2

    // The path is the table's full file name with a suffix added, so the list lies next to its
    // table.
    const std::string path = tlk::IgnoredFindings::PathFor(dir_.Path() + "/t1.tlk");
    EXPECT_EQ(path, dir_.Path() + "/t1.tlk.ignore.jsonl");
    tlk::IgnoredFindings ignored;
    std::string error;
    // A file that doesn't exist counts as an empty list, not an error, and saving an empty list
    // leaves no file behind.
    ASSERT_TRUE(ignored.Load(path, &error)) << error;  // no file yet: nothing ignored
    EXPECT_TRUE(ignored.Save(path, &error)) << error;
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"t0.tlk", "t1.tlk"}));  // none written

    ignored.Ignore(findings[0]);
    ignored.Ignore(findings[1]);
    ASSERT_TRUE(ignored.Save(path, &error)) << error;
    // A line of a check this program does not know stays in the file.
    const std::string saved = ReadBytes(path);
    // The added text starts with CR LF, so loading must also cope with a carriage return and not
    // with bare line feeds alone.
    dir_.Write("t1.tlk.ignore.jsonl",
               saved + "\r\n{\"index\":9,\"check\":\"future\",\"fingerprint\":\"00ff\"}\n");

    tlk::IgnoredFindings reloaded;
    ASSERT_TRUE(reloaded.Load(path, &error)) << error;
    // The unknown check's line is counted too, which makes three, but it matches none of the
    // findings, so two are removed below.
    EXPECT_EQ(reloaded.Size(), 3u);
    std::vector<Finding> shown = findings;
    EXPECT_EQ(reloaded.RemoveIgnored(&shown), 2u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].check, CheckId::Sound);
    ASSERT_TRUE(reloaded.Save(path, &error)) << error;
    EXPECT_NE(ReadBytes(path).find("{\"index\":9,\"check\":\"future\""), std::string::npos);

    // Entry 0 changes but keeps its fault: its finding is back; the reference of entry 1
    // is not touched and its finding stays ignored.
    table.SetText(0, "Salut, mon ami.");
    // The findings have to be computed again, as the earlier ones describe the old text. The
    // message for entry 0 is still "missing <PlayerName>", so the ignore entry must depend on more
    // than the message.
    shown = tlk::CheckTable(checker, table, reference);
    reloaded.RemoveIgnored(&shown);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].index, 0u);
    EXPECT_EQ(shown[0].check, CheckId::Tokens);

    // The return value tells whether something was removed, so a second call for the same finding
    // gives false. The old finding can still be used because entry 1 was not edited.
    EXPECT_TRUE(reloaded.Unignore(findings[1]));
    EXPECT_FALSE(reloaded.IsIgnored(findings[1]));
    EXPECT_FALSE(reloaded.Unignore(findings[1]));
}

// Words are ignored for the whole table while findings are ignored one by one, yet both are kept
// in one list and one file and must not be confused.
TEST_F(TableChecks, WordsSetAsideInEveryEntryTravelInTheSameFile) {
    const std::string path = tlk::IgnoredFindings::PathFor(dir_.Path() + "/t.tlk");
    tlk::IgnoredFindings ignored;
    // Its index stays at the default, and word lines are written with index 0 and the same check,
    // so the word itself has to keep them apart.
    Finding spelling;  // set aside before words were: one entry's, by its fingerprint
    spelling.check = CheckId::Spelling;
    spelling.fingerprint = 0x1234;
    ignored.Ignore(spelling);
    ignored.IgnoreWord("Vardelm");
    // The quote inside the word makes sure it is escaped on saving and restored on loading.
    ignored.IgnoreWord("Ostr\"ava");
    EXPECT_EQ(ignored.Size(), 3u);
    std::string error;
    ASSERT_TRUE(ignored.Save(path, &error)) << error;
    // Each line keeps the index and fingerprint every reader expects.
    EXPECT_NE(ReadBytes(path).find("{\"index\":0,\"check\":\"spelling\",\"word\":\"Vardelm\","
                                   "\"fingerprint\":\""),
              std::string::npos)
        << ReadBytes(path);

    tlk::IgnoredFindings reloaded;
    ASSERT_TRUE(reloaded.Load(path, &error)) << error;
    EXPECT_EQ(reloaded.Entries(), ignored.Entries());
    EXPECT_TRUE(reloaded.IsWordIgnored("Vardelm"));
    EXPECT_TRUE(reloaded.IsWordIgnored("Ostr\"ava"));
    // Ignored words are matched with their case, unlike the exceptions for doubled words and the
    // allowed untranslated words.
    EXPECT_FALSE(reloaded.IsWordIgnored("vardelm"));
    EXPECT_TRUE(reloaded.IsIgnored(spelling));
    EXPECT_TRUE(reloaded.UnignoreWord("Vardelm"));
    EXPECT_FALSE(reloaded.UnignoreWord("Vardelm"));
    // Removing a word must not take the spelling finding with it, though both belong to the same
    // check.
    EXPECT_TRUE(reloaded.IsIgnored(spelling));
}

// An error names the file, the line counted from 1 and the reason, and a failed load leaves the
// list as it was.
TEST_F(TableChecks, AnIgnoreFileThatCannotBeReadSaysWhereAndChangesNothing) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"{\"index\":1,\"check\":\"tokens\",\"fingerprint\":\"12\"}\n{\"index\":1,",
         ":2: Missing a name for object member. (column 12)"},
        {"{\"check\":\"tokens\",\"fingerprint\":\"12\"}",
         ":1: expected \"index\", an entry number"},
        {"{\"index\":1,\"check\":\"tokens\",\"fingerprint\":\"xyz\"}",
         ":1: expected \"fingerprint\", 16 hexadecimal digits"},
        {"[1]", ":1: expected an object"},
    };
    // The list is filled before the loop and shared by all the failing loads, so one that cleared
    // it first would be noticed.
    tlk::IgnoredFindings list;
    Finding f;
    f.index = 3;
    f.fingerprint = 42;
    list.Ignore(f);
    for (const auto &[text, expected] : bad) {
        const std::string &path = dir_.Write("x.ignore.jsonl", text);
        std::string error;
        EXPECT_FALSE(list.Load(path, &error)) << text;
        EXPECT_EQ(error, path + expected);
        EXPECT_TRUE(list.IsIgnored(f));
    }
}

}  // namespace
