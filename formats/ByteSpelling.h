#pragma once
// Each byte of a code page as a text format writes it: its character in UTF-8 (or its
// raw spelling), with the format's escapes already applied. The exporters look every
// byte up once instead of converting a text and then escaping the conversion.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace tlk {

class ByteSpelling {
public:
    // No spelling is longer ("\u001F" is the longest); Write copies whole blocks of this size.
    static constexpr std::size_t MaxLength = 8;

    // escape(c) gives the format's own spelling of character c, or an empty view where
    // the character stands for itself. Bytes in raw are spelled RawByteBase + byte.
    template <typename Escape>
    ByteSpelling(const platform::CodePage &page, const platform::CodePage::ByteSet &raw,
                 Escape escape) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const char32_t c = raw[b] ? platform::CodePage::RawByteBase + b : page.ToUnicode(b);
            characters_[b] = c;
            std::string spelling(escape(c));
            if (spelling.empty()) page.AppendUtf8(&byte, 1, spelling, &raw);
            std::memcpy(spellings_[b].bytes, spelling.data(), spelling.size());
            spellings_[b].length = static_cast<std::uint8_t>(spelling.size());
        }
    }

    // The character byte b stands for (RawByteBase + b for a raw byte).
    char32_t Character(std::uint8_t b) const { return characters_[b]; }

    // Writes the spelling of the length bytes of text at out, which must have room for
    // MaxLength bytes per byte of text; returns the end of what was written.
    char *Write(const char *text, std::size_t length, char *out) const {
        for (std::size_t i = 0; i < length; ++i) {
            const Spelling &s = spellings_[static_cast<std::uint8_t>(text[i])];
            std::memcpy(out, s.bytes, MaxLength);
            out += s.length;
        }
        return out;
    }

private:
    struct Spelling {
        char bytes[MaxLength] = {};
        std::uint8_t length = 0;
    };
    std::array<Spelling, 256> spellings_;
    std::array<char32_t, 256> characters_{};
};

}  // namespace tlk
