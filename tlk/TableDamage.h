#pragma once
// What a table's file does not hold. Loading reads missing bytes as zero (a record past
// the end is an empty entry, a text past the end is zero bytes), which keeps every
// table readable; this says where that happened, so that nobody takes the zeros for
// the table's own.
#include <cstdint>
#include <string>

class TTLK;

namespace tlk {

struct TableDamage {
    std::uint64_t fileSize = 0;
    std::uint32_t count = 0;  // the entries the header claims
    // Entries from firstMissingRecord on have no record in the file (count: none).
    std::uint32_t firstMissingRecord = 0;
    // Entries firstCutText to lastCutText have texts that run past the end (first > last:
    // none).
    std::uint32_t firstCutText = 1, lastCutText = 0;

    bool Any() const { return firstMissingRecord < count || firstCutText <= lastCutText; }
    // "s.tlk ends at byte 400: entries 5–7 have texts past the end, read as zero bytes".
    std::string Describe(const std::string &name) const;
};

// The damage of the table loaded from path (its records, at least); false when the
// file's size cannot be had.
bool InspectTable(TTLK &table, const std::string &path, TableDamage *damage);

}  // namespace tlk
