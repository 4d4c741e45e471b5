// What needs work in a translation, how far it is, and the finding of a changed original.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/TestBuilder.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"
#include "translation/TranslationState.h"
#include "translation/WordDiff.h"
#include "translation/WorkIndex.h"

using namespace testing_tlk;
using tlk::CheckId;
using tlk::Finding;
using tlk::TranslationState;
using tlk::WorkIndex;
using Indices = std::vector<std::uint32_t>;

namespace {

// Loaded on the first call and kept until the program ends, so the returned reference stays valid
// in all the tests.
const platform::CodePage &Western() {
    static const platform::CodePage page = LoadPage("windows-1252");
    return page;
}

// Fixture for tests that need a table and its reference. Texts are written to real files and
// loaded through TTLK, so the tests work on what the loader yields and not on strings made by
// hand.
class Pair : public ::testing::Test {
protected:
    void Load(TTLK &table, const std::vector<std::string> &texts) {
        TableBuilder b;
        for (const std::string &text : texts) b.Entry(text);
        // The running number gives each table a file of its own; a test loads two, and the second
        // must not overwrite the first.
        table.SetFileName(dir_.Write("t" + std::to_string(files_++) + ".tlk", b.Bytes()).c_str());
        table.LoadData();
    }
    // The kinds of every entry, as letters: U untranslated, F findings, R review,
    // O original changed, - none.
    static std::string Kinds(const WorkIndex &index) {
        // Joins one group of letters per entry with spaces, in the fixed order U, F, R, O. An
        // entry that is untranslated and has findings gives "UF", so a single string comparison
        // covers the whole table.
        std::string out;
        for (std::uint32_t e = 0; e < index.Count(); ++e) {
            const tlk::WorkMask k = index.KindsOf(e);
            std::string one;
            if (k & tlk::WorkUntranslated) one += 'U';
            if (k & tlk::WorkFindings) one += 'F';
            if (k & tlk::WorkReview) one += 'R';
            if (k & tlk::WorkOriginalChanged) one += 'O';
            out += (e == 0 ? "" : " ") + (one.empty() ? "-" : one);
        }
        return out;
    }

    // As a member of the fixture it outlives the tables, which are locals of the test body, so
    // their files exist for as long as they do.
    ScratchDir dir_;
    int files_ = 0;
};

std::string Diff(const std::string &before, const std::string &after) {
    return tlk::DescribeDiff(tlk::DiffWords(before, after));
}

}  // namespace

// Removed text stands in [-...-] and added text in {+...+}. Punctuation is a piece of its own, so
// "Hello." to "Hello, friend." keeps the full stop outside the mark, while an accented letter
// belongs to its word. A line break is written as \n, which keeps the description on one line.
TEST(WordDiff, ShowsWhatChangedWordByWord) {
    // clang-format off
    const std::vector<std::array<std::string, 3>> cases = {
        {"Take the sword to the smith.", "Take the axe to the smith.", "Take the [-sword-]{+axe+} to the smith."},
        {"Hello.", "Hello, friend.", "Hello{+, friend+}."},
        {"", "New text.", "{+New text.+}"},
        {"Gone.", "", "[-Gone.-]"},
        {"One line.", "One line.\nAnother.", "One line.{+\\nAnother.+}"},
        {"Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xC3\xA9 br\xC3\xBBl\xC3\xA9", "Caf\xC3\xA9 [-cr\xC3\xA8me-]{+br\xC3\xBBl\xC3\xA9+}"},
        // Words in between that stayed are kept; far from a change they are cut.
        {"a b c", "x b y", "[-a-]{+x+} b [-c-]{+y+}"},
        {"The quick brown fox jumps over the lazy dog and runs far away into the woods.",
         "The quick brown fox leaps over the lazy dog and runs far away into the forest.",
         "The quick brown fox [-jumps-]{+leaps+} over the lazy dog and runs far away into the [-woods-]{+forest+}."},
        {"Once upon a time there lived a king who had three daughters, the youngest of whom was fair.",
         "Once upon a time there lived a king who had three daughters, the youngest of whom was wise.",
         "\xE2\x80\xA6" "youngest of whom was [-fair-]{+wise+}."},
        {"Once upon a time there lived a king who had three daughters, the youngest of whom was fair.",
         "Once upon a time there lived a queen who had three daughters, the youngest of whom was fair.",
         "\xE2\x80\xA6" "a time there lived a [-king-]{+queen+} who had three \xE2\x80\xA6"},
        {"Same.", "Same.", "Same."},
    };
    // clang-format on
    for (const auto &[before, after, expected] : cases)
        EXPECT_EQ(Diff(before, after), expected) << before << " -> " << after;

    // The pieces put together give both texts back.
    const std::vector<tlk::DiffPiece> pieces = tlk::DiffWords("a b c d", "a x c d e");
    std::string before, after;
    // An unchanged piece belongs to both texts. Leaving out the added pieces therefore gives the
    // old text, and leaving out the removed ones the new text, spaces included.
    for (const tlk::DiffPiece &p : pieces) {
        if (p.kind != tlk::DiffPiece::Kind::Added) before += p.text;
        if (p.kind != tlk::DiffPiece::Kind::Removed) after += p.text;
    }
    EXPECT_EQ(before, "a b c d");
    EXPECT_EQ(after, "a x c d e");
}

