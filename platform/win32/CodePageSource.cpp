#include "platform/CodePageSource.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {

namespace {
// The Windows page number behind a name as the code-page menus and --codepage spell
// it; 0 for a name that has none.
UINT PageNumber(const char *name) {
    std::string lower;
    for (const char *p = name; *p != '\0'; ++p)
        lower.push_back(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
    const std::string_view n = lower;
    auto number = [](std::string_view digits) -> UINT {
        if (digits.empty() || digits.size() > 5) return 0;
        UINT value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + static_cast<UINT>(c - '0');
        }
        return value;
    };
    static const struct {
        std::string_view name;
        UINT page;
    } Named[] = {{"koi8-r", 20866}, {"koi8-u", 21866}, {"macintosh", 10000}};
    for (const auto &entry : Named)
        if (n == entry.name) return entry.page;
    for (std::string_view prefix : {"windows-", "ibm-", "ibm", "cp"})
        if (n.substr(0, prefix.size()) == prefix) return number(n.substr(prefix.size()));
    constexpr std::string_view Iso = "iso-8859-";
    if (n.substr(0, Iso.size()) == Iso) {
        const UINT part = number(n.substr(Iso.size()));
        return part >= 1 && part <= 16 ? 28590 + part : 0;
    }
    return 0;
}
}  // namespace

bool ReadPageCharacters(const char *name, std::array<char32_t, 256> *chars,
                        std::bitset<256> *defined) {
    const UINT page = PageNumber(name);
    CPINFO info;
    if (page == 0 || !::IsValidCodePage(page) || !::GetCPInfo(page, &info) || info.MaxCharSize != 1)
        return false;
    defined->reset();
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out[2];
        // An undefined byte must fail rather than come back as a default character.
        const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        (*chars)[b] = 0;
        if (n != 1) continue;
        (*chars)[b] = static_cast<char32_t>(out[0]);
        defined->set(b);
    }
    return true;
}

std::string SystemPageName() {
    UINT page = ::GetACP();
    if (page == CP_UTF8) {
        // The program runs with UTF-8 as its ANSI page (see its manifest): the texts'
        // page is then the one the system's locale uses for ANSI text.
        DWORD value = 0;
        if (::GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT,
                              LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                              reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(wchar_t)) > 0)
            page = value;
    }
    if (page == 874 || (page >= 1250 && page <= 1258)) return "windows-" + std::to_string(page);
    return "windows-1252";
}

}  // namespace platform
