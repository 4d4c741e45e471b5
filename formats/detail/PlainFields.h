#pragma once
// The values a save computes for an entry's layout fields; the text formats leave
// out a field that holds its plain value and fill it in again on import.
#include <cstdint>
#include <cstring>

#include "tlk/TTLK.h"

namespace tlk {

inline std::int32_t PlainUnk1(std::uint32_t size, char miscFirst) {
    if (size != 0) return 7;
    return miscFirst != 0 ? 6 : 0;
}

// `position` is the number of text bytes of the entries before this one.
inline std::uint32_t PlainOffset(std::uint32_t size, std::uint32_t position) {
    return size != 0 ? position : 0;
}

// The 22 Misc bytes without their trailing zeros.
inline std::size_t MiscLength(const TLKEntry &entry) {
    std::size_t n = sizeof entry.Misc;
    while (n > 0 && entry.Misc[n - 1] == 0) --n;
    return n;
}

}  // namespace tlk
