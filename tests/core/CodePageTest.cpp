#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "tlk/TTLK.h"

using platform::CodePage;

namespace {

TEST(CodePage, EveryByteRoundTrips) {
    const CodePage &page = CodePage::Active();
    EXPECT_EQ(page.Name(), "windows-1252");
    for (int b = 0; b < 256; ++b) {
        std::uint8_t back = 0;
        ASSERT_TRUE(page.FromUnicode(page.ToUnicode(static_cast<std::uint8_t>(b)), &back)) << b;
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(page.ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(page.ToUnicode(0x81), U'\u0081');  // undefined in the page, still kept
    EXPECT_EQ(page.ToUnicode(0x9F), U'\u0178');
    std::uint8_t byte = 0;
    EXPECT_FALSE(page.FromUnicode(U'\u0416', &byte));  // Cyrillic Zhe is not in the page
}

TEST(CodePage, LowerCaseAndLetters) {
    BuildLowerCaseTable();
    struct Case {
        std::uint8_t byte, lower;
        bool alpha, alnum;
    };
    // clang-format off
    const Case cases[] = {
        {'A', 'a', true, true},   {'a', 'a', true, true},   {'Z', 'z', true, true},
        {'5', '5', false, true},  {'_', '_', false, false}, {' ', ' ', false, false},
        {0xC9, 0xE9, true, true}, {0x8A, 0x9A, true, true}, {0x9F, 0xFF, true, true},
        {0xD7, 0xD7, false, false}, {0xDF, 0xDF, true, true}, {0x00, 0x00, false, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(LowerCaseTable[c.byte], c.lower) << int(c.byte);
        EXPECT_EQ(platform::IsCharAlpha(c.byte), c.alpha) << int(c.byte);
        EXPECT_EQ(platform::IsCharAlphaNumeric(c.byte), c.alnum) << int(c.byte);
    }
    EXPECT_EQ(platform::CompareTextNoCase("Caf\xC9", "cAF\xE9"), 0);
    EXPECT_NE(platform::CompareText("Caf\xC9", "Caf\xE9"), 0);
}

TEST(CodePage, Utf8OfAllBytes) {
    const CodePage &page = CodePage::Active();
    EXPECT_EQ(page.ToUtf8("Caf\xE9\n\x80\x81", 7), "Caf\xC3\xA9\n\xE2\x82\xAC\xC2\x81");
}

TEST(CodePage, AnotherPageCanBeSelected) {
    EXPECT_FALSE(CodePage::Select("no-such-page"));
    EXPECT_FALSE(CodePage::Select("UTF-8"));  // not single-byte
    ASSERT_TRUE(CodePage::Select("windows-1251"));
    EXPECT_EQ(CodePage::Active().ToUnicode(0xC0), U'\u0410');
    TTLK table;  // rebuilds the lower-case table from the selected page
    EXPECT_EQ(LowerCaseTable[0xC0], 0xE0);
    ASSERT_TRUE(CodePage::Select("windows-1252"));
    BuildLowerCaseTable();
    EXPECT_EQ(LowerCaseTable[0xC0], 0xE0);  // À -> à in 1252 as well
    EXPECT_EQ(CodePage::Active().ToUnicode(0xC0), U'\u00C0');
}

}  // namespace
