#include "platform/CodePage.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <memory>

namespace platform {

namespace {
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};

CodePage &ActivePage() {
    static CodePage page = [] {
        CodePage p;
        // ICU ships this converter in its core data; without it nothing can be shown.
        if (!CodePage::Load("windows-1252", &p)) std::abort();
        return p;
    }();
    return page;
}

void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
}  // namespace

bool CodePage::Load(const char *name, CodePage *out) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(name, &err));
    if (U_FAILURE(err) || !conv || ucnv_getMaxCharSize(conv.get()) != 1) return false;

    CodePage page;
    page.name_ = name;
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        UChar units[4];
        err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(conv.get(), units, 4, &in, 1, &err);
        if (U_FAILURE(err) || n < 1) return false;
        UChar32 cp = units[0];
        if (U16_IS_LEAD(units[0]) && n > 1) cp = U16_GET_SUPPLEMENTARY(units[0], units[1]);
        page.toUnicode_[b] = static_cast<char32_t>(cp);
    }
    for (int b = 0; b < 256; ++b) {
        const UChar32 cp = static_cast<UChar32>(page.toUnicode_[b]);
        std::uint8_t lowered = static_cast<std::uint8_t>(b);
        const UChar32 lc = u_tolower(cp);
        // Only a lower-case form the page itself holds can replace the byte.
        if (lc != cp && !page.FromUnicode(static_cast<char32_t>(lc), &lowered))
            lowered = static_cast<std::uint8_t>(b);
        page.lower_[b] = lowered;
        if (u_isalpha(cp)) page.alpha_[b >> 3] |= static_cast<std::uint8_t>(1u << (b & 7));
        if (u_isalnum(cp)) page.alnum_[b >> 3] |= static_cast<std::uint8_t>(1u << (b & 7));
    }
    *out = std::move(page);
    return true;
}

const CodePage &CodePage::Active() {
    return ActivePage();
}

bool CodePage::Select(const char *name) {
    CodePage page;
    if (!Load(name, &page)) return false;
    ActivePage() = std::move(page);
    return true;
}

bool CodePage::FromUnicode(char32_t cp, std::uint8_t *byte) const {
    // 256 entries: a scan is cheap and needs no second table to keep in step.
    for (int b = 0; b < 256; ++b) {
        if (toUnicode_[b] == cp) {
            *byte = static_cast<std::uint8_t>(b);
            return true;
        }
    }
    return false;
}

std::string CodePage::ToUtf8(const char *text, std::size_t length) const {
    std::string out;
    out.reserve(length + length / 4);
    for (std::size_t i = 0; i < length; ++i)
        AppendUtf8(out, toUnicode_[static_cast<std::uint8_t>(text[i])]);
    return out;
}

void CharLowerBuffer(char *buffer, std::uint32_t length) {
    const CodePage &page = CodePage::Active();
    for (std::uint32_t i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(page.Lower(static_cast<std::uint8_t>(buffer[i])));
}

bool IsCharAlpha(std::uint8_t byte) {
    return CodePage::Active().IsAlpha(byte);
}

bool IsCharAlphaNumeric(std::uint8_t byte) {
    return CodePage::Active().IsAlphaNumeric(byte);
}

int CompareText(const char *a, const char *b) {
    const auto *x = reinterpret_cast<const std::uint8_t *>(a ? a : "");
    const auto *y = reinterpret_cast<const std::uint8_t *>(b ? b : "");
    while (*x != 0 && *x == *y) ++x, ++y;
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int CompareTextNoCase(const char *a, const char *b) {
    const CodePage &page = CodePage::Active();
    const auto *x = reinterpret_cast<const std::uint8_t *>(a ? a : "");
    const auto *y = reinterpret_cast<const std::uint8_t *>(b ? b : "");
    while (*x != 0 && page.Lower(*x) == page.Lower(*y)) ++x, ++y;
    return static_cast<int>(page.Lower(*x)) - static_cast<int>(page.Lower(*y));
}

}  // namespace platform
