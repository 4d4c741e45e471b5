#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/SysError.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;

namespace {

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { BuildLowerCaseTable(); }
};

TEST_F(SearchTest, SubstringCases) {
    struct Case {
        std::string text, pattern;
        std::int32_t exact, noCase;
    };
    // clang-format off
    const Case cases[] = {
        {"aaab", "aab", 1, 1},
        {"small talk", "TALK", -1, 6},
        {"small talk", "talk", 6, 6},
        {"", "", 0, 0},                        // the empty pattern occurs only in an empty text
        {"a", "", -1, -1},
        {"ab", "abc", -1, -1},                 // shorter than the pattern
        {"ABC", "abc", -1, 0},                 // equal lengths: whole-string comparison
        {"abc", "abc", 0, 0},
        {"\xC9t\xC9", "\xE9T\xE9", -1, 0},     // É and é fold by the code page
        {"x\xC9", "\xE9", -1, 1},
        {std::string("ab\0cd", 5), "cd", 3, 3},      // a zero byte inside is scanned over
        {std::string("ab\0d", 4), "abcd", -1, -1},   // ... but stops the equal-length compare
        {"The end.", ".", 7, 7},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "AB", -1, 40},
    };
    // clang-format on
    for (const Case &c : cases) {
        const auto n = static_cast<std::uint32_t>(c.text.size());
        const auto m = static_cast<std::uint32_t>(c.pattern.size());
        EXPECT_EQ(FindSubstring(c.text.c_str(), n, c.pattern.c_str(), m), c.exact)
            << c.text << " / " << c.pattern;
        EXPECT_EQ(FindSubstringNoCase(c.text.c_str(), n, c.pattern.c_str(), m), c.noCase)
            << c.text << " / " << c.pattern;
    }
}

// Every start position in order, as the plain definition has it.
std::int32_t Reference(const std::string &t, const std::string &p, bool exact) {
    if (t.size() < p.size()) return -1;
    if (p.empty()) return t.empty() ? 0 : -1;
    if (t.size() == p.size()) {
        const int diff = exact ? platform::CompareText(t.c_str(), p.c_str())
                               : platform::CompareTextNoCase(t.c_str(), p.c_str());
        return diff == 0 ? 0 : -1;
    }
    for (std::size_t s = 0; s + p.size() <= t.size(); ++s) {
        std::size_t k = 0;
        for (; k < p.size(); ++k) {
            const auto a = static_cast<std::uint8_t>(t[s + k]), b = static_cast<std::uint8_t>(p[k]);
            if (exact ? a != b : LowerCaseTable[a] != LowerCaseTable[b]) break;
        }
        if (k == p.size()) return static_cast<std::int32_t>(s);
    }
    return -1;
}

TEST_F(SearchTest, FastScanAgreesWithThePlainOne) {
    std::mt19937 rng(1234);
    const std::string alphabet = "aAbB\xE9\xC9\x9A\x8A \n\0";
    auto random = [&](std::size_t maxLength) {
        std::string s(rng() % (maxLength + 1), ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random(70), pattern = random(4);
        // The pattern is a zero-terminated string: it ends at its first zero byte.
        const std::string p = pattern.substr(0, pattern.find('\0'));
        const auto n = static_cast<std::uint32_t>(text.size());
        const auto m = static_cast<std::uint32_t>(p.size());
        ASSERT_EQ(FindSubstring(text.c_str(), n, p.c_str(), m), Reference(text, p, true)) << i;
        ASSERT_EQ(FindSubstringNoCase(text.c_str(), n, p.c_str(), m), Reference(text, p, false))
            << i;
    }
}

class FindTextTest : public SearchTest {
protected:
    void Load(const std::vector<std::string> &texts) {
        TableBuilder b;
        for (const std::string &t : texts) b.Entry(t);
        table_.SetFileName(dir_.Write("t.tlk", b.Bytes()).c_str());
    }
    ScratchDir dir_;
    TTLK table_;
};

TEST_F(FindTextTest, StartAndWrap) {
    Load({"alpha", "", "beta alpha", "gamma", ""});
    EXPECT_EQ(table_.FindText("ALPHA", 0), 0u);
    EXPECT_EQ(table_.FindText(1, "alpha", 0), 2u);
    EXPECT_EQ(table_.FindText(3, "alpha", 0), NotFound);  // never wraps
    EXPECT_EQ(table_.FindText(5, "alpha", 0), 0u);        // at or past the end: from 0
    EXPECT_EQ(table_.FindText(0xFFFFFFFFu, "alpha", 0), 0u);
    EXPECT_EQ(table_.FindText(4, "", 0), 4u);  // the last entry alone
    EXPECT_EQ(table_.FindText(2, "", 0), 4u);  // empty text finds empty texts
    EXPECT_EQ(table_.FindText("ALPHA", FindCaseSensitive), NotFound);
    EXPECT_EQ(table_.FindText(nullptr, 0), 1u);
    // An added entry has no buffer and counts as empty.
    table_.DeleteEntry(1);
    table_.AddEntry(nullptr, nullptr, 0, 0);
    EXPECT_EQ(table_.FindText("", 0), 3u);
}

TEST_F(FindTextTest, WholeWords) {
    struct Case {
        const char *text;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"the cat sat", true}, {"cat.", true}, {"(cat)", true}, {"cat_food", true},
        {"cat", true}, {"CAT", true}, {"line\ncat\n", true},
        {"concatenate", false}, {"cats", false}, {"cat5", false},
        {"\xE9" "cat", false},          // an accented letter is a word character
        {"cats and a cat", false},      // only the first occurrence is judged
    };
    // clang-format on
    for (const Case &c : cases) {
        Load({c.text});
        EXPECT_EQ(table_.FindText("cat", FindWholeWords), c.matches ? 0u : NotFound) << c.text;
    }
    Load({"CAT", "cat"});
    EXPECT_EQ(table_.FindText("cat", FindWholeWords | FindCaseSensitive), 1u);
}

TEST_F(FindTextTest, EmptyTableAndLoadErrors) {
    table_.SetFileName(dir_.Write("e.tlk", HeaderBytes(0, 20)).c_str());
    EXPECT_EQ(table_.FindText("x", 0), NotFound);
    table_.SetFileName(dir_.File("missing.tlk").c_str());
    EXPECT_EQ(ErrorText([&] { table_.FindText("x", 0); }),
              "EWin32Error raised by CreateFile in {91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}\n"
              "Reason: " +
                  platform::SystemErrorText(platform::ErrorFileNotFound));
}

TEST_F(SearchTest, AccentedLettersFoldByTheCodePage) {
    EXPECT_EQ(FindSubstringNoCase("Voil\xC0 \xC9T\xC9", 9, "\xE9t\xE9", 3), 6);
    // A page where three bytes fold together (I, i and dotted capital I in 1254).
    ASSERT_TRUE(platform::CodePage::Select("windows-1254"));
    BuildLowerCaseTable();
    EXPECT_EQ(FindSubstringNoCase("xx\xDDx", 4, "ix", 2), 2);
    EXPECT_EQ(FindSubstringNoCase("xxIx", 4, "ix", 2), 2);
    ASSERT_TRUE(platform::CodePage::Select("windows-1252"));
    BuildLowerCaseTable();
}

}  // namespace
