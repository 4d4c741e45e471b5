#include "memory/Similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "platform/Unicode.h"

namespace tlk::memory {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a token "<...>" at text[at] (1 to 64 characters inside, none of them
// '<', '>' or a line break), or 0.
std::size_t TokenAt(std::string_view text, std::size_t at) {
    if (text[at] != '<') return 0;
    const std::size_t limit = std::min(text.size(), at + 66);
    for (std::size_t i = at + 1; i < limit; ++i) {
        const char c = text[i];
        if (c == '>') return i == at + 1 ? 0 : i + 1 - at;
        if (c == '<' || c == '\n' || c == '\r') return 0;
    }
    return 0;
}

// The length of a number at text[at]: digits, with single '.' or ',' between digits.
std::size_t NumberAt(std::string_view text, std::size_t at) {
    if (!IsDigit(text[at])) return 0;
    std::size_t i = at;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            ++i;
        } else if ((text[i] == '.' || text[i] == ',') && i + 1 < text.size() &&
                   IsDigit(text[i + 1])) {
            i += 2;
        } else {
            break;
        }
    }
    return i - at;
}

}  // namespace

void Prepare(std::string_view utf8, Prepared *out) {
    out->symbols.clear();
    out->offsets.clear();
    out->placeables.clear();
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(utf8.data());
    std::size_t i = 0;
    // A number inside a word ("Var12" outside brackets, "x2") is part of the word.
    bool afterLetter = false;
    while (i < utf8.size()) {
        std::size_t length = TokenAt(utf8, i);
        char32_t kind = TokenSymbol;
        if (length == 0 && !afterLetter) {
            length = NumberAt(utf8, i);
            kind = NumberSymbol;
        }
        if (length > 0) {
            out->placeables.push_back(
                {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + length), kind});
            out->symbols.push_back(kind);
            out->offsets.push_back(static_cast<std::uint32_t>(i));
            i += length;
            afterLetter = false;
            continue;
        }
        const std::size_t start = i;
        std::int32_t cp = platform::NextUtf8(bytes, utf8.size(), &i);
        if (cp < 0) cp = 0xFFFD;
        out->symbols.push_back(static_cast<char32_t>(cp));
        out->offsets.push_back(static_cast<std::uint32_t>(start));
        afterLetter =
            (platform::InfoOf(static_cast<char32_t>(cp)).classes & platform::Alpha) != 0 ||
            IsDigit(utf8[start]);
    }
    out->offsets.push_back(static_cast<std::uint32_t>(utf8.size()));
}

std::vector<Placeable> FindPlaceables(std::string_view utf8) {
    Prepared prepared;
    Prepare(utf8, &prepared);
    return std::move(prepared.placeables);
}