TEST_F(Pair, OriginalChangedWhenTheReferenceIsNotWhatWasConfirmed) {
    TTLK table, reference;
    Load(reference, {"Take the axe to the smith.", "Hello.", "Same.", "Bye."});
    Load(table, {"Bring die Axt zum Schmied.", "Hallo.", "Gleich.", "Tsch\xFC\xDF."});
    TranslationState state;
    // Entry 0 was confirmed from another wording, 1 from the same, and 2 from a text without the
    // full stop. Entry 3 has nothing recorded, so findings are due for 0 and 2 alone.
    state.RecordOriginals({{0, "Take the sword to the smith."}, {1, "Hello."}, {2, "Same"}});

    tlk::CheckOptions options;
    tlk::TranslationChecker checker(options, Western(), Western());
    // Without a state the check has nothing to compare with.
    for (const Finding &f : tlk::CheckTable(checker, table, reference))
        EXPECT_NE(f.check, CheckId::OriginalChanged);

    // The checker gets a pointer, so the state has to outlive its use there. Originals recorded
    // further down take effect without another call of SetState.
    checker.SetState(&state);
    std::vector<Finding> findings = tlk::CheckTable(checker, table, reference);
    // Other checks may have something to say about these texts too, so their findings are taken
    // out before counting.
    std::erase_if(findings, [](const Finding &f) { return f.check != CheckId::OriginalChanged; });
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].index, 0u);
    EXPECT_EQ(findings[0].message,
              "the original changed: \"Take the [-sword-]{+axe+} to the smith.\"");
    EXPECT_EQ(findings[1].index, 2u);
    EXPECT_EQ(findings[1].message, "the original changed: \"Same{+.+}\"");
    EXPECT_STREQ(tlk::InfoOf(CheckId::OriginalChanged).key, "original-changed");

    // Set aside, it stays aside while the translation is reworked, not once the
    // original changes again.
    tlk::IgnoredFindings ignored;
    ignored.Ignore(findings[0]);
    std::vector<Finding> again;
    // Only the translation differs from the one checked before, and the finding must still be
    // recognised as the ignored one. The test reads it with back(), so it counts on this check's
    // finding coming last.
    checker.CheckCandidate(reference, 0, "Bring die Axt zum Schmied!", "", &again);
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(ignored.IsIgnored(again.back()));
    // Cleared before the next call, so that back() cannot be a finding left from the call before.
    again.clear();
    // The reference now says "club" while the recorded original still says "sword". That is
    // another change than the one from "sword" to "axe" that was ignored, so it must be reported
    // anew.
    checker.CheckTexts(0, "Bring die Axt zum Schmied.", "", "Take the club to the smith.", "",
                       &again);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back().check, CheckId::OriginalChanged);
    EXPECT_FALSE(ignored.IsIgnored(again.back()));

    // Confirmed again from the reference as it is: the finding goes.
    state.RecordOriginals({{0, tlk::OriginalText(reference.TextView(0), Western())}});
    again.clear();
    checker.CheckEntry(table, reference, 0, &again);
    for (const Finding &f : again) EXPECT_NE(f.check, CheckId::OriginalChanged);

    // Turned off, it finds nothing.
    options.enabled[tlk::Bit(CheckId::OriginalChanged)] = false;
    // A second checker is made from the changed options. It gets the same state, so it is the
    // option alone that silences the check.
    tlk::TranslationChecker off(options, Western(), Western());
    off.SetState(&state);
    for (const Finding &f : tlk::CheckTable(off, table, reference))
        EXPECT_NE(f.check, CheckId::OriginalChanged);
}

