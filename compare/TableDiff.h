#pragma once
// Where two talk tables differ, entry by entry.
#include <cstdint>
#include <vector>

#include "tlk/TableView.h"

namespace tlk {

// A run of entries where two tables differ: entries [oldFirst, oldFirst + oldCount) of the
// old table stand where entries [newFirst, newFirst + newCount) of the new one do. Outside
// the runs the two tables hold the same entries.
struct Hunk {
    std::uint32_t oldFirst;
    std::uint32_t oldCount;
    std::uint32_t newFirst;
    std::uint32_t newCount;

    std::uint32_t OldEnd() const { return oldFirst + oldCount; }
    std::uint32_t NewEnd() const { return newFirst + newCount; }
    bool operator==(const Hunk &) const = default;
};

// The runs where `to` differs from `from`, in entry order. The entries are lined up as two
// sequences (fewest removals and additions), so that an entry removed or added in the middle
// shows as one removal or addition, not as a change of every entry after it.
std::vector<Hunk> AlignTables(const TableView &from, const TableView &to);

}  // namespace tlk