// Bit-parallel Levenshtein distance: the pattern a is cut into blocks of 64 rows; each
// character of b advances every block one column, carrying the horizontal difference at
// the block's last row into the next (Hyyrö's formulation of Myers' algorithm).
std::uint32_t EditDistance(std::u32string_view a, std::u32string_view b) {
    if (a.empty()) return static_cast<std::uint32_t>(b.size());
    if (b.empty()) return static_cast<std::uint32_t>(a.size());
    const std::size_t blocks = (a.size() + 63) / 64;

    // The pattern's distinct characters in a small open-addressed table, each with its
    // match masks, one word per block. Characters of b not in it match nothing.
    std::size_t slots = 64;
    while (slots < a.size() * 2) slots *= 2;
    std::vector<char32_t> keys(slots, 0xFFFFFFFFu);
    std::vector<std::uint32_t> entryOf(slots, 0);
    std::vector<std::uint64_t> masks;  // entry * blocks + block
    auto slotOf = [&](char32_t c) {
        std::size_t s = (static_cast<std::size_t>(c) * 0x9E3779B1u) & (slots - 1);
        while (keys[s] != c && keys[s] != 0xFFFFFFFFu) s = (s + 1) & (slots - 1);
        return s;
    };
    for (std::size_t row = 0; row < a.size(); ++row) {
        const std::size_t s = slotOf(a[row]);
        if (keys[s] != a[row]) {
            keys[s] = a[row];
            entryOf[s] = static_cast<std::uint32_t>(masks.size() / blocks);
            masks.resize(masks.size() + blocks, 0);
        }
        masks[entryOf[s] * blocks + row / 64] |= std::uint64_t(1) << (row % 64);
    }

    std::vector<std::uint64_t> pv(blocks, ~std::uint64_t(0)), mv(blocks, 0);
    std::vector<std::int64_t> score(blocks);
    for (std::size_t k = 0; k < blocks; ++k) score[k] = static_cast<std::int64_t>((k + 1) * 64);
    constexpr std::uint64_t High = std::uint64_t(1) << 63;

    for (const char32_t c : b) {
        const std::size_t s = slotOf(c);
        const std::uint64_t *eqs = keys[s] == c ? &masks[entryOf[s] * blocks] : nullptr;
        int hin = 1;  // the top row grows by one per column
        for (std::size_t k = 0; k < blocks; ++k) {
            std::uint64_t eq = eqs ? eqs[k] : 0;
            const std::uint64_t xv = eq | mv[k];
            if (hin < 0) eq |= 1;
            const std::uint64_t xh = (((eq & pv[k]) + pv[k]) ^ pv[k]) | eq;
            std::uint64_t ph = mv[k] | ~(xh | pv[k]);
            std::uint64_t mh = pv[k] & xh;
            int hout = 0;
            if (ph & High) hout = 1;
            if (mh & High) hout = -1;
            ph <<= 1;
            mh <<= 1;
            if (hin < 0)
                mh |= 1;
            else if (hin > 0)
                ph |= 1;
            pv[k] = mh | ~(xv | ph);
            mv[k] = ph & xv;
            score[k] += hout;
            hin = hout;
        }
    }
    // The last block counts rows past the pattern's end; take their vertical steps off.
    const std::size_t used = a.size() - (blocks - 1) * 64;
    std::int64_t distance = score[blocks - 1];
    if (used < 64) {
        const std::uint64_t past = ~std::uint64_t(0) << used;
        distance -= std::popcount(pv[blocks - 1] & past);
        distance += std::popcount(mv[blocks - 1] & past);
    }
    return static_cast<std::uint32_t>(distance);
}

