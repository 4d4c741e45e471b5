/*
 * Builds a page's byte-to-character table by having ICU convert each of the 256 byte values on its
 * own. The converter is closed on every return path by its smart pointer.
 */
#include "platform/CodePageSource.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <memory>

namespace platform {

namespace {
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
}  // namespace

bool ReadPageCharacters(const char *name, std::array<char32_t, 256> *chars,
                        std::bitset<256> *defined) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(name, &err));
    // Checked before the outputs are touched, so a name that is refused leaves both as they were.
    if (U_FAILURE(err) || !conv || ucnv_getMaxCharSize(conv.get()) != 1) return false;
    // An undefined byte must fail rather than come back as a substitute character.
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return false;
    defined->reset();
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        UChar units[4];
        err = U_ZERO_ERROR;
        // Each byte starts from a fresh state, so a failed conversion cannot affect the next one.
        ucnv_resetToUnicode(conv.get());
        const int32_t n = ucnv_toUChars(conv.get(), units, 4, &in, 1, &err);
        (*chars)[b] = 0;
        // A byte without a character keeps 0 and a clear bit; the bit tells it from byte 0 where
        // that maps to U+0000.
        if (U_FAILURE(err) || n < 1) continue;
        UChar32 c = units[0];
        if (U16_IS_LEAD(units[0]) && n > 1) c = U16_GET_SUPPLEMENTARY(units[0], units[1]);
        (*chars)[b] = static_cast<char32_t>(c);
        defined->set(b);
    }
    return true;
}

std::string SystemPageName() {
    // No system-wide single-byte page here: the page of most tables.
    return "windows-1252";
}

}  // namespace platform
