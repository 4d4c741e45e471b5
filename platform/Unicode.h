#pragma once
// What the code pages need of Unicode: the lower case and the classes of a character
// (one generated table for every system, so that search folds and matches words alike
// everywhere), and stepping through UTF-8 and UTF-16.
#include <cstddef>
#include <cstdint>

namespace platform {

enum CharClass : std::uint8_t {
    Alpha = 1u << 0,
    AlphaNumeric = 1u << 1,
    Upper = 1u << 2,
    Lower = 1u << 3,
    Graph = 1u << 4,
    Print = 1u << 5,
    Punct = 1u << 6,
    Control = 1u << 7,
};

struct CharInfo {
    char32_t lower;        // the simple lower case (the character itself if none)
    std::uint8_t classes;  // CharClass bits
};

// Characters beyond U+FFFF have no classes and are their own lower case: no single-byte
// page holds one.
CharInfo InfoOf(char32_t cp);

// Writes the UTF-8 of cp (at most 4 bytes) and returns how many were written.
int EncodeUtf8(char32_t cp, char *out);

// The character starting at s[*i], moving *i past it. A sequence that is not well-formed
// UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short) gives a negative value and
// moves *i past its first byte and the continuation bytes that could belong to it.
std::int32_t NextUtf8(const std::uint8_t *s, std::size_t length, std::size_t *i);

// The same for UTF-16; a lone surrogate comes back as itself.
char32_t NextUtf16(const char16_t *s, std::size_t length, std::size_t *i);

}  // namespace platform
