#pragma once
// Three-way merge of talk tables, entry by entry, and appending entries to a table.
// An entry's index is what the game and the mods refer to it by: neither ever moves an
// entry to another index that the side it came from did not give it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tlk/TableView.h"
#include "tlk/TableWriter.h"

namespace tlk {

enum class Side { Ours, Theirs };

enum class ConflictKind {
    BothChanged,     // both sides changed the entry, each differently
    BothAppended,    // both sides appended an entry at this new index, different ones
    ChangedDeleted,  // one side deleted the entry, the other changed it
    Moved,           // one side changed or appended entries that the other side's deletion or
                     // insertion before them would move to another index
    Overlapping,     // both sides changed the same run of entries, one of them inserting or
                     // deleting entries inside it
};

struct Conflict {
    ConflictKind kind;
    // Where the entries concerned begin in each table, and how many there are in each.
    std::uint32_t base, ours, theirs;
    std::uint32_t baseCount, oursCount, theirsCount;
    // Moved: the side whose entries would move, and the entry of BASE before which the
    // other side deleted or inserted entries.
    Side changer = Side::Ours;
    std::uint32_t shiftAt = 0;
};

struct MergeResult {
    // Without a preferred side the merge is complete only when there are no conflicts; with
    // one, each conflict was settled for that side and is listed all the same.
    std::vector<Conflict> conflicts;
    TableWriter table;
};

// Merges what OURS and THEIRS each changed since BASE: a change made on one side is taken,
// the same change made on both sides is taken once, and anything else is a conflict.
MergeResult MergeTables(const TableView &base, const TableView &ours, const TableView &theirs,
                        std::optional<Side> prefer);

// An entry to append: its text (every byte), Misc name and Unk2.
struct NewEntry {
    const char *text;
    std::uint32_t size;
    const char *name;
    std::uint32_t nameLength;
    std::int32_t unk2;
};

struct Appended {
    std::uint32_t index;  // the entry's index in the new table
    bool reused;          // it was already in BASE
};

// Appends `additions` to BASE in order. With `reuse`, an addition whose text, Misc name and
// Unk2 an entry of BASE already has gets that entry's index (the first such) instead.
// BASE's entries are kept exactly; the new ones get their fields as an edit gives them.
std::vector<Appended> AppendEntries(const TableView &base, const std::vector<NewEntry> &additions,
                                    bool reuse, TableWriter *out);

// The additions as the entries of a table, in order.
std::vector<NewEntry> EntriesOf(const TableView &table);

}  // namespace tlk
