#pragma once
// What a change did to the table's entries, as the document announces it to the views
// that follow it.
#include <cstdint>
#include <vector>

#include "tlk/TTLK.h"

struct TTableChange {
    // Entries changed in place, inserted or removed (at their indices before the
    // removal), or a whole other table in place of the one before (opened, closed,
    // imported).
    enum Kind { Changed, Inserted, Removed, Replaced } kind;
    std::vector<TLKRange> rows;  // in ascending order
    // Undo or redo of a step made earlier, rather than the change made just now: the
    // views show where it happened.
    bool replayed = false;
    // Made by an undo (rather than the step's first run or a redo).
    bool undo = false;
    // Replaced by an undo step (an import): the step's own number, which tells it from
    // a table opened or closed (0).
    std::uint64_t tableId = 0;

    // The entries first..last.
    static TTableChange Span(Kind kind, int first, int last) {
        return {kind, {{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)}}};
    }
};
