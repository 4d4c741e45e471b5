#include "tlk/CodePageGuess.h"

#include <array>
#include <cstdint>

#include "tlk/TTLK.h"

namespace tlk {

std::string SuggestCodePage(const TTLK &table) {
    // Letters of the lower half are ASCII in every page; count how many letters come
    // from the upper half. Latin-script texts keep it small.
    std::array<std::uint64_t, 256> counts{};
    const std::uint32_t count = table.LoadedCount();
    for (std::uint32_t i = 0; i < count; ++i)
        for (const char c : table.TextView(i)) ++counts[static_cast<unsigned char>(c)];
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

}  // namespace tlk
