#pragma once
// The single-byte code page that talk-table texts are written in (Windows-1252 by
// default). All tables are derived from ICU's converter for the page, so another
// single-byte page can be selected without new data.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

class CodePage {
public:
    // Builds the tables for an ICU converter name such as "windows-1252".
    // Returns false (and leaves *out untouched) when the page is unknown or not single-byte.
    static bool Load(const char *name, CodePage *out);

    // The page in use; Windows-1252 unless Select was called.
    static const CodePage &Active();
    static bool Select(const char *name);

    const std::string &Name() const { return name_; }
    char32_t ToUnicode(std::uint8_t byte) const { return toUnicode_[byte]; }
    // The byte for a code point, or false when the page cannot hold it.
    bool FromUnicode(char32_t cp, std::uint8_t *byte) const;
    std::uint8_t Lower(std::uint8_t byte) const { return lower_[byte]; }
    bool IsAlpha(std::uint8_t byte) const { return (alpha_[byte >> 3] >> (byte & 7)) & 1; }
    bool IsAlphaNumeric(std::uint8_t byte) const { return (alnum_[byte >> 3] >> (byte & 7)) & 1; }

    // UTF-8 for a byte string of this page; every byte value has a code point.
    std::string ToUtf8(const char *text, std::size_t length) const;

private:
    std::string name_;
    std::array<char32_t, 256> toUnicode_{};
    std::array<std::uint8_t, 256> lower_{};
    std::array<std::uint8_t, 32> alpha_{};
    std::array<std::uint8_t, 32> alnum_{};
};

// Single-byte string services of the active code page.
void CharLowerBuffer(char *buffer, std::uint32_t length);  // lower-cases in place
bool IsCharAlpha(std::uint8_t byte);
bool IsCharAlphaNumeric(std::uint8_t byte);
// Compare zero-terminated strings; 0 when equal (ignoring case for the NoCase form).
int CompareText(const char *a, const char *b);
int CompareTextNoCase(const char *a, const char *b);

}  // namespace platform
