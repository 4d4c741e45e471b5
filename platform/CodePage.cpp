#include "platform/CodePage.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The byte's own character, or false when the page leaves it undefined.
bool DecodeByte(UConverter *conv, std::uint8_t byte, char32_t *cp) {
    const char in = static_cast<char>(byte);
    UChar units[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    const int32_t n = ucnv_toUChars(conv, units, 4, &in, 1, &err);
    if (U_FAILURE(err) || n < 1) return false;
    UChar32 c = units[0];
    if (U16_IS_LEAD(units[0]) && n > 1) c = U16_GET_SUPPLEMENTARY(units[0], units[1]);
    *cp = static_cast<char32_t>(c);
    return true;
}

bool Printable(char32_t cp) {
    return cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0) && !(cp >= 0xD800 && cp < 0xE000) &&
           cp <= 0x10FFFF;
}
}  // namespace

std::string TextError::Describe(const std::string &pageName, bool utf16) const {
    if (kind == Kind::InvalidUnicode)
        return utf16 ? "the text is not valid UTF-16" : "the text is not valid UTF-8";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    std::string text = "the code page " + pageName + " has no character ";
    if (Printable(character)) {
        char utf8[5];
        int32_t n = 0;
        U8_APPEND_UNSAFE(utf8, n, static_cast<UChar32>(character));
        text += "\"" + std::string(utf8, static_cast<std::size_t>(n)) + "\" (" + code + ")";
    } else {
        text += code;
    }
    return text;
}

bool CodePage::Load(const char *name, CodePage *out) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(name, &err));
    if (U_FAILURE(err) || !conv || ucnv_getMaxCharSize(conv.get()) != 1) return false;
    // An undefined byte must fail rather than come back as a substitute character.
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return false;

    CodePage page;
    page.name_ = name;
    // The raw-byte spellings convert back on every page.
    for (int b = 0; b < 256; ++b) page.AddReverse(RawByteBase + b, static_cast<std::uint8_t>(b));
    std::uint8_t ignored;
    std::array<bool, 256> own{};
    for (int b = 0; b < 256; ++b) {
        char32_t cp = 0;
        // Undefined, beyond 16 bits, inside the raw spellings, or a second byte for a
        // character already taken: such a byte could not come back, so it keeps its raw
        // spelling.
        if (!DecodeByte(conv.get(), static_cast<std::uint8_t>(b), &cp) || cp >= 0x10000 ||
            cp == 0xFFFD || (cp >= RawByteBase && cp <= RawByteBase + 0xFF) ||
            (page.FromUnicode(cp, &ignored) && own[ignored])) {
            cp = RawByteBase + b;
        } else {
            own[b] = true;
            page.AddReverse(cp, static_cast<std::uint8_t>(b));
        }
        page.toUnicode_[b] = cp;
        int32_t n = 0;
        U8_APPEND_UNSAFE(page.utf8_[b].data(), n, static_cast<UChar32>(cp));
        page.utf8Length_[b] = static_cast<std::uint8_t>(n);
    }
    page.asciiSame_ = true;
    for (int b = 0; b < 0x80; ++b) {
        std::uint8_t back = 0;
        if (page.toUnicode_[b] != static_cast<char32_t>(b) ||
            !page.FromUnicode(static_cast<char32_t>(b), &back) || back != b)
            page.asciiSame_ = false;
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

void CodePage::AddReverse(char32_t cp, std::uint8_t byte) {
    std::uint8_t &block = blockOf_[cp >> 8];
    if (block == 0) {
        blocks_.emplace_back();
        blocks_.back().fill(-1);
        block = static_cast<std::uint8_t>(blocks_.size());
    }
    blocks_[block - 1][cp & 0xFF] = byte;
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

std::string CodePage::ToUtf8(const char *text, std::size_t length) const {
    std::string out;
    AppendUtf8(text, length, out);
    return out;
}

void CodePage::AppendUtf8(const char *text, std::size_t length, std::string &out,
                          const ByteSet *raw) const {
    // Every character is below U+10000, so 3 bytes each at most; one spare byte lets
    // each character be copied as a whole 4-byte block.
    const std::size_t start = out.size();
    out.resize(start + length * 3 + 1);
    char *p = out.data() + start;
    if (raw == nullptr || raw->none()) {
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            std::memcpy(p, utf8_[byte].data(), 4);
            p += utf8Length_[byte];
        }
        out.resize(static_cast<std::size_t>(p - out.data()));
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (raw->test(byte)) {
            int32_t n = 0;
            U8_APPEND_UNSAFE(p, n, static_cast<UChar32>(RawByteBase + byte));
            p += n;
        } else {
            std::memcpy(p, utf8_[byte].data(), 4);
            p += utf8Length_[byte];
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::u16string CodePage::ToUtf16(const char *text, std::size_t length) const {
    std::u16string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t cp = toUnicode_[static_cast<std::uint8_t>(text[i])];
        out.push_back(static_cast<char16_t>(cp));  // every character is below 0x10000
    }
    return out;
}

bool CodePage::FromUtf8(std::string_view utf8, char *out, std::size_t *written,
                        TextError *error) const {
    const auto *s = reinterpret_cast<const std::uint8_t *>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::size_t used = 0;
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80 && asciiSame_) {
            // ASCII stands for itself: copy a run of it, eight bytes at a time while no
            // byte of the eight has its top bit set.
            constexpr std::uint64_t TopBits = 0x8080808080808080u;
            while (i + 8 <= length) {
                std::uint64_t eight;
                std::memcpy(&eight, s + i, 8);
                if ((eight & TopBits) != 0) break;
                std::memcpy(out + used, &eight, 8);
                used += 8;
                i += 8;
            }
            while (i < length && s[i] < 0x80) out[used++] = static_cast<char>(s[i++]);
            continue;
        }
        const int32_t at = i;
        UChar32 cp;
        U8_NEXT(s, i, length, cp);
        std::uint8_t byte;
        if (cp < 0) {
            *error = {TextError::Kind::InvalidUnicode, 0, static_cast<std::size_t>(at)};
            return false;
        }
        if (!FromUnicode(static_cast<char32_t>(cp), &byte)) {
            *error = {TextError::Kind::Unmapped, static_cast<char32_t>(cp),
                      static_cast<std::size_t>(at)};
            return false;
        }
        out[used++] = static_cast<char>(byte);
    }
    *written = used;
    return true;
}

bool CodePage::FromUtf8(std::string_view utf8, std::string *out, TextError *error) const {
    std::string bytes(utf8.size(), '\0');
    std::size_t written = 0;
    if (!FromUtf8(utf8, bytes.data(), &written, error)) return false;
    bytes.resize(written);
    *out = std::move(bytes);
    return true;
}

bool CodePage::FromUtf16(std::u16string_view utf16, std::string *out, TextError *error) const {
    std::string bytes;
    bytes.reserve(utf16.size());
    const auto length = static_cast<int32_t>(utf16.size());
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 cp;
        // A lone surrogate comes back as itself, which no page holds.
        U16_NEXT(utf16.data(), i, length, cp);
        std::uint8_t byte;
        if (!FromUnicode(static_cast<char32_t>(cp), &byte)) {
            *error = {TextError::Kind::Unmapped, static_cast<char32_t>(cp),
                      static_cast<std::size_t>(at)};
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    *out = std::move(bytes);
    return true;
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
