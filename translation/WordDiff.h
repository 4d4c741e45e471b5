#pragma once
// What changed between two versions of a text, word by word: the original-changed
// finding shows a translator what a new version of the original changed.
#include <string>
#include <string_view>
#include <vector>

namespace tlk {

struct DiffPiece {
    enum class Kind { Same, Removed, Added };
    Kind kind = Kind::Same;
    std::string text;  // UTF-8
    bool operator==(const DiffPiece &) const = default;
};

// The pieces that turn `before` into `after` (both UTF-8), in order: a removed piece
// comes before the piece added in its place. Words (runs of letters and digits), runs
// of whitespace and single other characters are the units compared; neighbours of one
// kind are joined. Long texts that differ much are compared by their common start and
// end only.
std::vector<DiffPiece> DiffWords(std::string_view before, std::string_view after);

// The pieces on one line: removed text as [-...-], added as {+...+}, line breaks and tabs
// spelled out (\n), unchanged stretches cut to a few words around the changes.
std::string DescribeDiff(const std::vector<DiffPiece> &pieces);

}  // namespace tlk
