#include "tlk/LiteralScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tlk {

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

}  // namespace

// The candidate scan looks for the bytes that fold to the pattern's first byte (and,
// for longer patterns, its second byte right after them), then checks the rest byte by
// byte; the result is the same first position the plain scan of every start gives.
LiteralScan::LiteralScan(std::string_view pattern, const std::uint8_t *fold)
    : pattern_(pattern), exact_(fold == nullptr) {
    if (exact_ || pattern_.empty()) return;
    std::memcpy(fold_.data(), fold, fold_.size());
    candidates_ = FoldedTo(Pattern()[0], candidate_);
    if (pattern_.size() >= 2) secondCandidates_ = FoldedTo(Pattern()[1], secondCandidate_);
}

std::size_t LiteralScan::Find(std::string_view text, std::size_t from) const {
    const std::size_t n = text.size(), m = pattern_.size();
    if (from > n || n - from < m) return NoHit;
    if (m == 0) return from;
    const Byte *t = reinterpret_cast<const Byte *>(text.data());
    const Byte *last = t + (n - m);  // the last start position
    const Byte *hit = exact_ ? FindExact(t + from, last) : FindFolded(t + from, last);
    return hit ? static_cast<std::size_t>(hit - t) : NoHit;
}

// How many bytes fold to the same byte as b; the first two of them go to out.
int LiteralScan::FoldedTo(Byte b, Byte out[2]) const {
    const Byte folded = fold_[b];
    int n = 0;
    for (int x = 0; x < 256; ++x) {
        if (fold_[x] != folded) continue;
        if (n < 2) out[n] = static_cast<Byte>(x);
        ++n;
    }
    if (n == 1) out[1] = out[0];
    return n;
}

const LiteralScan::Byte *LiteralScan::FindExact(const Byte *t, const Byte *last) const {
    const Byte *p = Pattern();
    const std::size_t m = pattern_.size();
    if (m >= 2)
        return FindPair(t, last, p[0], p[0], p[1], p[1],
                        [p, m](const Byte *s) { return std::memcmp(s + 2, p + 2, m - 2) == 0; });
    const void *hit = std::memchr(t, p[0], static_cast<std::size_t>(last - t) + 1);
    return static_cast<const Byte *>(hit);
}

bool LiteralScan::RestMatchesFolded(const Byte *s) const {
    const Byte *p = Pattern();
    for (std::size_t k = 1; k < pattern_.size(); ++k)
        if (fold_[s[k]] != fold_[p[k]]) return false;
    return true;
}

const LiteralScan::Byte *LiteralScan::FindFolded(const Byte *t, const Byte *last) const {
    if (candidates_ > 2) {  // a code page folding three bytes together: plain scan
        const Byte first = fold_[Pattern()[0]];
        for (const Byte *s = t; s <= last; ++s)
            if (fold_[*s] == first && RestMatchesFolded(s)) return s;
        return nullptr;
    }
    auto rest = [this](const Byte *s) { return RestMatchesFolded(s); };
    if (pattern_.size() >= 2 && secondCandidates_ <= 2)
        return FindPair(t, last, candidate_[0], candidate_[1], secondCandidate_[0],
                        secondCandidate_[1], rest);
    for (const Byte *s = t; s <= last; ++s) {
        s = FindEither(s, last + 1, candidate_[0], candidate_[1]);
        if (s == nullptr || rest(s)) return s;
    }
    return nullptr;
}

}  // namespace tlk
