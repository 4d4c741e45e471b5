#pragma once
// Where a single-byte code page's characters come from: the system's own conversion
// (ICU's converters here, MultiByteToWideChar on Windows).
#include <array>
#include <bitset>
#include <string>

namespace platform {

// The character of every byte of the page `name` ("windows-1251", "ibm-866", ...);
// defined->test(b) is false for a byte the page leaves undefined. False when the
// system does not know the page or it is not a single-byte page.
bool ReadPageCharacters(const char *name, std::array<char32_t, 256> *chars,
                        std::bitset<256> *defined);

// The name of the system's own single-byte page, the default for texts.
std::string SystemPageName();

}  // namespace platform
