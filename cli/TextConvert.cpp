/*
 * Converts between the single-byte text of a code page and UTF-8, in both directions. On the way
 * out AppendJsonString turns the text into UTF-8 and passes it byte by byte through AppendEscaped,
 * adding a quoted JSON string to what the output already holds. On the way in Utf8ToCodePage takes
 * one code point at a time from DecodeUtf8 and asks the page for its byte. It stops at the first
 * sequence or character it cannot convert and leaves the output as it was.
 */
#include "cli/TextConvert.h"

#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

void AppendEscaped(std::string &out, char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            break;
    }
    // Unsigned, because with a signed char the bytes of a multi-byte sequence would be negative
    // and pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
    } else {
        out.push_back(c);
    }
}

// Decodes one UTF-8 sequence at s[i], advancing i. False for a malformed,
// overlong or surrogate sequence.
bool DecodeUtf8(const std::string &s, std::size_t &i, char32_t *cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        *cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // minimum is the smallest value that needs this length. The bytes C0 80 decode to 0, below
        // 0x80, and are refused below as overlong.
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (i + extra >= s.size()) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *cp = value;
    // Moved only on success; after a failure i still points at the bad sequence.
    i += extra + 1;
    return true;
}

}  // namespace

void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out) {
    out.push_back('"');
    // Every byte of the page has a code point, so the UTF-8 form loses nothing; only
    // ASCII needs escaping, since UTF-8 sequences of other characters never contain it.
    for (char c : page.ToUtf8(text, length)) AppendEscaped(out, c);
    out.push_back('"');
}

bool Utf8ToCodePage(const platform::CodePage &page, const std::string &utf8, std::string *out,
                    std::string *error) {
    std::string result;
    // Enough for the whole result: each code point takes at least one byte in UTF-8 and exactly
    // one in the page.
    result.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!DecodeUtf8(utf8, i, &cp)) {
            *error = "the text is not valid UTF-8";
            return false;
        }
        std::uint8_t byte;
        // A zero character is refused whatever the page says, with the same message as a character
        // the page lacks.
        if (cp == 0 || !page.FromUnicode(cp, &byte)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            *error = std::string("the code page ") + page.Name() + " has no character " + code;
            return false;
        }
        result.push_back(static_cast<char>(byte));
    }
    *out = std::move(result);
    return true;
}

}  // namespace cli
