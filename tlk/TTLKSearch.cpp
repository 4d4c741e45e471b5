// Searching the entries' texts.
#include <cstring>

#include "platform/CodePage.h"
#include "tlk/LiteralScan.h"
#include "tlk/TTLK.h"

namespace {

using Byte = std::uint8_t;

// A pattern prepared once for many texts, with the rules of the text search on top of
// the plain scan: the empty pattern occurs only in an empty text, and a text exactly
// as long as the pattern is compared as a whole string, which stops at a zero byte.
class Matcher {
public:
    // fold is the case-folding table of the texts' page, or null for the process's own.
    Matcher(const char *pattern, std::uint32_t m, bool caseSensitive,
            const platform::CodePage *page)
        : pattern_(pattern),
          m_(m),
          exact_(caseSensitive),
          page_(page),
          scan_({pattern, m}, caseSensitive     ? nullptr
                              : page != nullptr ? page->LowerTable()
                                                : LowerCaseTable) {}

    std::int32_t Find(const char *text, std::uint32_t n) const {
        if (n < m_) return -1;
        if (m_ == 0) return n == 0 ? 0 : -1;
        if (n == m_) {
            const int diff = exact_ ? platform::CompareText(text, pattern_)
                             : page_ != nullptr
                                 ? platform::CompareTextNoCase(text, pattern_, *page_)
                                 : platform::CompareTextNoCase(text, pattern_);
            return diff == 0 ? 0 : -1;
        }
        const std::size_t at = scan_.Find({text, n});
        return at == tlk::LiteralScan::NoHit ? -1 : static_cast<std::int32_t>(at);
    }

private:
    const char *pattern_;
    std::uint32_t m_;
    bool exact_;
    const platform::CodePage *page_;
    tlk::LiteralScan scan_;
};

}  // namespace

std::int32_t FindSubstring(const char *text, std::uint32_t n, const char *pattern,
                           std::uint32_t m) {
    return Matcher(pattern, m, true, nullptr).Find(text, n);
}

std::int32_t FindSubstringNoCase(const char *text, std::uint32_t n, const char *pattern,
                                 std::uint32_t m) {
    return Matcher(pattern, m, false, nullptr).Find(text, n);
}

std::uint32_t TTLK::FindText(const char *text, std::uint8_t flags) {
    return FindText(0, text, flags);
}

std::uint32_t TTLK::FindText(std::uint32_t start, const char *text, std::uint8_t flags) {
    return Search(start, text, flags, nullptr);
}

std::uint32_t TTLK::FindText(std::uint32_t start, const char *text, std::uint8_t flags,
                             const platform::CodePage &page) {
    return Search(start, text, flags, &page);
}

std::uint32_t TTLK::Search(std::uint32_t start, const char *text, std::uint8_t flags,
                           const platform::CodePage *page) {
    if (!DataLoaded) LoadData();
    const std::uint32_t count = Header.EntryCount;
    if (start >= count) start = 0;
    if (text == nullptr) text = "";
    const std::uint32_t m = static_cast<std::uint32_t>(std::strlen(text));
    const Matcher matcher(text, m, (flags & FindCaseSensitive) != 0, page);
    const auto wordByte = [page](Byte b) {
        return page != nullptr ? page->IsAlphaNumeric(b) : platform::IsCharAlphaNumeric(b);
    };
    const bool wholeWords = (flags & FindWholeWords) != 0;

    for (std::uint32_t i = start; i < count; ++i) {
        const std::uint32_t n = Entries[i].Size;
        // An entry without a buffer has Size 0; the matcher never reads its text then.
        const std::int32_t p = matcher.Find(Texts[i], n);
        if (p < 0) continue;
        if (!wholeWords) return i;
        const auto *t = reinterpret_cast<const Byte *>(Texts[i]);
        const std::uint32_t at = static_cast<std::uint32_t>(p);
        if (at > 0 && wordByte(t[at - 1])) continue;
        if (at + m < n && wordByte(t[at + m])) continue;
        return i;
    }
    return NotFound;
}
