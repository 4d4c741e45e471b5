/*
 * Converts between one-byte text and Unicode by tables, and lower-cases, classifies and compares
 * bytes by the same tables. Load builds them in order: the raw-byte spellings, the page's own
 * characters, then the facts that need the finished reverse map. Decoding can't fail, since each
 * byte has some spelling; encoding stops at the first character the page lacks and reports where
 * it stands. Functions that take no page use one shared page, which Active hands out and Select
 * replaces.
 */
#include "platform/CodePage.h"

#include "platform/CodePageSource.h"
#include "platform/Unicode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
// Loaded on first use. Select assigns to this same object, so a reference from Active stays valid
// but then shows the new page.
CodePage &ActivePage() {
    static CodePage page = [] {
        CodePage p;
        // The system's page, or the page of most tables should the system not offer it.
        if (!CodePage::Load(SystemPageName().c_str(), &p) && !CodePage::Load("windows-1252", &p))
            std::abort();
        return p;
    }();
    return page;
}

// Leaves out control characters, 0x7F to 0x9F and surrogates, which Describe then gives by code
// alone.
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
        char utf8[4];
        const int n = EncodeUtf8(character, utf8);
        // EncodeUtf8 returns a length, and four bytes leave no room for a closing zero, so the
        // string is made from the count.
        text += "\"" + std::string(utf8, static_cast<std::size_t>(n)) + "\" (" + code + ")";
    } else {
        text += code;
    }
    return text;
}

bool CodePage::Load(const char *name, CodePage *out) {
    std::array<char32_t, 256> chars{};
    ByteSet defined;
    if (!ReadPageCharacters(name, &chars, &defined)) return false;

    CodePage page;
    page.name_ = name;
    // The raw-byte spellings convert back on every page.
    for (int b = 0; b < 256; ++b) page.AddReverse(RawByteBase + b, static_cast<std::uint8_t>(b));
    std::uint8_t ignored;
    // The bytes that have given their character a way back. The reverse map alone can't tell,
    // since it also holds the raw spellings entered above.
    std::array<bool, 256> own{};
    for (int b = 0; b < 256; ++b) {
        char32_t cp = chars[b];
        // Undefined, beyond 16 bits, inside the raw spellings, or a second byte for a
        // character already taken: such a byte could not come back, so it keeps its raw
        // spelling.
        if (!defined.test(b) || cp >= 0x10000 || cp == 0xFFFD ||
            (cp >= RawByteBase && cp <= RawByteBase + 0xFF) ||
            (page.FromUnicode(cp, &ignored) && own[ignored])) {
            // No AddReverse is needed here: the loop above has already mapped this spelling back
            // to b.
            cp = RawByteBase + b;
        } else {
            own[b] = true;
            page.AddReverse(cp, static_cast<std::uint8_t>(b));
        }
        page.toUnicode_[b] = cp;
        page.utf8Length_[b] = static_cast<std::uint8_t>(EncodeUtf8(cp, page.utf8_[b].data()));
    }
    page.asciiSame_ = true;
    // Checks both directions, because FromUtf8 copies ASCII without looking at the tables when
    // this holds.
    for (int b = 0; b < 0x80; ++b) {
        std::uint8_t back = 0;
        if (page.toUnicode_[b] != static_cast<char32_t>(b) ||
            !page.FromUnicode(static_cast<char32_t>(b), &back) || back != b)
            page.asciiSame_ = false;
    }
    // A loop of its own, since a lower-case form may sit at a higher byte: in windows-1252, 0xC0
    // lowers to 0xE0, which the first loop reaches only later. A letter whose lower-case form is
    // not on the page stays as it is.
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = page.toUnicode_[b];
        const CharInfo info = InfoOf(cp);
        std::uint8_t lowered = static_cast<std::uint8_t>(b);
        // Only a lower-case form the page itself holds can replace the byte.
        if (info.lower != cp && !page.FromUnicode(info.lower, &lowered))
            lowered = static_cast<std::uint8_t>(b);
        page.lower_[b] = lowered;
        page.classes_[b] = info.classes;
    }
    *out = std::move(page);
    return true;
}

