// Searching the entries' texts.
#include <cstring>

#include "platform/CodePage.h"
#include "tlk/TTLK.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Byte = std::uint8_t;

// The first byte in [p, end) equal to a or b, or null.
const Byte *FindEither(const Byte *p, const Byte *end, Byte a, Byte b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b) return p;
    return nullptr;
}

// The first start s in [t, last] at which t[s] is a or b, t[s + 1] is c or d, and
// check(s) holds; null when there is none. The starts are tried in increasing order.
// Reads t[0] to t[last - t + 1] only, so the pattern must be at least 2 bytes long.
template <typename Check>
const Byte *FindPair(const Byte *t, const Byte *last, Byte a, Byte b, Byte c, Byte d, Check check) {
    const Byte *s = t;
#if defined(__SSE2__)
    if (last - t >= 15) {
        const __m128i va = _mm_set1_epi8(static_cast<char>(a));
        const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
        const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
        const __m128i vd = _mm_set1_epi8(static_cast<char>(d));
        // Bit k: the start p + k has both bytes right.
        auto candidates = [&](const Byte *p) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
            const __m128i first = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb));
            const __m128i second = _mm_or_si128(_mm_cmpeq_epi8(y, vc), _mm_cmpeq_epi8(y, vd));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first, second)));
        };
        auto firstChecked = [&](const Byte *p, unsigned mask) -> const Byte * {
            for (; mask != 0; mask &= mask - 1) {
                const Byte *start = p + __builtin_ctz(mask);
                if (check(start)) return start;
            }
            return nullptr;
        };
        for (; last - s >= 15; s += 16)
            if (const Byte *hit = firstChecked(s, candidates(s))) return hit;
        if (s > last) return nullptr;
        // Fewer than 16 starts are left: one window that ends at the last start,
        // without the starts already tried.
        const Byte *p = last - 15;
        const unsigned tried = static_cast<unsigned>(s - p);
        return firstChecked(p, candidates(p) & (0xFFFFu << tried));
    }
#endif
    for (; s <= last; ++s)
        if ((*s == a || *s == b) && (s[1] == c || s[1] == d) && check(s)) return s;
    return nullptr;
}

// A pattern prepared once for many texts. The candidate scan looks for the bytes
// that fold to the pattern's first byte (and, for longer patterns, its second byte
// right after them), then checks the rest byte by byte; the result is the same
// first position the plain scan of every start gives.
class Matcher {
public:
    Matcher(const char *pattern, std::uint32_t m, bool caseSensitive)
        : pattern_(reinterpret_cast<const Byte *>(pattern)), m_(m), exact_(caseSensitive) {
        if (m_ == 0 || exact_) return;
        candidates_ = FoldedTo(pattern_[0], candidate_);
        if (m_ >= 2) secondCandidates_ = FoldedTo(pattern_[1], secondCandidate_);
    }

    std::int32_t Find(const char *text, std::uint32_t n) const {
        if (n < m_) return -1;
        if (m_ == 0) return n == 0 ? 0 : -1;
        if (n == m_) {
            // Equal lengths: the whole-string comparison, which stops at a zero byte.
            const int diff = exact_ ? platform::CompareText(text, Pattern())
                                    : platform::CompareTextNoCase(text, Pattern());
            return diff == 0 ? 0 : -1;
        }
        const Byte *t = reinterpret_cast<const Byte *>(text);
        const Byte *last = t + (n - m_);  // the last start position
        return exact_ ? FindExact(t, last) : FindNoCase(t, last);
    }

private:
    const char *Pattern() const { return reinterpret_cast<const char *>(pattern_); }

    // How many bytes fold to the same byte as b; the first two of them go to out.
    static int FoldedTo(Byte b, Byte out[2]) {
        const Byte folded = LowerCaseTable[b];
        int n = 0;
        for (int x = 0; x < 256; ++x) {
            if (LowerCaseTable[x] != folded) continue;
            if (n < 2) out[n] = static_cast<Byte>(x);
            ++n;
        }
        if (n == 1) out[1] = out[0];
        return n;
    }

