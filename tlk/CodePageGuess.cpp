#include "tlk/CodePageGuess.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace tlk {

std::string SuggestCodePage(const TTLK &table) {
    // Letters of the lower half are ASCII in every page; count how many letters come
    // from the upper half. Latin-script texts keep it small.
    // A few megabytes tell the script as well as the whole table: a large table is read
    // every so many entries, and a long text only at its start.
    constexpr std::uint64_t Budget = std::uint64_t{4} << 20;
    constexpr std::size_t LongestRead = 64 * 1024;
    std::array<std::uint64_t, 256> counts{};
    const std::uint32_t count = table.LoadedCount();
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        total += std::min(table.TextView(i).size(), LongestRead);
    const std::uint64_t stride = total / Budget + 1;
    for (std::uint64_t i = 0; i < count; i += stride)
        for (const char c : table.TextView(static_cast<std::uint32_t>(i)).substr(0, LongestRead))
            ++counts[static_cast<unsigned char>(c)];
    std::uint64_t ascii = 0, upper = 0;
    for (int b = 'A'; b <= 'z'; ++b)
        if (b <= 'Z' || b >= 'a') ascii += counts[b];
    for (int b = 0xC0; b <= 0xFF; ++b) upper += counts[b];
    if (upper < 4 || upper < ascii) return {};
    // Mostly upper-half letters. Greek leaves 0xD2 unassigned and writes its accented
    // vowels (0xDC-0xDF) often, where Cyrillic has rarer capitals.
    const std::uint64_t tonos = counts[0xDC] + counts[0xDD] + counts[0xDE] + counts[0xDF];
    const bool greek = counts[0xD2] == 0 && tonos * 20 > upper;
    return greek ? "windows-1253" : "windows-1251";
}

bool IsLatinPage(const platform::CodePage &page) {
    // The accented capitals and small letters at 0xC0-0xFF are where the pages differ;
    // a Latin page keeps them in Latin-1 Supplement and Latin Extended-A and B.
    int latin = 0, letters = 0;
    for (int b = 0xC0; b <= 0xFF; ++b) {
        if (!page.IsAlpha(static_cast<std::uint8_t>(b))) continue;
        ++letters;
        const char32_t c = page.ToUnicode(static_cast<std::uint8_t>(b));
        if (c >= 0xC0 && c <= 0x24F) ++latin;
    }
    return latin * 2 > letters;
}

}  // namespace tlk
