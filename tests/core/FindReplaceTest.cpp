/*
 * Checks finding and replacing, first inside single byte strings through TextMatcher, then across
 * the entries of a table. A matcher is built from a pattern, option letters and a code page; a hit
 * is a byte position with a length, and a search goes on from the end of the previous hit. The
 * table functions run such a matcher over either the texts or the names and hand back hits or new
 * bytes without storing them. The table tests confirm this at their end by saving a copy and
 * comparing it with the file's original bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestBuilder.h"
#include "tlk/TableSearch.h"
#include "tlk/TextMatcher.h"

// Readable hits in failure messages.
namespace tlk {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Hit;
// elsewhere failures would print raw bytes.
void PrintTo(const Hit &hit, std::ostream *os) {
    *os << "{" << hit.position << ", " << hit.length << "}";
}
void PrintTo(const EntryHit &hit, std::ostream *os) {
    *os << "entry " << hit.entry << " {" << hit.hit.position << ", " << hit.hit.length << "}";
}
}  // namespace tlk

using namespace testing_tlk;
using tlk::EntryHit;
using tlk::Field;
using tlk::Hit;
using tlk::MatchOptions;
using tlk::SearchError;
using tlk::TextMatcher;

namespace {

// Options as letters: c case-sensitive, w whole words, r regular expression.
MatchOptions Options(const std::string &letters) {
    // The order of letters doesn't matter and other letters are ignored. An empty string gives a
    // literal search that ignores case and also hits inside words.
    MatchOptions options;
    options.caseSensitive = letters.find('c') != std::string::npos;
    options.wholeWords = letters.find('w') != std::string::npos;
    options.regex = letters.find('r') != std::string::npos;
    return options;
}

// Hands out a page that is loaded at first use and kept for later calls. Windows-1251 has its own
// slot and any other name shares slot 0, so asking for a third page would overwrite the one that
// earlier references to slot 0 point at.
const platform::CodePage &Page(const char *name) {
    // Static, because the returned reference must stay valid after the call.
    static platform::CodePage pages[2];
    platform::CodePage &page = std::string(name) == "windows-1251" ? pages[1] : pages[0];
    // The name is compared first, so a page already in its slot isn't loaded again. A failed load
    // marks the test as failed but still returns the slot.
    if (page.Name() != name && !platform::CodePage::Load(name, &page)) ADD_FAILURE() << name;
    return page;
}

struct FindCase {
    const char *page;
    std::string pattern, options, text;
    // Empty when no hit is expected, which differs from a hit of length 0.
    std::optional<Hit> hit;
};

const char *const W1252 = "windows-1252";
const char *const W1251 = "windows-1251";
// Built by count, since a string made from the literal "\0" would be empty.
const std::string Zero(1, '\0');

// Each row is searched from position 0. Some literals are split, as in "\xE9" "cat", because "c"
// and "a" are hex digits and would otherwise be read into the escape.
TEST(TextMatcher, FindCases) {
    // clang-format off
    const FindCase cases[] = {
        // Literal: case by the code page, every byte taken as it is.
        {W1252, "TALK", "", "small talk", Hit{6, 4}},
        {W1252, "TALK", "c", "small talk", std::nullopt},
        {W1252, "a.c", "", "abc a.c", Hit{4, 3}},
        {W1252, "\x9A\x9C\xFF", "", "x\x8A\x8C\x9F", Hit{1, 3}},     // Š/š Œ/œ Ÿ/ÿ
        {W1252, "\xE9t\xE9", "", "\xC9T\xC9", Hit{0, 3}},
        {W1252, "\xE9", "c", "\xC9", std::nullopt},
        {W1252, "", "", "abc", Hit{0, 0}},
        // Literal whole words: letters and digits of the page join words; every
        // occurrence is judged, not only the first.
        {W1252, "cat", "w", "cats and a cat", Hit{11, 3}},
        {W1252, "cat", "w", "cat_food", Hit{0, 3}},
        {W1252, "cat", "w", "(cat)", Hit{1, 3}},
        {W1252, "cat", "w", "concatenate cat5 \xE9" "cat", std::nullopt},
        // Zero bytes inside a text are searched like any other byte.
        {W1252, "cd", "", "ab" + Zero + "cd", Hit{3, 2}},
        {W1252, "b" + Zero + "c", "", "ab" + Zero + "c", Hit{1, 3}},
        {W1252, "b\\x00c", "r", "ab" + Zero + "c", Hit{1, 3}},
        {W1252, "b.c", "r", "ab" + Zero + "c", Hit{1, 3}},
        // Regular expressions fold and classify by the page too.
        {W1252, "\x9A+", "r", "-\x8A\x9A\x8A-", Hit{1, 3}},
        {W1252, "[\x9C]", "r", "\x8C", Hit{0, 1}},
        {W1252, "\xFF", "rc", "\x9F", std::nullopt},
        {W1252, "\\w+", "r", "--\x8A\x9A\xC9\xFF--", Hit{2, 4}},
        {W1252, "[[:upper:]]+", "rc", "ab\x8A\xC9" "c", Hit{2, 2}},
        {W1252, "\\bcaf\xE9\\b", "r", "un CAF\xC9!", Hit{3, 4}},
        {W1252, "caf\\b", "r", "caf\xE9", std::nullopt},
        {W1252, "\\d+", "r", "x\xB2" "42", Hit{2, 2}},                // superscript two is no digit
        {W1252, "(?m)^b", "r", "a\nb", Hit{2, 1}},
        {W1252, "^b", "r", "a\nb", std::nullopt},
        {W1252, "a$", "r", "a\n", Hit{0, 1}},
        {W1252, "ABC", "rc", "abc", std::nullopt},
        {W1252, "x*", "r", "axb", Hit{0, 0}},
        // Regular whole words: the hit begins and ends at \b; the underscore is a
        // word character there, as in \w.
        {W1252, "cat", "rw", "a cat.", Hit{2, 3}},
        {W1252, "cat", "rw", "cat_food", std::nullopt},
        {W1252, "cat|category", "rw", "category", Hit{0, 8}},
        {W1252, "\\Qa.b", "rw", "xa.b a.b", Hit{5, 3}},
        // Cyrillic in windows-1251: both cases of every letter, Ё/ё and Ґ/ґ among them.
        {W1251, "\xEF\xD0\xC8", "", "\xCF\xF0\xE8\xE2\xE5\xF2", Hit{0, 3}},
        {W1251, "\xB8\xB4", "", "-\xA8\xA5-", Hit{1, 2}},
        {W1251, "\xEF\xD0\xC8", "c", "\xCF\xF0\xE8\xE2\xE5\xF2", std::nullopt},
        {W1251, "\xEF\xF0\xE8[\xC2\xE2]", "r", "\xCF\xD0\xC8\xC2", Hit{0, 4}},
        {W1251, "\\w+", "r", ". \xC0\xE1\xE2\xB8\xA8 .", Hit{2, 5}},
        {W1251, "\xE4\xE0", "w", "\xE3\xEE\xE4\xE0 \xE4\xE0", Hit{5, 2}},
        {W1251, "\xE4\xE0", "rw", "\xE3\xEE\xE4\xE0 \xC4\xC0", Hit{5, 2}},
    };
    // clang-format on
    for (const FindCase &c : cases) {
        const TextMatcher matcher(c.pattern, Options(c.options), Page(c.page));
        // Fatal on purpose: a pattern that doesn't compile ends the test here, and the rows after
        // it aren't run.
        ASSERT_TRUE(matcher.IsValid()) << c.pattern << ": " << matcher.Error().text;
        SearchError error;
        EXPECT_EQ(matcher.Find(c.text, 0, false, &error), c.hit)
            << c.page << " /" << c.pattern << "/" << c.options << " in " << c.text;
        // Finding nothing is a normal result and leaves the error unset, so callers can tell it
        // from a failed search.
        EXPECT_FALSE(error) << error.text;
    }
}

// For "x*" in "axb" the search finds an empty hit at 0, then the "x" at 1, then empty hits at 2
// and at the end, 3. The empty literal pattern hits at each of the four positions.
TEST(TextMatcher, StepsPastEmptyHits) {
    // The hits one after another, as Find Next and Replace All take them.
    for (const std::string options : {"", "r"}) {
        const TextMatcher matcher(options.empty() ? "" : "x*", Options(options), Page(W1252));
        std::vector<Hit> hits;
        std::size_t from = 0;
        bool notEmpty = false;
        while (auto hit = matcher.Find("axb", from, notEmpty)) {
            hits.push_back(*hit);
            from = hit->End();
            // After an empty hit the next search starts at the same position, and this flag
            // forbids an empty hit there. Without it the loop would find the same hit forever.
            // Empty hits further on are still allowed.
            notEmpty = hit->length == 0;
        }
        const std::vector<Hit> expected = options.empty()
                                              ? std::vector<Hit>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}
                                              : std::vector<Hit>{{0, 0}, {1, 1}, {2, 0}, {3, 0}};
        EXPECT_EQ(hits, expected) << options;
    }
    const TextMatcher word("cat", Options("w"), Page(W1252));
    // Starting at 1 passes over the first word; the "cat" at 4 belongs to "cats", so the hit is at
    // 9.
    EXPECT_EQ(word.Find("cat cats cat", 1), (Hit{9, 3}));
    EXPECT_EQ(word.Find("cat", 4), std::nullopt);  // past the end
}

TEST(TextMatcher, InvalidPatternsGiveTheirErrorAndOffset) {
    struct Case {
        std::string pattern, options;
        // Counted in bytes of the pattern as the user typed it. An error noticed only at the end
        // gives the pattern's length, 3 for "a(b".
        std::size_t offset;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"a(b", "r", 3, "missing closing parenthesis"},
        {"*a", "r", 0, "quantifier does not follow a repeatable item"},
        {"ab)", "rw", 2, "unmatched closing parenthesis"},     // the user's offset, not the wrapper's
        {"a[b", "rc", 3, "missing terminating ] for character class"},
        {"a{2,1}", "r", 5, "numbers out of order in {} quantifier"},
        {"\\", "r", 1, "\\ at end of pattern"},
        {"(*UTF)a", "r", 6, "using UTF is disabled by the application"},  // texts are not UTF-8
    };
    // clang-format on
    for (const Case &c : cases) {
        const TextMatcher matcher(c.pattern, Options(c.options), Page(W1252));
        EXPECT_FALSE(matcher.IsValid()) << c.pattern;
        EXPECT_EQ(matcher.Error().kind, SearchError::Kind::Pattern);
        EXPECT_EQ(matcher.Error().offset, c.offset) << c.pattern;
        EXPECT_EQ(matcher.Error().text, c.message) << c.pattern;
        // The text contains some of these patterns literally, so the check also shows that an
        // invalid expression isn't searched for as plain text.
        EXPECT_EQ(matcher.Find("anything a(b *a"), std::nullopt);
    }
    // The same bytes as a literal are fine.
    EXPECT_EQ(TextMatcher("a(b", Options(""), Page(W1252)).Find("xa(b"), (Hit{1, 3}));
}

// The run of 40 letters can be split between the two quantifiers in a number of ways that doubles
// with each letter, and the final "b" makes all of them fail. The matcher gives up at its limit.
TEST(TextMatcher, BacktrackingWithoutEndIsReported) {
    const TextMatcher matcher("(a+)+$", Options("r"), Page(W1252));
    SearchError error;
    // The result looks the same as for a text without a hit; only the error tells the two apart.
    EXPECT_EQ(matcher.Find(std::string(40, 'a') + "b", 0, false, &error), std::nullopt);
    EXPECT_EQ(error.kind, SearchError::Kind::Matching);
    EXPECT_EQ(error.text, "match limit exceeded");
}

struct ReplaceCase {
    const char *page;
    std::string pattern, options, text, replacement, result;
    // Number of hits replaced; with 0 the result equals the text.
    std::size_t count;
};

// Replacement text is a template only for regular expressions; for a literal pattern "$1\" goes in
// as it stands. In "${1}0$$" the braces keep the zero out of the group number and "$$" yields one
// dollar sign, so "22" becomes "220$". For "x*" in "axb" the four hits give "-a--b-": both the "x"
// and the empty place behind it are replaced.
TEST(TextMatcher, ReplaceEveryCases) {
    // clang-format off
    const ReplaceCase cases[] = {
        {W1252, "cat", "", "Cat cAT cat", "dog", "dog dog dog", 3},
        {W1252, "cat", "c", "Cat cAT cat", "dog", "Cat cAT dog", 1},
        {W1252, "cat", "w", "cats and a cat", "dog", "cats and a dog", 1},
        {W1252, "cat", "w", "cat concat", "dog", "dog concat", 1},
        {W1252, "a", "", "banana", "$1\\", "b$1\\n$1\\n$1\\", 3},       // literal: as it is
        {W1252, "", "", "ab", "-", "-a-b-", 3},
        {W1252, Zero, "", "a" + Zero + "b" + Zero, " ", "a b ", 2},
        {W1252, "\xE9", "", "\xC9t\xE9", "e", "ete", 2},
        {W1252, "(\\w+)@(\\w+)", "r", "me@home, you@work", "$2 at $1", "home at me, work at you", 2},
        {W1252, "(?<first>\\w+) (?<second>\\w+)", "r", "ab cd", "${second} ${first}", "cd ab", 1},
        {W1252, "(\\d+)", "r", "1 22", "${1}0$$", "10$ 220$", 2},
        {W1252, "(a)|(b)", "r", "ab", "[$1$2]", "[a][b]", 2},      // an unset group is empty
        {W1252, "x*", "r", "axb", "-", "-a--b-", 4},
        {W1252, "\\b\\w", "r", "\x9A\x9Cu o\xFF", "X", "X\x9Cu X\xFF", 2},
        {W1252, "b\\x00", "r", "ab" + Zero + "c", "B", "aBc", 1},
        {W1252, "(.)" + Zero, "r", "a" + Zero + "b", "$1$1", "aab", 1},
        {W1252, "(?i)\xE9", "rc", "\xC9\xE9", "e", "ee", 2},
        {W1252, "cat", "rw", "cat_food cat", "dog", "cat_food dog", 1},
        {W1251, "\xEC\xE8\xF0", "r", "\xCC\xC8\xD0 \xEC\xE8\xF0", "\xF1\xE2\xE5\xF2", "\xF1\xE2\xE5\xF2 \xF1\xE2\xE5\xF2", 2},
        {W1251, "(\\w+) (\\w+)", "r", "\xC0\xE1 \xE2\xB8", "$2 $1", "\xE2\xB8 \xC0\xE1", 1},
        {W1252, "none", "r", "nothing here", "x", "nothing here", 0},
    };
    // clang-format on
    for (const ReplaceCase &c : cases) {
        const TextMatcher matcher(c.pattern, Options(c.options), Page(c.page));
        ASSERT_TRUE(matcher.IsValid()) << c.pattern;
        std::string out;
        // Starts at a value no row expects, so that the row without a hit proves the count is
        // really set to 0.
        std::size_t count = 99;
        SearchError error;
        // Success means that no error occurred, not that something was replaced: the last row
        // returns true with a count of 0.
        EXPECT_TRUE(matcher.ReplaceEvery(c.text, c.replacement, &out, &count, &error))
            << c.pattern << ": " << error.text;
        EXPECT_EQ(out, c.result) << "/" << c.pattern << "/" << c.options << " in " << c.text;
        EXPECT_EQ(count, c.count) << c.pattern;
    }
}

TEST(TextMatcher, MalformedReplacementsGiveTheirOffset) {
    struct Case {
        std::string replacement;
        // Points behind the faulty part: in "x${name}" the closing brace is at 7, so the offset is
        // 8.
        std::size_t offset;
        std::string message;
    };
    const Case cases[] = {
        {"$2", 2, "unknown substring"},
        {"x${name}", 8, "unknown substring"},
        {"${1", 3, "expected closing curly bracket in replacement string"},
        {"a$", 2, "invalid replacement string"},
    };
    const TextMatcher matcher("(a)", Options("r"), Page(W1252));
    for (const Case &c : cases) {
        // Filled beforehand to show that a failed replacement clears the output and leaves no old
        // or half-built text.
        std::string out = "old";
        std::size_t count = 0;
        SearchError error;
        EXPECT_FALSE(matcher.ReplaceEvery("xay", c.replacement, &out, &count, &error));
        EXPECT_EQ(error.kind, SearchError::Kind::Replacement) << c.replacement;
        EXPECT_EQ(error.offset, c.offset) << c.replacement;
        EXPECT_EQ(error.text, c.message) << c.replacement;
        EXPECT_TRUE(out.empty());
        // Reset so that the offset checked below comes from ReplaceHit alone.
        error = {};
        // Position 1, length 1 is the "a" the pattern does match, so only the replacement can be
        // the cause of the failure.
        EXPECT_FALSE(matcher.ReplaceHit("xay", Hit{1, 1}, c.replacement, &out, &error));
        EXPECT_EQ(error.offset, c.offset) << c.replacement;
    }
}

// ReplaceHit matches again at the given place before it replaces, because the text may have
// changed since the hit was found. Groups are filled from that new match: "b2" becomes "2b", while
// the equally matching "a1" is left alone.
TEST(TextMatcher, ReplaceOneHit) {
    std::string out;
    SearchError error;
    const TextMatcher regex("(\\w)(\\d)", Options("r"), Page(W1252));
    ASSERT_TRUE(regex.ReplaceHit("a1 b2", Hit{3, 2}, "$2$1", &out, &error)) << error.text;
    EXPECT_EQ(out, "a1 2b");
    // A hit the text no longer holds is refused, not spliced in at random.
    EXPECT_FALSE(regex.ReplaceHit("a1 bb", Hit{3, 2}, "$2$1", &out, &error));
    EXPECT_EQ(error.kind, SearchError::Kind::Matching);
    // The pattern matches two characters at 3, so a hit of length 1 is refused although its
    // position is right.
    EXPECT_FALSE(regex.ReplaceHit("a1 b2", Hit{3, 1}, "$2$1", &out, &error));
    // The hit starts behind the end of this two-character text.
    EXPECT_FALSE(regex.ReplaceHit("a1", Hit{3, 2}, "$2$1", &out, &error));

    const TextMatcher literal("cat", Options("w"), Page(W1252));
    ASSERT_TRUE(literal.ReplaceHit("cats cat", Hit{5, 3}, "$1", &out, &error));
    EXPECT_EQ(out, "cats $1");
    // The whole-word rule is checked again too: at 0 the "cat" is part of "cats".
    EXPECT_FALSE(literal.ReplaceHit("cats cat", Hit{0, 3}, "dog", &out, &error));

    const TextMatcher empty("x*", Options("r"), Page(W1252));
    // An empty hit is valid, and replacing it inserts the text at its position.
    ASSERT_TRUE(empty.ReplaceHit("ab", Hit{1, 0}, "-", &out, &error));
    EXPECT_EQ(out, "a-b");
}

// ---- over a whole table -------------------------------------------------------

class TableSearchTest : public ::testing::Test {
protected:
    // Keeps the file's bytes for ExpectUnchanged and only names the file to the table; a test that
    // wants the texts in memory beforehand calls LoadData itself.
    void Load(const std::vector<std::pair<std::string, std::string>> &entries) {
        TableBuilder b;
        for (const auto &[text, misc] : entries) b.Entry(text, misc);
        bytes_ = b.Bytes();
        table_.SetFileName(dir_.Write("t.tlk", bytes_).c_str());
    }
    TextMatcher Matcher(const std::string &pattern, const std::string &options) {
        return TextMatcher(pattern, Options(options), Page(W1252));
    }
    // Nothing a search or a replacement does may reach the table.
    void ExpectUnchanged() {
        // The flag alone would miss a change that didn't set it, so the saved copy is compared as
        // well. It goes to another file to leave the original as it was.
        EXPECT_FALSE(table_.IsModified());
        table_.SaveTable(dir_.File("copy.tlk").c_str());
        EXPECT_EQ(ReadBytes(dir_.File("copy.tlk")), bytes_);
    }

    ScratchDir dir_;
    std::string bytes_;
    TTLK table_;
};

TEST_F(TableSearchTest, FindNextAcrossEntriesAndFields) {
    Load({{"a cat", "npc_cat"}, {"", ""}, {"cat and cat", "snd_dog"}, {"dog", "cat"}});
    const TextMatcher cat = Matcher("cat", "");
    std::vector<EntryHit> hits;
    // FindFrom starts at an entry and position, and FindAfter goes on from the hit it is given.
    // Entries 1 and 3 have no hit in their texts and are passed over.
    for (auto hit = tlk::FindFrom(table_, cat, Field::Text, 0, 0); hit;
         hit = tlk::FindAfter(table_, cat, Field::Text, *hit))
        hits.push_back(*hit);
    EXPECT_EQ(hits, (std::vector<EntryHit>{{0, {2, 3}}, {2, {0, 3}}, {2, {8, 3}}}));

    EXPECT_EQ(tlk::FindFrom(table_, cat, Field::Misc, 1, 0), (EntryHit{3, {0, 3}}));
    // The start position counts only in the first entry: from 5 the "cat" at 4 in "npc_cat" is
    // missed, yet the name of entry 3 is searched from 0.
    EXPECT_EQ(tlk::FindFrom(table_, cat, Field::Misc, 0, 5), (EntryHit{3, {0, 3}}));
    EXPECT_EQ(tlk::FindFrom(table_, cat, Field::Text, 2, 9), std::nullopt);  // no wrap
    // An entry number equal to the count is accepted and finds nothing.
    EXPECT_EQ(tlk::FindFrom(table_, cat, Field::Text, 4, 0), std::nullopt);

    // Empty hits come one at a time, each text's end included.
    const TextMatcher start = Matcher("^", "r");
    auto hit = tlk::FindFrom(table_, start, Field::Text, 0, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (EntryHit{0, {0, 0}}));
    // "^" can't match again in entry 0, so the next hit is in the empty text of entry 1.
    hit = tlk::FindAfter(table_, start, Field::Text, *hit);
    EXPECT_EQ(hit, (EntryHit{1, {0, 0}}));

    SearchError error;
    EXPECT_EQ(tlk::FindFrom(table_, Matcher("(", "r"), Field::Text, 0, 0, &error), std::nullopt);
    EXPECT_EQ(error.kind, SearchError::Kind::Pattern);
    ExpectUnchanged();
}

TEST_F(TableSearchTest, ReplaceAllGivesNewBytesAndLeavesTheTable) {
    const std::string zero(1, '\0');
    Load({{"Cat and cat", "cat_1"},
          {"dog", "a_very_long_cat_name_x"},
          {"cat" + zero + "cat", ""},
          {"catalogue", "cat"},
          {"", "cat"}});
    table_.LoadData();

    // Entries 0 and 2 have two hits each, which makes 4 replacements in 2 changes. The zero byte
    // separates words, and "catalogue" isn't touched because its "cat" is followed by a letter.
    tlk::ReplaceAllResult texts = tlk::ReplaceAll(table_, Matcher("cat", "w"), Field::Text, "lion");
    EXPECT_FALSE(texts.error);
    ASSERT_EQ(texts.changes.size(), 2u);
    EXPECT_EQ(texts.changes[0].entry, 0u);
    EXPECT_EQ(texts.changes[0].bytes, "lion and lion");
    EXPECT_EQ(texts.changes[1].entry, 2u);
    EXPECT_EQ(texts.changes[1].bytes, "lion" + zero + "lion");  // past the zero byte too
    EXPECT_EQ(texts.replacements, 4u);
    EXPECT_TRUE(texts.tooLong.empty());

    // A name that would outgrow its 22 bytes is reported, never cut.
    tlk::ReplaceAllResult names = tlk::ReplaceAll(table_, Matcher("cat", ""), Field::Misc, "tiger");
    // A name that is too long doesn't count as an error, and the remaining names are still
    // replaced.
    EXPECT_FALSE(names.error);
    ASSERT_EQ(names.changes.size(), 3u);
    EXPECT_EQ(names.changes[0].bytes, "tiger_1");
    EXPECT_EQ(names.changes[1].entry, 3u);
    EXPECT_EQ(names.changes[2].entry, 4u);
    EXPECT_EQ(names.replacements, 3u);
    // This name already fills all 22 bytes and would grow to 24. Its hit is left out of the count
    // above.
    EXPECT_EQ(names.tooLong, std::vector<std::uint32_t>{1});

    // Replacing a word by itself changes nothing and counts nothing.
    EXPECT_TRUE(tlk::ReplaceAll(table_, Matcher("dog", ""), Field::Text, "dog").changes.empty());

    // The pattern has a single group, so "$3" refers to nothing; no partial list of changes is
    // returned.
    tlk::ReplaceAllResult bad = tlk::ReplaceAll(table_, Matcher("(c)at", "r"), Field::Text, "$3");
    EXPECT_EQ(bad.error.kind, SearchError::Kind::Replacement);
    EXPECT_TRUE(bad.changes.empty());
    EXPECT_EQ(bad.replacements, 0u);
    EXPECT_EQ(tlk::ReplaceAll(table_, Matcher("[", "r"), Field::Text, "x").error.kind,
              SearchError::Kind::Pattern);
    ExpectUnchanged();
}

// A plain pattern's hit inside a word is no whole word: it is skipped, and the whole
// words before and after it are still replaced.
TEST_F(TableSearchTest, ReplaceAllWholeWordsSkipsHitsInsideWords) {
    Load({{"cat concat", ""}, {"concat cat", ""}, {"cat concat cat", ""}, {"concat", ""}});
    table_.LoadData();
    tlk::ReplaceAllResult words = tlk::ReplaceAll(table_, Matcher("cat", "w"), Field::Text, "dog");
    EXPECT_FALSE(words.error);
    // The last text has its only "cat" inside "concat", so it yields no change.
    ASSERT_EQ(words.changes.size(), 3u);
    EXPECT_EQ(words.changes[0].bytes, "dog concat");
    EXPECT_EQ(words.changes[1].bytes, "concat dog");
    EXPECT_EQ(words.changes[2].bytes, "dog concat dog");
    // One each in the first two texts and two in the third.
    EXPECT_EQ(words.replacements, 4u);
    ExpectUnchanged();
}

// ReplaceOne takes an entry hit and returns the field's complete new content, not only the
// replaced part.
TEST_F(TableSearchTest, ReplaceOneInATextOrAName) {
    Load({{"one cat", "the_cat_of_the_village"}, {"cat", "cat"}});
    const TextMatcher cat = Matcher("c(a)t", "r");
    std::string out;
    SearchError error;
    // Group 1 holds the "a" of "cat", so "d$1d" gives "dad".
    ASSERT_TRUE(tlk::ReplaceOne(table_, cat, Field::Text, {0, {4, 3}}, "d$1d", &out, &error));
    EXPECT_EQ(out, "one dad");
    ASSERT_TRUE(tlk::ReplaceOne(table_, cat, Field::Misc, {1, {0, 3}}, "dog", &out, &error));
    EXPECT_EQ(out, "dog");
    // The name has 22 characters, the most that fit, and "lion" is one longer than "cat".
    EXPECT_FALSE(tlk::ReplaceOne(table_, cat, Field::Misc, {0, {4, 3}}, "lion", &out, &error));
    EXPECT_EQ(error.kind, SearchError::Kind::NameTooLong);
    EXPECT_EQ(error.text, "the name would be 23 characters long; at most 22 fit");
    // The table has two entries, so entry 5 fails although its hit would suit the text of entry 1.
    EXPECT_FALSE(tlk::ReplaceOne(table_, cat, Field::Text, {5, {0, 3}}, "x", &out, &error));
    ExpectUnchanged();
}

}  // namespace
