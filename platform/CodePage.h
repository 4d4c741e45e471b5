#pragma once
// The single-byte code page that talk-table texts are written in (Windows-1252 by
// default), and the one place where texts cross between its bytes and Unicode
// (UTF-8 and UTF-16). All tables are derived from the system's conversion for the page,
// so another single-byte page can be selected without new data; case and character
// classes come from one Unicode table, the same on every system.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Unicode.h"

namespace platform {

// Why a text could not be converted to the page's bytes.
struct TextError {
    enum class Kind { InvalidUnicode, Unmapped };
    Kind kind = Kind::Unmapped;
    char32_t character = 0;    // Unmapped: the first character the page cannot hold
    std::size_t position = 0;  // code units (bytes of UTF-8, units of UTF-16) before it

    // "the code page windows-1251 has no character "é" (U+00E9)" or "the text is not valid UTF-8".
    std::string Describe(const std::string &pageName, bool utf16 = false) const;
};

class CodePage {
public:
    // Every byte has a character: its own in the page or, for a byte the page leaves
    // undefined, the private-use character RawByteBase + byte. That spelling converts
    // back to the byte on every page (unless the page holds the character itself), so
    // no byte is ever lost on the way through Unicode.
    static constexpr char32_t RawByteBase = 0xF700;
    using ByteSet = std::bitset<256>;

    // Builds the tables for a page name such as "windows-1252".
    // Returns false (and leaves *out untouched) when the page is unknown or not single-byte.
    static bool Load(const char *name, CodePage *out);

    // The page in use: the system's own (windows-1252 where it has none) unless Select
    // was called.
    static const CodePage &Active();
    static bool Select(const char *name);

    const std::string &Name() const { return name_; }
    char32_t ToUnicode(std::uint8_t byte) const { return toUnicode_[byte]; }
    // The byte for a code point, or false when the page cannot hold it.
    bool FromUnicode(char32_t cp, std::uint8_t *byte) const {
        if (cp >= 0x10000) return false;
        const std::uint8_t block = blockOf_[cp >> 8];
        if (block == 0) return false;
        const std::int16_t value = blocks_[block - 1][cp & 0xFF];
        if (value < 0) return false;
        *byte = static_cast<std::uint8_t>(value);
        return true;
    }
    std::uint8_t Lower(std::uint8_t byte) const { return lower_[byte]; }
    // The page's case-folding table, byte to lower-case byte.
    const std::uint8_t *LowerTable() const { return lower_.data(); }
    bool Is(std::uint8_t byte, CharClass c) const { return (classes_[byte] & c) != 0; }
    bool IsAlpha(std::uint8_t byte) const { return Is(byte, Alpha); }
    bool IsAlphaNumeric(std::uint8_t byte) const { return Is(byte, AlphaNumeric); }

    // Bytes of this page to Unicode. Bytes in `raw` are spelled RawByteBase + byte
    // whatever the page holds (for formats that cannot carry them, such as byte 0).
    std::string ToUtf8(const char *text, std::size_t length) const;
    void AppendUtf8(const char *text, std::size_t length, std::string &out,
                    const ByteSet *raw = nullptr) const;
    std::u16string ToUtf16(const char *text, std::size_t length) const;

    // Unicode to bytes of this page. False with the reason in *error when the input is
    // not valid Unicode or holds a character the page cannot hold; *out is then untouched.
    bool FromUtf8(std::string_view utf8, std::string *out, TextError *error) const;
    bool FromUtf16(std::u16string_view utf16, std::string *out, TextError *error) const;
    // The same into a buffer of at least utf8.size() bytes; *written says how many were used.
    bool FromUtf8(std::string_view utf8, char *out, std::size_t *written, TextError *error) const;

private:
    void AddReverse(char32_t cp, std::uint8_t byte);

    std::string name_;
    std::array<char32_t, 256> toUnicode_{};
    // The UTF-8 of every byte: up to 4 bytes, the length in utf8Length_.
    std::array<std::array<char, 4>, 256> utf8_{};
    std::array<std::uint8_t, 256> utf8Length_{};
    // Code point to byte, built once per page: blockOf_[cp >> 8] names a block of
    // 256 slots (1-based, 0 for none) holding the byte or -1.
    std::array<std::uint8_t, 256> blockOf_{};
    std::vector<std::array<std::int16_t, 256>> blocks_;
    // Every ASCII character is its own byte (true of all but the EBCDIC pages).
    bool asciiSame_ = false;
    std::array<std::uint8_t, 256> lower_{};
    std::array<std::uint8_t, 256> classes_{};  // CharClass bits of each byte
};

// Single-byte string services of the active code page.
void CharLowerBuffer(char *buffer, std::uint32_t length);  // lower-cases in place
bool IsCharAlpha(std::uint8_t byte);
bool IsCharAlphaNumeric(std::uint8_t byte);
// Compare zero-terminated strings; 0 when equal (ignoring case for the NoCase form).
int CompareText(const char *a, const char *b);
int CompareTextNoCase(const char *a, const char *b);
int CompareTextNoCase(const char *a, const char *b, const CodePage &page);

}  // namespace platform
