#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "tlk/CodePageGuess.h"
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

// Case and letters come from one table on every system, whatever the system's own
// functions say (one of them does not lower the dotted capital I of Turkish).
TEST(CodePage, FoldingAndLettersOfEachPage) {
    struct Case {
        const char *page;
        std::uint8_t byte, lower;
        bool alpha, alnum;
    };
    // clang-format off
    const Case cases[] = {
        {"windows-1250", 0xA5, 0xB9, true, true},    // Ą ą
        {"windows-1250", 0x8A, 0x9A, true, true},    // Š š
        {"windows-1251", 0xC0, 0xE0, true, true},    // А а
        {"windows-1251", 0xA8, 0xB8, true, true},    // Ё ё
        {"windows-1251", 0xB9, 0xB9, false, false},  // №
        {"windows-1252", 0xAA, 0xAA, true, true},    // ª: a letter without case
        {"windows-1252", 0xB2, 0xB2, false, false},  // ²: a number, not a digit
        {"windows-1253", 0xC1, 0xE1, true, true},    // Α α
        {"windows-1253", 0xA2, 0xDC, true, true},    // Ά ά
        {"windows-1254", 0xDD, 'i', true, true},     // İ lowers to a plain i
        {"windows-1254", 0xFD, 0xFD, true, true},    // ı stays
        {"windows-1254", 'I', 'i', true, true},
        {"windows-1257", 0xC0, 0xE0, true, true},    // Ą ą
    };
    // clang-format on
    for (const Case &c : cases) {
        CodePage page;
        ASSERT_TRUE(CodePage::Load(c.page, &page)) << c.page;
        EXPECT_EQ(page.Lower(c.byte), c.lower) << c.page << " " << int(c.byte);
        EXPECT_EQ(page.IsAlpha(c.byte), c.alpha) << c.page << " " << int(c.byte);
        EXPECT_EQ(page.IsAlphaNumeric(c.byte), c.alnum) << c.page << " " << int(c.byte);
    }
}

// A Latin text is offered in a page only where its accented letters are Latin ones.
TEST(CodePage, LatinPagesAreToldFromTheOthers) {
    struct Case {
        const char *page;
        bool latin;
    };
    // clang-format off
    const Case cases[] = {
        {"windows-1250", true},  {"windows-1252", true},  {"windows-1254", true},
        {"windows-1257", true},  {"windows-1258", true},  {"ISO-8859-2", true},
        {"windows-1251", false}, {"windows-1253", false}, {"windows-1255", false},
        {"windows-1256", false}, {"KOI8-R", false},       {"ISO-8859-5", false},
        {"ibm866", false},
    };
    // clang-format on
    for (const Case &c : cases) {
        CodePage page;
        ASSERT_TRUE(CodePage::Load(c.page, &page)) << c.page;
        EXPECT_EQ(tlk::IsLatinPage(page), c.latin) << c.page;
    }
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

namespace {

// Every byte of a page comes back through UTF-8 and UTF-16 as itself, undefined ones
// by their private-use spelling.
TEST(CodePageConversion, EveryByteOfEveryPageComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const char *name : {"windows-1252", "windows-1251", "windows-1253", "windows-874",
                             "ibm-037"}) {  // 037: EBCDIC
        CodePage page;
        ASSERT_TRUE(CodePage::Load(name, &page)) << name;
        platform::TextError error;
        std::string back;
        ASSERT_TRUE(page.FromUtf8(page.ToUtf8(all.data(), all.size()), &back, &error)) << name;
        EXPECT_EQ(back, all) << name;
        back.clear();
        ASSERT_TRUE(page.FromUtf16(page.ToUtf16(all.data(), all.size()), &back, &error)) << name;
        EXPECT_EQ(back, all) << name;
    }
    // Windows-1253 leaves 0xD2 undefined; 0xC1 is Alpha.
    CodePage greek;
    ASSERT_TRUE(CodePage::Load("windows-1253", &greek));
    EXPECT_EQ(greek.ToUnicode(0xD2), U'\uF7D2');
    EXPECT_EQ(greek.ToUnicode(0xC1), U'\u0391');
    // The raw spelling of a defined byte converts back too.
    std::string bytes;
    platform::TextError error;
    ASSERT_TRUE(greek.FromUtf8("\xEF\x9F\x81", &bytes, &error));  // U+F7C1
    EXPECT_EQ(bytes, "\xC1");
}

TEST(CodePageConversion, RawSpellingForBytesAFormatCannotCarry) {
    const CodePage &page = CodePage::Active();
    CodePage::ByteSet raw;
    raw.set(0);
    raw.set(4);
    std::string out = "x";
    page.AppendUtf8(std::string("a\0b\x04\xE9", 5).data(), 5, out, &raw);
    EXPECT_EQ(out,
              "xa\xEF\x9C\x80"
              "b\xEF\x9C\x84\xC3\xA9");
}

TEST(CodePageConversion, FailureNamesTheFirstBadCharacterAndKeepsTheOutput) {
    CodePage cyrillic;
    ASSERT_TRUE(CodePage::Load("windows-1251", &cyrillic));
    struct Case {
        std::string utf8;
        platform::TextError::Kind kind;
        char32_t character;
        std::size_t position;
        const char *text;
    };
    using K = platform::TextError::Kind;
    // clang-format off
    const Case cases[] = {
        {"\xD0\x96 caf\xC3\xA9 \xC4\x80", K::Unmapped, 0xE9, 6,
         "the code page windows-1251 has no character \"\xC3\xA9\" (U+00E9)"},
        {"ab\x01\xF0\x9F\x90\x89", K::Unmapped, 0x1F409, 3,
         "the code page windows-1251 has no character \"\xF0\x9F\x90\x89\" (U+1F409)"},
        {"ok\xC3", K::InvalidUnicode, 0, 2, "the text is not valid UTF-8"},          // cut short
        {"\xC0\xAF", K::InvalidUnicode, 0, 0, "the text is not valid UTF-8"},        // overlong
        {"x\xED\xA0\x80", K::InvalidUnicode, 0, 1, "the text is not valid UTF-8"},   // surrogate
        {"\xF4\x90\x80\x80", K::InvalidUnicode, 0, 0, "the text is not valid UTF-8"},  // > U+10FFFF
        {"\xFF", K::InvalidUnicode, 0, 0, "the text is not valid UTF-8"},
    };
    // clang-format on
    for (const Case &c : cases) {
        std::string out = "untouched";
        platform::TextError error;
        ASSERT_FALSE(cyrillic.FromUtf8(c.utf8, &out, &error)) << c.text;
        EXPECT_EQ(out, "untouched");
        EXPECT_EQ(error.kind, c.kind) << c.text;
        EXPECT_EQ(error.character, c.character) << c.text;
        EXPECT_EQ(error.position, c.position) << c.text;
        EXPECT_EQ(error.Describe(cyrillic.Name()), c.text);
    }
    // UTF-16: a control character is named by its number alone; a lone surrogate is
    // a character no page holds.
    std::string out;
    platform::TextError error;
    ASSERT_FALSE(cyrillic.FromUtf16(u"\u0416\u0080", &out, &error));
    EXPECT_EQ(error.Describe(cyrillic.Name()),
              "the code page windows-1251 has no character U+0080");
    EXPECT_EQ(error.position, 1u);
    ASSERT_FALSE(cyrillic.FromUtf16(std::u16string(1, char16_t(0xD800)), &out, &error));
    EXPECT_EQ(error.character, 0xD800u);
}

}  // namespace
