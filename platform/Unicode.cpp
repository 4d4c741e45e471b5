/*
 * Looks up a character's lower case and classes in a table of runs, and steps through UTF-8 and
 * UTF-16 one character at a time. The two decoders share a convention: the caller owns the index,
 * and each call moves it forward by at least one unit, so a loop over damaged text still ends.
 * Only the UTF-8 decoder reports malformed input.
 */
#include "platform/Unicode.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {
struct Run {
    char32_t first;
    std::int32_t lowerDelta;
    std::uint8_t classes;
};

constexpr Run Runs[] = {
#include "platform/UnicodeTable.inc"
};
}  // namespace

CharInfo InfoOf(char32_t cp) {
    if (cp >= 0x10000) return {cp, 0};
    // Finds the first run that starts after cp; the one before it covers cp. This needs the runs
    // sorted by first character.
    const Run *after = std::upper_bound(std::begin(Runs), std::end(Runs), cp,
                                        [](char32_t c, const Run &run) { return c < run.first; });
    const Run &run = *(after - 1);  // the table starts at U+0000
    return {static_cast<char32_t>(static_cast<std::int32_t>(cp) + run.lowerDelta), run.classes};
}

int EncodeUtf8(char32_t cp, char *out) {
    auto put = [&](int i, std::uint32_t v) { out[i] = static_cast<char>(v); };
    if (cp < 0x80) {
        put(0, cp);
        return 1;
    }
    if (cp < 0x800) {
        // U+00E9 gives C3 A9: the upper bits 3 go into the lead byte, the lower six (29 hex) into
        // the second.
        put(0, 0xC0 | (cp >> 6));
        put(1, 0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        put(0, 0xE0 | (cp >> 12));
        put(1, 0x80 | ((cp >> 6) & 0x3F));
        put(2, 0x80 | (cp & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (cp >> 18));
    put(1, 0x80 | ((cp >> 12) & 0x3F));
    put(2, 0x80 | ((cp >> 6) & 0x3F));
    put(3, 0x80 | (cp & 0x3F));
    return 4;
}

std::int32_t NextUtf8(const std::uint8_t *s, std::size_t length, std::size_t *i) {
    // Read without a length check, so *i must be below length on entry.
    const std::uint8_t lead = s[(*i)++];
    if (lead < 0x80) return lead;
    int count;
    std::uint32_t cp;
    // The range of the first continuation byte rules out overlong forms, surrogates and
    // characters beyond U+10FFFF (the table of well-formed sequences in Unicode 3.9).
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int k = 0; k < count; ++k) {
        if (*i >= length) return -1;
        const std::uint8_t next = s[*i];
        // The offending byte is not consumed: E2 41 fails with *i at 41, which the next call reads
        // as a letter.
        if (next < low || next > high) return -1;
        // Only the first continuation byte has a narrowed range.
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (next & 0x3F);
        ++*i;
    }
    return static_cast<std::int32_t>(cp);
}

char32_t NextUtf16(const char16_t *s, std::size_t length, std::size_t *i) {
    const char32_t unit = s[(*i)++];
    if (unit >= 0xD800 && unit < 0xDC00 && *i < length && s[*i] >= 0xDC00 && s[*i] < 0xE000) {
        const char32_t trail = s[(*i)++];
        // D83D DE00 gives 10000 + F400 + 200 = U+1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
    }
    return unit;
}

}  // namespace platform