TEST_F(Pair, KindsAndFiguresOfEachEntry) {
    TTLK table, reference;
    // 0 translated; 1 empty; 2 same as the reference; 3 same, but confirmed (a name);
    // 4 translated, original changed since; 5 nothing to translate; 6 translated, marked;
    // 7 beyond the reference, marked.
    Load(reference,
         {"Two words.", "Hello <PlayerName>!", "OK", "Vardelm", "The new one.", "", "Yes"});
    Load(table, {"Zwei Worte.", "", "OK", "Vardelm", "Das alte.", "", "Ja", "extra"});
    TranslationState state;
    // The original recorded for 3 equals the reference, which makes the equal text count as a
    // finished translation. The one for 4 differs from "The new one.", so that entry gets the O.
    state.RecordOriginals({{3, "Vardelm"}, {4, "The old one."}});
    state.SetReview(Indices{6, 7}, true);

    WorkIndex index(Western(), Western());
    index.Build(table, &reference, state);
    // Entries 1 (empty) and 2 (the same text, never confirmed) are untranslated. Entry 5 has an
    // empty reference and so needs nothing, and 7 shows its mark although the reference ends at 6.
    EXPECT_EQ(Kinds(index), "- U U - O - R R");
    tlk::Progress expected;
    // Entries 0 to 4 and 6 count. 5 has no text to translate and 7 has no reference, yet the mark
    // on 7 is still part of needsReview. Words are those of the reference: "Das alte." adds the
    // three of "The new one.", not two.
    expected.entries = 6;
    expected.translated = 4;                 // 0, 3, 4, 6
    expected.words = 2 + 1 + 1 + 1 + 3 + 1;  // the token is no word
    expected.translatedWords = 2 + 1 + 3 + 1;
    expected.needsReview = 2;
    expected.originalChanged = 1;
    EXPECT_EQ(index.Figures(), expected);
    EXPECT_NEAR(index.Figures().EntryShare(), 4.0 / 6, 1e-9);

    // Findings as the checks give them: a group marks each of its entries, missing and
    // original-changed none (past the table; a kind of their own); ignored ones are not
    // given.
    Finding tokens, group, missing, changed;
    tokens.index = tokens.last = 1;
    tokens.check = CheckId::Tokens;
    group.index = 0;
    group.check = CheckId::Inconsistent;
    // A group names its entries in a list, which need not be neighbours: 0 and 6 are marked and
    // those between are not. The other findings here use the range from index to last.
    group.entries = {0, 6};
    missing.index = 8;
    missing.last = 9;
    missing.check = CheckId::Missing;
    changed.index = changed.last = 4;
    changed.check = CheckId::OriginalChanged;
    index.SetFindings(std::vector<Finding>{group, tokens, missing, changed});
    EXPECT_EQ(Kinds(index), "F UF U - O - FR R");
    // Three entries carry a finding (0, 1 and 6), but the second figure counts all four findings
    // handed over, including the two that mark no entry.
    EXPECT_EQ(index.Figures().withFindings, 3u);
    EXPECT_EQ(index.Figures().findings, 4u);

    // The baseline: translated entries without an original recorded.
    const auto baseline = index.Baseline(reference, state);
    EXPECT_EQ(baseline,
              (std::vector<std::pair<std::uint32_t, std::string>>{{0, "Two words."}, {6, "Yes"}}));
}

