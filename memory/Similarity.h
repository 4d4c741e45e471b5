#pragma once
// How alike two originals are, as the memory scores its matches: an edit distance over
// characters in which each placeable (a token such as <PlayerName> or <Var12>, or a
// number) counts as one character of its kind.
//
//   similarity = floor(100 * (L - d - 0.25 * p) / L)
//
// L is the longer text's length (placeables counted as one), d the Levenshtein distance
// of the two texts so counted, and p the placeables that pair up (the first of a kind in
// one text with the first of that kind in the other, and so on) but differ in their text.
// A text that is not exactly the other is never 100 %: it gets 99 at most.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tlk::memory {

// Placeables stand in the compared sequence as these private-use characters.
constexpr char32_t TokenSymbol = 0xF0000;   // <...>
constexpr char32_t NumberSymbol = 0xF0001;  // 12, 3.5

struct Placeable {
    std::uint32_t begin, end;  // bytes of the UTF-8 text
    char32_t kind;             // TokenSymbol or NumberSymbol
};

// A text ready for comparing: its characters with placeables folded, where each of
// them came from, and the placeables themselves.
struct Prepared {
    std::u32string symbols;
    std::vector<std::uint32_t> offsets;  // UTF-8 byte of each symbol, and one past the end
    std::vector<Placeable> placeables;
};

// Splits UTF-8 (bytes that are not UTF-8 count as U+FFFD) into symbols and placeables.
void Prepare(std::string_view utf8, Prepared *out);
// The placeables of a UTF-8 text alone.
std::vector<Placeable> FindPlaceables(std::string_view utf8);

// Levenshtein distance, bit-parallel (Myers, with Hyyrö's blocks for long texts).
std::uint32_t EditDistance(std::u32string_view a, std::u32string_view b);
// The same by the plain dynamic programme, for the tests.
std::uint32_t PlainEditDistance(std::u32string_view a, std::u32string_view b);

// The similarity in percent of two prepared texts, with their UTF-8 for the placeables'
// texts and for telling identical texts.
int Similarity(const Prepared &a, std::string_view aText, const Prepared &b,
               std::string_view bText);

// Where a match's source differs from the original it was found for, in bytes of the
// match's source: Changed (characters put in place of others), Extra (characters the
// original has not) or Missing (the original has characters here that the source
// has not; begin == end). A placeable in the place of another with other text is Changed.
struct DiffSpan {
    enum class Kind { Changed, Extra, Missing };
    std::uint32_t begin, end;
    Kind kind;
    bool operator==(const DiffSpan &) const = default;
};
std::vector<DiffSpan> Differences(const Prepared &original, std::string_view originalText,
                                  const Prepared &source, std::string_view sourceText);

// The translation with each placeable that the source has in place of the original's
// (paired as for the similarity) replaced by the original's.
std::string ReplacePlaceables(std::string_view translation, const Prepared &source,
                              std::string_view sourceText, const Prepared &original,
                              std::string_view originalText);

}  // namespace tlk::memory