void CodePage::AddReverse(char32_t cp, std::uint8_t byte) {
    // The high byte of the character picks a block and the low byte a cell: U+20AC is cell 0xAC of
    // the block for 0x20. blockOf_ holds the block's number plus one, so that 0 can mean no block
    // yet; -1 marks a cell without a byte.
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
    // Loads into a page of its own first, so a name that fails leaves the active page alone. The
    // assignment below takes no lock: no other thread may be using the page meanwhile.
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
    // For two bytes this makes room for 7: the second character starts at offset 3 at the latest,
    // and its 4-byte copy ends at offset 6. The surplus is cut off once the real length is known.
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
        // These bytes get their raw spelling even where the page has a character for them;
        // FromUtf8 turns it back into the same byte.
        if (raw->test(byte)) {
            p += EncodeUtf8(RawByteBase + byte, p);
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

// out needs room for utf8.size() bytes: each character takes at least one byte of input and gives
// one of output. On failure out may be partly filled and *written is not set.
bool CodePage::FromUtf8(std::string_view utf8, char *out, std::size_t *written,
                        TextError *error) const {
    const auto *s = reinterpret_cast<const std::uint8_t *>(utf8.data());
    const std::size_t length = utf8.size();
    std::size_t used = 0;
    for (std::size_t i = 0; i < length;) {
        if (s[i] < 0x80 && asciiSame_) {
            // ASCII stands for itself: copy a run of it, eight bytes at a time while no
            // byte of the eight has its top bit set.
            constexpr std::uint64_t TopBits = 0x8080808080808080u;
            // used never runs ahead of i, so eight bytes that fit in the input also fit in out.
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
        // NextUtf8 moves i on, so the start is kept for the error's position.
        const std::size_t at = i;
        const std::int32_t cp = NextUtf8(s, length, &i);
        std::uint8_t byte;
        if (cp < 0) {
            *error = {TextError::Kind::InvalidUnicode, 0, at};
            return false;
        }
        if (!FromUnicode(static_cast<char32_t>(cp), &byte)) {
            *error = {TextError::Kind::Unmapped, static_cast<char32_t>(cp), at};
            return false;
        }
        out[used++] = static_cast<char>(byte);
    }
    *written = used;
    return true;
}

bool CodePage::FromUtf8(std::string_view utf8, std::string *out, TextError *error) const {
    // Converts into a string of its own, so *out keeps its old text on failure.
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
    const std::size_t length = utf16.size();
    for (std::size_t i = 0; i < length;) {
        // Here the position counts UTF-16 units, not bytes.
        const std::size_t at = i;
        // A lone surrogate comes back as itself, which no page holds.
        const char32_t cp = NextUtf16(utf16.data(), length, &i);
        std::uint8_t byte;
        if (!FromUnicode(static_cast<char32_t>(cp), &byte)) {
            *error = {TextError::Kind::Unmapped, static_cast<char32_t>(cp), at};
            return false;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    *out = std::move(bytes);
    return true;
}

// Works in place on exactly length bytes; a zero byte does not end it.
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

// Null counts as an empty text. Bytes compare as unsigned, so those from 0x80 up sort after ASCII;
// "ab" against "a" gives 98, the 'b' less the closing zero.
int CompareText(const char *a, const char *b) {
    const auto *x = reinterpret_cast<const std::uint8_t *>(a ? a : "");
    const auto *y = reinterpret_cast<const std::uint8_t *>(b ? b : "");
    while (*x != 0 && *x == *y) ++x, ++y;
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int CompareTextNoCase(const char *a, const char *b) {
    return CompareTextNoCase(a, b, CodePage::Active());
}

int CompareTextNoCase(const char *a, const char *b, const CodePage &page) {
    const auto *x = reinterpret_cast<const std::uint8_t *>(a ? a : "");
    const auto *y = reinterpret_cast<const std::uint8_t *>(b ? b : "");
    while (*x != 0 && page.Lower(*x) == page.Lower(*y)) ++x, ++y;
    // The difference is taken between lowered bytes as well, so the order agrees with the loop's
    // idea of equal. It follows byte values, not the alphabet of a language.
    return static_cast<int>(page.Lower(*x)) - static_cast<int>(page.Lower(*y));
}

}  // namespace platform