std::uint32_t PlainEditDistance(std::u32string_view a, std::u32string_view b) {
    std::vector<std::uint32_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<std::uint32_t>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::uint32_t diagonal = row[0];
        row[0] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::uint32_t up = row[j];
            row[j] =
                std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

namespace {

// Pairs the placeables of a and b kind by kind in order; calls f(pa, pb) for each pair.
template <typename F>
void PairPlaceables(const Prepared &a, const Prepared &b, F f) {
    for (const char32_t kind : {TokenSymbol, NumberSymbol}) {
        std::size_t j = 0;
        for (const Placeable &pa : a.placeables) {
            if (pa.kind != kind) continue;
            while (j < b.placeables.size() && b.placeables[j].kind != kind) ++j;
            if (j == b.placeables.size()) break;
            f(pa, b.placeables[j]);
            ++j;
        }
    }
}

std::string_view Slice(std::string_view text, const Placeable &p) {
    return text.substr(p.begin, p.end - p.begin);
}

}  // namespace

int Similarity(const Prepared &a, std::string_view aText, const Prepared &b,
               std::string_view bText) {
    if (aText == bText) return 100;
    const std::size_t longer = std::max(a.symbols.size(), b.symbols.size());
    if (longer == 0) return 0;
    const double distance = EditDistance(a.symbols, b.symbols);
    int differing = 0;
    PairPlaceables(a, b, [&](const Placeable &pa, const Placeable &pb) {
        if (Slice(aText, pa) != Slice(bText, pb)) ++differing;
    });
    const double cost = distance + 0.25 * differing;
    const double percent =
        std::floor(100.0 * (static_cast<double>(longer) - cost) / static_cast<double>(longer));
    return std::clamp(static_cast<int>(percent), 0, 99);
}

std::vector<DiffSpan> Differences(const Prepared &original, std::string_view originalText,
                                  const Prepared &source, std::string_view sourceText) {
    // The full table, to walk back one cheapest alignment; matches are short texts.
    const std::u32string &a = original.symbols;
    const std::u32string &b = source.symbols;
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::uint32_t> d((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t & { return d[i * (m + 1) + j]; };
    for (std::size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<std::uint32_t>(i);
    for (std::size_t j = 0; j <= m; ++j) at(0, j) = static_cast<std::uint32_t>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                                 at(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0u : 1u)});

    // Steps from the end back: each marks symbol j-1 of the source, or a gap before j.
    std::vector<DiffSpan> reversed;
    auto add = [&](DiffSpan::Kind kind, std::size_t j) {
        const std::uint32_t begin = source.offsets[kind == DiffSpan::Kind::Missing ? j : j - 1];
        const std::uint32_t end = kind == DiffSpan::Kind::Missing ? begin : source.offsets[j];
        if (!reversed.empty() && reversed.back().kind == kind && reversed.back().begin == end) {
            reversed.back().begin = begin;
            return;
        }
        // A gap right beside a change belongs to it.
        if (!reversed.empty() && kind == DiffSpan::Kind::Missing && reversed.back().begin == begin)
            return;
        reversed.push_back({begin, end, kind});
    };
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0u : 1u)) {
            const bool placeable = a[i - 1] == TokenSymbol || a[i - 1] == NumberSymbol;
            if (a[i - 1] != b[j - 1] ||
                (placeable && originalText.substr(original.offsets[i - 1],
                                                  original.offsets[i] - original.offsets[i - 1]) !=
                                  sourceText.substr(source.offsets[j - 1],
                                                    source.offsets[j] - source.offsets[j - 1])))
                add(DiffSpan::Kind::Changed, j);
            --i;
            --j;
        } else if (j > 0 && at(i, j) == at(i, j - 1) + 1) {
            add(DiffSpan::Kind::Extra, j);
            --j;
        } else {
            add(DiffSpan::Kind::Missing, j);
            --i;
        }
    }
    return {reversed.rbegin(), reversed.rend()};
}

std::string ReplacePlaceables(std::string_view translation, const Prepared &source,
                              std::string_view sourceText, const Prepared &original,
                              std::string_view originalText) {
    std::vector<std::pair<std::string_view, std::string_view>> replace;  // from, to
    PairPlaceables(source, original, [&](const Placeable &ps, const Placeable &po) {
        if (Slice(sourceText, ps) != Slice(originalText, po))
            replace.emplace_back(Slice(sourceText, ps), Slice(originalText, po));
    });
    if (replace.empty()) return std::string(translation);
    std::vector<bool> used(replace.size(), false);
    std::string out;
    std::size_t copied = 0;
    for (const Placeable &p : FindPlaceables(translation)) {
        const std::string_view text = Slice(translation, p);
        // The first unused pair with this text, else the last one used: a token the
        // translation repeats takes the same replacement.
        std::size_t chosen = replace.size();
        for (std::size_t k = 0; k < replace.size(); ++k) {
            if (replace[k].first != text) continue;
            chosen = k;
            if (!used[k]) break;
        }
        if (chosen == replace.size()) continue;
        used[chosen] = true;
        out.append(translation.substr(copied, p.begin - copied));
        out.append(replace[chosen].second);
        copied = p.end;
    }
    out.append(translation.substr(copied));
    return out;
}

}  // namespace tlk::memory
