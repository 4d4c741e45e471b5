/*
 * Compares two texts as sequences of words, space runs and single other characters, and renders
 * the result as a short marked-up excerpt. DiffWords cuts both texts into units, sets aside the
 * units they share at each end and aligns what is left. All its output goes through Add, so pieces
 * are never empty and neighbours differ in kind. DescribeDiff takes those pieces, brackets the
 * changes and shortens long stretches by counting code points, so a cut never splits a UTF-8
 * sequence.
 */
#include "translation/WordDiff.h"

#include <dtl.hpp>

#include <algorithm>

#include "platform/Unicode.h"

namespace tlk {

namespace {

// Above this many units on both sides together only the common start and end are
// looked for: the alignment's cost grows with the product of length and differences.
constexpr std::size_t MostUnits = 4000;

// Characters of unchanged text kept on each side of a change in a description, and of
// a changed piece.
constexpr std::size_t Context = 24;
constexpr std::size_t MostChanged = 60;

enum class UnitKind { Word, Space, Other };

// A negative value is sorted out before the cast, which would otherwise turn it into a huge code
// point for the lookup.
UnitKind KindOf(std::int32_t cp) {
    if (cp < 0) return UnitKind::Other;
    const char32_t c = static_cast<char32_t>(cp);
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xA0 || c == 0x3000 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x202F)
        return UnitKind::Space;
    if (platform::InfoOf(c).classes & platform::AlphaNumeric) return UnitKind::Word;
    return UnitKind::Other;
}

// The units are views into `text`, which must outlive them, and joined in order they give it back
// exactly. Words and space runs are one unit each, while other characters stand alone: "Go, now"
// becomes "Go", ",", " ", "now".
std::vector<std::string_view> Units(std::string_view text) {
    std::vector<std::string_view> units;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const UnitKind kind = KindOf(platform::NextUtf8(bytes, text.size(), &i));
        if (kind != UnitKind::Other) {
            // `next` probes one character ahead and `i` follows only when the kind matches, so the
            // character that ends a run is left to start the next unit.
            for (std::size_t next = i; next < text.size(); i = next)
                if (KindOf(platform::NextUtf8(bytes, text.size(), &next)) != kind) break;
        }
        units.push_back(text.substr(start, i - start));
    }
    return units;
}

void Add(std::vector<DiffPiece> &pieces, DiffPiece::Kind kind, std::string_view text) {
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().kind == kind)
        pieces.back().text += text;
    else
        pieces.push_back({kind, std::string(text)});
}

// The code points of a UTF-8 text, as byte offsets of their starts and the end.
std::vector<std::size_t> Starts(std::string_view text) {
    // The closing offset makes this one longer than the number of characters, so an empty text
    // gives just {0} and any character range has an end to look up.
    std::vector<std::size_t> starts;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        platform::NextUtf8(bytes, text.size(), &i);
    }
    starts.push_back(text.size());
    return starts;
}

// Keeps the description on one line. Going byte by byte is fine, as the bytes of a multi-byte
// UTF-8 character never equal these ASCII controls.
void Spell(std::string_view text, std::string &out) {
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
}

const char Ellipsis[] = "\xE2\x80\xA6";

}  // namespace

