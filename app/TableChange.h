#pragma once
// What a change did to the table's entries: the window's commands and the undo steps
// report it in this one form, and the window brings its list, entry count and search
// position in step with it.
#include <cstdint>
#include <vector>

#include "tlk/TTLK.h"

struct TTableChange {
    // Entries changed in place, inserted or removed (at their indices before the
    // removal), or a whole other table in place of the one before.
    enum Kind { Changed, Inserted, Removed, Replaced } kind;
    std::vector<TLKRange> rows;  // in ascending order

    // The entries first..last.
    static TTableChange Span(Kind kind, int first, int last) {
        return {kind, {{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)}}};
    }
};