TEST_F(Pair, NextEntryThatNeedsWorkInAnyOrder) {
    TTLK table, reference;
    Load(reference, {"a", "b", "c", "d", "e", "f", "g", "h"});
    Load(table, {"A", "", "C", "D", "e", "F", "G", ""});  // 1, 4, 7 untranslated
    TranslationState state;
    // The marks lie between the untranslated entries, so a search with the wrong mask lands on a
    // different entry and is noticed.
    state.SetReview(Indices{2, 5}, true);
    WorkIndex index(Western(), Western());
    index.Build(table, &reference, state);
    constexpr auto No = WorkIndex::NoEntry;
    const tlk::WorkMask u = tlk::WorkUntranslated, r = tlk::WorkReview;

    // clang-format off
    struct Case { std::uint32_t from; bool forward; tlk::WorkMask mask; bool wrap; std::uint32_t found; };
    // The search begins beside the starting entry, so from 1 forward it gives 4 and not 1. NoEntry
    // as the start means before the first going forward and after the last going back. A mask of
    // two kinds matches either, and an empty mask nothing, even with wrapping.
    const std::vector<Case> cases = {
        {0, true, u, false, 1}, {1, true, u, false, 4}, {7, true, u, false, No}, {7, true, u, true, 1},
        {4, false, u, false, 1}, {1, false, u, false, No}, {1, false, u, true, 7},
        {0, true, r, false, 2}, {2, true, u | r, false, 4}, {5, true, r, true, 2},
        {No, true, u, false, 1}, {No, false, u, false, 7}, {3, true, 0, true, No},
        {4, true, u, true, 7}, {1, true, r, true, 2}, {2, true, r, true, 5},
        // Only the entry itself needs work: wrapping round finds nothing else.
        {4, true, tlk::WorkFindings, true, No},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(index.FindEntry(c.from, c.forward, c.mask, c.wrap), c.found)
            << c.from << (c.forward ? " forward" : " back") << " mask " << int(c.mask);

    // In the list's order under a filter: rows, not entries.
    const Indices rows = {7, 5, 4, 2, 0};
    EXPECT_EQ(index.FindRow(rows, 0, true, u), 2u);  // entry 4
    EXPECT_EQ(index.FindRow(rows, 2, true, u), WorkIndex::NoRow);
    EXPECT_EQ(index.FindRow(rows, 2, true, u, true), 0u);  // round to entry 7
    EXPECT_EQ(index.FindRow(rows, 4, false, r), 3u);       // entry 2
    EXPECT_EQ(index.FindRow(rows, WorkIndex::NoRow, false, r), 3u);
    // Row 1 is entry 5, marked itself but passed over as the start. Row 0 has no mark, so the
    // search wraps to row 4 and then reaches row 3, entry 2.
    EXPECT_EQ(index.FindRow(rows, 1, false, r, true), 3u);
    EXPECT_EQ(index.FindRow({}, 0, true, u, true), WorkIndex::NoRow);
}

// Entries updated one at a time after random edits of texts and state give what a
// build from scratch gives.
TEST_F(Pair, UpdatesFollowEditsLikeABuild) {
    TTLK table, reference;
    // With so few texts, a translation often equals its reference or its recorded original, and
    // many are empty, so the special cases come up again and again.
    const std::vector<std::string> words = {"", "a", "b", "a b", "<Tok> c"};
    std::mt19937 random(3);
    std::vector<std::string> referenceTexts, texts;
    for (int i = 0; i < 40; ++i) {
        referenceTexts.push_back(words[random() % words.size()]);
        texts.push_back(words[random() % words.size()]);
    }
    Load(reference, referenceTexts);
    Load(table, texts);
    TranslationState state;
    WorkIndex index(Western(), Western());
    index.Build(table, &reference, state);
    std::vector<Finding> findings;
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t e = random() % 40;
        switch (random() % 5) {
            case 0:
                table.SetText(e, words[random() % words.size()].c_str());
                break;
            case 1:
                state.SetReview(Indices{e}, random() % 2 == 0);
                break;
            case 2:
                state.RecordOriginals({{e, words[random() % words.size()]}});
                break;
            case 3:
                state.ClearOriginals(Indices{e});
                break;
            // The old finding of the entry is removed before a new one is added, so each entry has
            // at most one. That makes "any" the whole truth about this entry, and SetEntryFindings
            // gets the new total, not the difference.
            case 4: {
                Finding f;
                f.index = f.last = e;
                f.check = CheckId::Length;
                const bool any = random() % 2 == 0;
                std::erase_if(findings, [&](const Finding &g) { return g.index == e; });
                if (any) findings.push_back(f);
                index.SetEntryFindings(e, any, findings.size());
                break;
            }
        }
        // Update works out a single entry anew from texts and state. It must leave the findings
        // mark alone, since findings are set by a separate call and a later edit of the same entry
        // may not lose them.
        ASSERT_TRUE(index.Update(table, &reference, state, e));
        WorkIndex fresh(Western(), Western());
        fresh.Build(table, &reference, state);
        // A build knows no findings, so they are handed over after it. The comparison then covers
        // the figures as well, which the updated index has to keep right through all the rounds.
        fresh.SetFindings(findings);
        ASSERT_EQ(Kinds(index), Kinds(fresh)) << "round " << round;
        ASSERT_EQ(index.Figures(), fresh.Figures()) << "round " << round;
    }
    // The table has entries 0 to 39, so 40 is the first index outside it and Update has to refuse
    // it.
    EXPECT_FALSE(index.Update(table, &reference, state, 40));
}