// For "Take the sword." and "Take the old sword." the head is 4 units and the tail 2, leaving
// nothing on the left and "old " on the right: Same "Take the ", Added "old ", Same "sword.".
std::vector<DiffPiece> DiffWords(std::string_view before, std::string_view after) {
    std::vector<std::string_view> a = Units(before);
    std::vector<std::string_view> b = Units(after);
    std::vector<DiffPiece> pieces;
    // The common start and end are the same whatever the alignment finds between them.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail may not reach into the head. From "go" to "go go" the head takes the only unit on
    // the left; without the bound it would be counted again as the tail.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    for (std::size_t k = 0; k < head; ++k) Add(pieces, DiffPiece::Kind::Same, a[k]);
    const std::vector<std::string_view> midA(a.begin() + static_cast<std::ptrdiff_t>(head),
                                             a.end() - static_cast<std::ptrdiff_t>(tail));
    const std::vector<std::string_view> midB(b.begin() + static_cast<std::ptrdiff_t>(head),
                                             b.end() - static_cast<std::ptrdiff_t>(tail));
    // The limit applies to what trimming left, so a long text with a small change is still
    // aligned. With one side empty there is nothing to align.
    if (midA.empty() || midB.empty() || midA.size() + midB.size() > MostUnits) {
        for (std::string_view u : midA) Add(pieces, DiffPiece::Kind::Removed, u);
        for (std::string_view u : midB) Add(pieces, DiffPiece::Kind::Added, u);
    } else {
        dtl::Diff<std::string_view> diff(midA, midB, true);
        diff.compose();
        // Between two unchanged stretches the removed units come first, then the added
        // ones, however the alignment interleaves them.
        std::string removed, added;
        // "red fox" against "blue cat" shares only the space, so this runs there and again at the
        // end: [-red-]{+blue+} [-fox-]{+cat+}. Empty buffers add nothing.
        const auto flush = [&] {
            Add(pieces, DiffPiece::Kind::Removed, removed);
            Add(pieces, DiffPiece::Kind::Added, added);
            removed.clear();
            added.clear();
        };
        for (const auto &[unit, info] : diff.getSes().getSequence()) {
            if (info.type == dtl::SES_DELETE) {
                removed += unit;
            } else if (info.type == dtl::SES_ADD) {
                added += unit;
            } else {
                flush();
                Add(pieces, DiffPiece::Kind::Same, unit);
            }
        }
        // With the common tail trimmed, the last units of the two sides differ, so the sequence
        // ends in a change that is still buffered here.
        flush();
    }
    for (std::size_t k = a.size() - tail; k < a.size(); ++k)
        Add(pieces, DiffPiece::Kind::Same, a[k]);
    return pieces;
}

std::string DescribeDiff(const std::vector<DiffPiece> &pieces) {
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const DiffPiece &piece = pieces[k];
        const std::vector<std::size_t> starts = Starts(piece.text);
        const std::size_t length = starts.size() - 1;
        // Takes character positions, not bytes; `to` may equal `length` but not pass it.
        const auto part = [&](std::size_t from, std::size_t to) {
            return std::string_view(piece.text).substr(starts[from], starts[to] - starts[from]);
        };
        if (piece.kind != DiffPiece::Kind::Same) {
            out += piece.kind == DiffPiece::Kind::Removed ? "[-" : "{+";
            if (length > MostChanged) {
                Spell(part(0, MostChanged), out);
                out += Ellipsis;
            } else {
                Spell(piece.text, out);
            }
            out += piece.kind == DiffPiece::Kind::Removed ? "-]" : "+}";
            continue;
        }
        // Context is cut at a space where one is near, not inside a word.
        const auto head = [&] {
            std::string_view kept = part(0, Context);
            const std::size_t space = kept.rfind(' ');
            // Keeps the space itself. With no space, or only a leading one, the cut stays at 24
            // characters, even inside a word.
            if (space != std::string_view::npos && space > 0) kept = kept.substr(0, space + 1);
            Spell(kept, out);
        };
        const auto tail = [&] {
            std::string_view kept = part(length - Context, length);
            const std::size_t space = kept.find(' ');
            // A space that ends the excerpt is not used, as nothing would remain after it.
            if (space != std::string_view::npos && space + 1 < kept.size())
                kept = kept.substr(space + 1);
            Spell(kept, out);
        };
        // An unchanged piece at the start shows only its end and one at the end only its
        // beginning, the sides that touch a change. A middle piece shows both, and is shortened
        // only above 48 characters, where the two excerpts cannot overlap.
        const bool first = k == 0, last = k + 1 == pieces.size();
        if (first && last) {
            // Nothing changed: the text, cut as an excerpt.
            Spell(part(0, std::min(length, MostChanged)), out);
            if (length > MostChanged) out += Ellipsis;
        } else if (first && length > Context) {
            out += Ellipsis;
            tail();
        } else if (last && length > Context) {
            head();
            out += Ellipsis;
        } else if (!first && !last && length > 2 * Context) {
            head();
            out += Ellipsis;
            tail();
        } else {
            Spell(piece.text, out);
        }
    }
    return out;
}

}  // namespace tlk
