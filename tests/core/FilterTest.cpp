/*
 * Checks which entry indices a scan of a talk table yields for a pattern, its options and an
 * optional comparison with a reference table. The fixture writes entries to a scratch file and
 * loads them, then a filter built from pattern, options and code page scans that table and adds
 * the matching indices to a vector. A scan covers either a range of indices or a list left by an
 * earlier scan. The texts must be loaded before scanning, since a scan doesn't load them itself
 * but fails.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestBuilder.h"
#include "tlk/EntryFilter.h"
#include "tlk/ReferenceCompare.h"

using namespace testing_tlk;
using tlk::EntryFilter;
using tlk::FilterOptions;
using tlk::ReferenceCompare;
using tlk::ReferenceState;
using tlk::ScanStatus;
using tlk::SearchError;
using Indices = std::vector<std::uint32_t>;

namespace {

class FilterTest : public ::testing::Test {
protected:
    // Each table gets its own file; the table keeps only the name's pointer.
    void Load(TTLK &table, const std::vector<std::pair<std::string, std::string>> &entries) {
        TableBuilder b;
        for (const auto &[text, misc] : entries) b.Entry(text, misc);
        // The counter starts at 0 for each test, so a test's first table is t0.tlk; one test below
        // opens that file again by name.
        table.SetFileName(dir_.Write("t" + std::to_string(files_++) + ".tlk", b.Bytes()).c_str());
        // Without this the scans in Run would end as Failed, because a filter refuses a table
        // whose texts are not loaded.
        table.LoadData();
    }
    // Scans the half-open range from 0 to the table's count. The check is non-fatal, so after a
    // failed scan the caller still gets whatever was collected and its own comparison runs too.
    Indices Run(const EntryFilter &filter, const TTLK &table) {
        Indices out;
        SearchError error;
        EXPECT_EQ(filter.Scan(table, 0, table.LoadedCount(), nullptr, &out, &error),
                  ScanStatus::Done)
            << error.text;
        return out;
    }

    ScratchDir dir_;
    int files_ = 0;
    platform::CodePage w1252_ = LoadPage("windows-1252");
};

// An entry passes when its text or its name matches. "dragon" with case ignored gives 0 and 3 by
// their texts and 1 by its name snd_dragon; with case kept, "A DRAGON!" drops out.
TEST_F(FilterTest, TextOrNameWithEachOption) {
    TTLK table;
    Load(table, {{"The dragon sleeps.", "npc_guard"},
                 {"", "snd_dragon"},
                 {"", ""},
                 {"A DRAGON!", ""},
                 {"Caf\xE9", "item_desc"},
                 {"gold", ""}});
    struct Case {
        std::string pattern;
        bool caseSensitive, regex, emptyOnly;
        // Indices come in table order. For "^$" they are 1, 2, 3 and 5, since only entries 0 and 4
        // have both a text and a name.
        Indices expected;
    };
    // clang-format off
    const Case cases[] = {
        {"dragon", false, false, false, {0, 1, 3}},
        {"dragon", true, false, false, {0, 1}},
        {"DRAGON", true, false, false, {3}},
        {"caf\xC9", false, false, false, {4}},
        {"", false, false, false, {0, 1, 2, 3, 4, 5}},   // no pattern: every entry
        {"", false, false, true, {1, 2}},
        {"dragon", false, false, true, {1}},             // an empty text, its name matches
        {"^a\\b", false, true, false, {3}},
        {"snd_|^gold$", false, true, false, {1, 5}},
        {"^$", false, true, false, {1, 2, 3, 5}},        // an empty text, or no name
        {"[.]", false, false, false, {}},                // literal: no such bytes
    };
    // clang-format on
    for (const Case &c : cases) {
        FilterOptions options;
        options.caseSensitive = c.caseSensitive;
        options.regex = c.regex;
        options.emptyTextsOnly = c.emptyOnly;
        const EntryFilter filter(c.pattern, options, w1252_);
        ASSERT_TRUE(filter.IsValid()) << c.pattern;
        EXPECT_EQ(Run(filter, table), c.expected) << c.pattern;
    }
}

TEST_F(FilterTest, SlicesCancellingAndFailures) {
    TTLK table;
    std::vector<std::pair<std::string, std::string>> entries;
    // Multiples of 7 from 0 to 2999 number 429, the count expected below.
    for (int i = 0; i < 3000; ++i) entries.push_back({i % 7 == 0 ? "seven" : "other", ""});
    // This last entry, index 3000, is the one that makes the nested quantifier below run out of
    // steps; the other texts contain no "a".
    entries.push_back({std::string(40, 'a') + "b", ""});
    Load(table, entries);
    const EntryFilter filter("SEVEN", {}, w1252_);

    // Slices of any size give the whole result in order; the end is clamped.
    Indices whole = Run(filter, table), sliced;
    ASSERT_EQ(whole.size(), 429u);
    // Four slices start at 0, 1000, 2000 and 3000. The last asks for entries up to 4000 where the
    // table ends at 3001. Each call appends to the same vector, which is why the slices add up to
    // the whole result.
    for (std::uint32_t first = 0; first < 3001; first += 1000)
        EXPECT_EQ(filter.Scan(table, first, first + 1000, nullptr, &sliced), ScanStatus::Done);
    EXPECT_EQ(sliced, whole);

    // The flag is already set when the scan starts, so it must stop without handing out an index.
    std::atomic<bool> cancel{true};
    Indices none;
    EXPECT_EQ(filter.Scan(table, 0, 3001, &cancel, &none), ScanStatus::Cancelled);
    EXPECT_TRUE(none.empty());

    SearchError error;
    FilterOptions regex;
    regex.regex = true;
    // The pattern itself compiles; it fails only while matching, hence the kind Matching and not
    // Pattern.
    EXPECT_EQ(EntryFilter("(a+)+$", regex, w1252_).Scan(table, 0, 3001, nullptr, &none, &error),
              ScanStatus::Failed);
    EXPECT_EQ(error.kind, SearchError::Kind::Matching);

    const EntryFilter invalid("(", regex, w1252_);
    EXPECT_FALSE(invalid.IsValid());
    // The parenthesis is missed at the end of the one-character pattern, so the offset is its
    // length.
    EXPECT_EQ(invalid.Error().offset, 1u);
    EXPECT_EQ(invalid.Scan(table, 0, 3001, nullptr, &none, &error), ScanStatus::Failed);
    EXPECT_EQ(error.kind, SearchError::Kind::Pattern);

    // Opens the file Load wrote above, but without LoadData.
    TTLK unloaded(dir_.File("t0.tlk").c_str());
    // Cleared so that the text checked next can't be left over from the scan before.
    error = {};
    EXPECT_EQ(filter.Scan(unloaded, 0, 10, nullptr, &none, &error), ScanStatus::Failed);
    EXPECT_EQ(error.text, "the texts are not loaded");
    EXPECT_TRUE(none.empty());
}

TEST_F(FilterTest, OneMoreCharacterRescansThePreviousResult) {
    TTLK table;
    Load(table, {{"The Dragon", ""},
                 {"drab", "npc_dragoon"},
                 {"Dr. Caf\xE9", ""},
                 {"", "DRAGON"},
                 {"caf\xC9 drag", ""}});
    auto filter = [&](const std::string &pattern, bool caseSensitive = false, bool regex = false,
                      bool emptyOnly = false) {
        FilterOptions options;
        options.caseSensitive = caseSensitive;
        options.regex = regex;
        options.emptyTextsOnly = emptyOnly;
        return EntryFilter(pattern, options, w1252_);
    };
    // Typing "dragon" one character at a time, case ignored: each step scans only what
    // the step before let through, and gets what a scan of the whole table gets.
    const std::string typed = "DrAgOn";
    // The empty pattern lets all five entries through, which gives the first step a full list to
    // narrow.
    EntryFilter previous = filter("");
    Indices shown = Run(previous, table);
    // "dr" still keeps all five; "dra" loses entry 2, "drago" loses entry 4, and "dragon" loses
    // entry 1, whose name goes on with a second "o".
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        EntryFilter next = filter(typed.substr(0, n));
        // Scanning only the shown entries is right only if the new filter can't match anything the
        // previous one rejected.
        ASSERT_TRUE(next.Narrows(previous)) << n;
        Indices narrowed;
        EXPECT_EQ(next.Scan(table, shown, nullptr, &narrowed), ScanStatus::Done);
        EXPECT_EQ(narrowed, Run(next, table)) << n;
        shown = narrowed;
        previous = std::move(next);
    }
    EXPECT_EQ(shown, (Indices{0, 3}));                        // "npc_dragoon" stays until the "n"
    EXPECT_TRUE(filter("CAF\xC9").Narrows(filter("f\xE9")));  // é and É fold together

    // Anything else starts again from the whole table.
    EXPECT_FALSE(filter("drag").Narrows(filter("drab")));
    // Changed options also refuse narrowing, even where the new filter is the stricter one, as in
    // the next line.
    EXPECT_FALSE(filter("Drag", true).Narrows(filter("drag", true)));
    EXPECT_FALSE(filter("drag", true).Narrows(filter("drag")));
    // A longer regular expression may match more than a shorter one: "a|b" extends "a" yet also
    // finds "b". So these are not narrowed.
    EXPECT_FALSE(filter("drag", false, true).Narrows(filter("dra", false, true)));
    EXPECT_FALSE(filter("drag", false, false, true).Narrows(filter("dra")));

    // Entries past the table's end are never passed on.
    Indices out;
    // The table has entries 0 to 4, so 5 and 9 are dropped without an error.
    const std::uint32_t beyond[] = {3, 5, 9};
    EXPECT_EQ(filter("").Scan(table, beyond, nullptr, &out), ScanStatus::Done);
    EXPECT_EQ(out, (Indices{3}));
}

TEST_F(FilterTest, ReferenceInAnotherCodePage) {
    // The same Cyrillic words in windows-1251 (the translation) and KOI8-R (the reference).
    const platform::CodePage w1251 = LoadPage("windows-1251"), koi8 = LoadPage("KOI8-R");
    TTLK table, reference;
    Load(table, {{"\xCF\xF0\xE8\xE2\xE5\xF2", ""},  // Привет, as in the reference
                 {"\xC4\xE0", ""},                  // Да against Нет
                 {"", ""},
                 {"\xEE", ""},  // о against the same byte, which is П there
                 {"abc", ""},
                 {"extra", "npc"}});
    Load(reference, {{"\xF0\xD2\xC9\xD7\xC5\xD4", ""},
                     {"\xEE\xC5\xD4", ""},
                     {"", ""},
                     {"\xEE", ""},
                     {"abc", ""}});
    // The translation's page comes first, then the reference table with its own page; the
    // translation itself is passed to StateOf.
    const ReferenceCompare compare(w1251, reference, koi8);
    // Letters are compared, not bytes: entry 0 is the same word in different bytes, entry 3 the
    // same byte for different letters. Two empty texts are the same, and entry 5 is missing
    // because the reference ends at 4.
    const ReferenceState expected[] = {ReferenceState::Same, ReferenceState::Differs,
                                       ReferenceState::Same, ReferenceState::Differs,
                                       ReferenceState::Same, ReferenceState::Missing};
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(compare.StateOf(table, i), expected[i]) << i;

    // As a filter criterion, alone or with a pattern.
    FilterOptions options;
    // The options hold a pointer, so the comparison has to outlive the filters that use it.
    options.reference = &compare;
    options.referenceState = ReferenceState::Same;
    EXPECT_EQ(Run(EntryFilter("", options, w1251), table), (Indices{0, 2, 4}));
    options.referenceState = ReferenceState::Differs;
    EXPECT_EQ(Run(EntryFilter("", options, w1251), table), (Indices{1, 3}));
    options.referenceState = ReferenceState::Missing;
    EXPECT_EQ(Run(EntryFilter("", options, w1251), table), (Indices{5}));
    options.referenceState = ReferenceState::Same;
    // Pattern and state must both hold. The bytes spell "пРИ" in windows-1251, which case folding
    // finds at the start of "Привет" only.
    EXPECT_EQ(Run(EntryFilter("\xEF\xD0\xc8", options, w1251), table), (Indices{0}));

    // In the same page the bytes decide.
    const ReferenceCompare same(w1251, reference, w1251);
    EXPECT_EQ(same.StateOf(table, 0), ReferenceState::Differs);
    EXPECT_EQ(same.StateOf(table, 3), ReferenceState::Same);
}

}  // namespace
