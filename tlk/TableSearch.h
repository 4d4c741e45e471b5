#pragma once
// Find and replace over a whole talk table, in the entries' texts or in their Misc names.
// Nothing here changes the table: replacements come back as new bytes per entry, for
// the caller to apply (as one step that can be undone).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tlk/TextMatcher.h"

class TTLK;

namespace tlk {

enum class Field { Text, Misc };

// The longest Misc name a record holds.
constexpr std::size_t MiscCapacity = 22;

struct EntryHit {
    std::uint32_t entry = 0;
    Hit hit;
    bool operator==(const EntryHit &) const = default;
};

// The first hit in `field` that starts at or after byte `from` of entry `entry`, then
// in the following entries towards the end of the table; it does not wrap around.
// The texts are loaded first when needed (a load error is thrown as the table throws
// it). Nothing when there is no hit, when the matcher is invalid, or when matching
// gives up (then *error says why).
std::optional<EntryHit> FindFrom(TTLK &table, const TextMatcher &matcher, Field field,
                                 std::uint32_t entry, std::size_t from,
                                 SearchError *error = nullptr);

// The hit after `previous` (Find Next): from its end, where an empty hit is not
// found a second time.
std::optional<EntryHit> FindAfter(TTLK &table, const TextMatcher &matcher, Field field,
                                  const EntryHit &previous, SearchError *error = nullptr);

// The new bytes of `field` of entry hit.entry with that one hit replaced. False with
// *error when the replacement is malformed, the entry no longer holds the hit, or a
// Misc name would grow past 22 bytes.
bool ReplaceOne(TTLK &table, const TextMatcher &matcher, Field field, const EntryHit &hit,
                std::string_view replacement, std::string *out, SearchError *error);

struct EntryChange {
    std::uint32_t entry = 0;
    std::string bytes;  // the whole new text or name
};

struct ReplaceAllResult {
    std::vector<EntryChange> changes;  // in entry order; only entries whose bytes change
    std::size_t replacements = 0;      // hits replaced in those entries
    // Misc names that would grow past 22 bytes: left out of the changes, not cut.
    std::vector<std::uint32_t> tooLong;
    // A malformed replacement or a pattern that gave up: then there are no changes.
    SearchError error;
};

// Every hit in `field` of every entry replaced.
ReplaceAllResult ReplaceAll(TTLK &table, const TextMatcher &matcher, Field field,
                            std::string_view replacement);

}  // namespace tlk