    std::int32_t FindExact(const Byte *t, const Byte *last) const {
        if (m_ >= 2) {
            const Byte *hit = FindPair(
                t, last, pattern_[0], pattern_[0], pattern_[1], pattern_[1],
                [this](const Byte *s) { return std::memcmp(s + 2, pattern_ + 2, m_ - 2) == 0; });
            return hit ? static_cast<std::int32_t>(hit - t) : -1;
        }
        const Byte *s = t;
        while (s <= last) {
            s = static_cast<const Byte *>(std::memchr(s, pattern_[0], last - s + 1));
            if (s == nullptr) return -1;
            if (std::memcmp(s + 1, pattern_ + 1, m_ - 1) == 0)
                return static_cast<std::int32_t>(s - t);
            ++s;
        }
        return -1;
    }

    bool RestMatchesNoCase(const Byte *s) const {
        for (std::uint32_t k = 1; k < m_; ++k)
            if (LowerCaseTable[s[k]] != LowerCaseTable[pattern_[k]]) return false;
        return true;
    }

    std::int32_t FindNoCase(const Byte *t, const Byte *last) const {
        if (candidates_ > 2) {  // a code page folding three bytes together: plain scan
            const Byte first = LowerCaseTable[pattern_[0]];
            for (const Byte *s = t; s <= last; ++s)
                if (LowerCaseTable[*s] == first && RestMatchesNoCase(s))
                    return static_cast<std::int32_t>(s - t);
            return -1;
        }
        if (m_ >= 2 && secondCandidates_ <= 2) {
            auto rest = [this](const Byte *s) { return RestMatchesNoCase(s); };
            const Byte *hit = FindPair(t, last, candidate_[0], candidate_[1], secondCandidate_[0],
                                       secondCandidate_[1], rest);
            return hit ? static_cast<std::int32_t>(hit - t) : -1;
        }
        const Byte a = candidate_[0];
        const Byte b = candidate_[1];
        const Byte *s = t;
        while (s <= last) {
            s = FindEither(s, last + 1, a, b);
            if (s == nullptr) return -1;
            if (RestMatchesNoCase(s)) return static_cast<std::int32_t>(s - t);
            ++s;
        }
        return -1;
    }

    const Byte *pattern_;
    std::uint32_t m_;
    bool exact_;
    int candidates_ = 0;
    Byte candidate_[2] = {0, 0};
    int secondCandidates_ = 0;
    Byte secondCandidate_[2] = {0, 0};
};

}  // namespace

std::int32_t FindSubstring(const char *text, std::uint32_t n, const char *pattern,
                           std::uint32_t m) {
    return Matcher(pattern, m, true).Find(text, n);
}

std::int32_t FindSubstringNoCase(const char *text, std::uint32_t n, const char *pattern,
                                 std::uint32_t m) {
    return Matcher(pattern, m, false).Find(text, n);
}

std::uint32_t TTLK::FindText(const char *text, std::uint8_t flags) {
    return FindText(0, text, flags);
}

std::uint32_t TTLK::FindText(std::uint32_t start, const char *text, std::uint8_t flags) {
    if (!DataLoaded) LoadData();
    const std::uint32_t count = Header.EntryCount;
    if (start >= count) start = 0;
    if (text == nullptr) text = "";
    const std::uint32_t m = static_cast<std::uint32_t>(std::strlen(text));
    const Matcher matcher(text, m, (flags & FindCaseSensitive) != 0);
    const bool wholeWords = (flags & FindWholeWords) != 0;

    for (std::uint32_t i = start; i < count; ++i) {
        const std::uint32_t n = Entries[i].Size;
        // An entry without a buffer has Size 0; the matcher never reads its text then.
        const std::int32_t p = matcher.Find(Texts[i], n);
        if (p < 0) continue;
        if (!wholeWords) return i;
        const auto *t = reinterpret_cast<const Byte *>(Texts[i]);
        const std::uint32_t at = static_cast<std::uint32_t>(p);
        if (at > 0 && platform::IsCharAlphaNumeric(t[at - 1])) continue;
        if (at + m < n && platform::IsCharAlphaNumeric(t[at + m])) continue;
        return i;
    }
    return NotFound;
}
