/*
 * Runs a TextMatcher over one field of a table's entries, in entry order. FindFrom and FindAfter
 * share Search, which walks on from a given entry and byte, while ReplaceOne and ReplaceAll have
 * the matcher build the new bytes and then hold Misc names to MiscCapacity. The table's data is
 * loaded before an entry is read, and an invalid matcher ends Search and ReplaceAll before that
 * load.
 */
#include "tlk/TableSearch.h"

#include "tlk/TTLK.h"

namespace tlk {

namespace {

std::string_view FieldOf(const TTLK &table, Field field, std::uint32_t entry) {
    return field == Field::Text ? table.TextView(entry) : table.MiscView(entry);
}

SearchError NameTooLong(std::size_t length) {
    return {SearchError::Kind::NameTooLong,
            "the name would be " + std::to_string(length) + " characters long; at most " +
                std::to_string(MiscCapacity) + " fit",
            0};
}

std::optional<EntryHit> Search(TTLK &table, const TextMatcher &matcher, Field field,
                               std::uint32_t entry, std::size_t from, bool notEmptyAtFrom,
                               SearchError *error) {
    if (!matcher.IsValid()) {
        if (error) *error = matcher.Error();
        return std::nullopt;
    }
    table.LoadData();
    const std::uint32_t count = table.LoadedCount();
    // The start byte and the ban on an empty hit there belong to the first entry alone; later
    // entries are searched from byte 0.
    for (; entry < count; ++entry, from = 0, notEmptyAtFrom = false) {
        SearchError failure;
        const std::optional<Hit> hit =
            matcher.Find(FieldOf(table, field, entry), from, notEmptyAtFrom, &failure);
        if (hit) return EntryHit{entry, *hit};
        if (failure) {
            if (error) *error = failure;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<EntryHit> FindFrom(TTLK &table, const TextMatcher &matcher, Field field,
                                 std::uint32_t entry, std::size_t from, SearchError *error) {
    return Search(table, matcher, field, entry, from, false, error);
}

std::optional<EntryHit> FindAfter(TTLK &table, const TextMatcher &matcher, Field field,
                                  const EntryHit &previous, SearchError *error) {
    // After a 3-byte hit at 5 the search goes on at 8; after an empty hit at 5 it stays at 5 and
    // refuses an empty hit there.
    return Search(table, matcher, field, previous.entry, previous.hit.End(),
                  previous.hit.length == 0, error);
}

bool ReplaceOne(TTLK &table, const TextMatcher &matcher, Field field, const EntryHit &hit,
                std::string_view replacement, std::string *out, SearchError *error) {
    table.LoadData();
    // An entry number past the end is matched against empty bytes instead of being read from the
    // table.
    const std::string_view bytes =
        hit.entry < table.LoadedCount() ? FieldOf(table, field, hit.entry) : std::string_view();
    if (!matcher.ReplaceHit(bytes, hit.hit, replacement, out, error)) return false;
    if (field == Field::Misc && out->size() > MiscCapacity) {
        *error = NameTooLong(out->size());
        out->clear();
        return false;
    }
    return true;
}

ReplaceAllResult ReplaceAll(TTLK &table, const TextMatcher &matcher, Field field,
                            std::string_view replacement) {
    ReplaceAllResult result;
    if (!matcher.IsValid()) {
        result.error = matcher.Error();
        return result;
    }
    table.LoadData();
    const std::uint32_t count = table.LoadedCount();
    std::string replaced;
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        const std::string_view bytes = FieldOf(table, field, entry);
        // Most entries have no hit: find first, and build new bytes only where one is.
        SearchError failure;
        std::size_t n = 0;
        if (!matcher.Find(bytes, 0, false, &failure)) {
            if (!failure) continue;
        } else if (matcher.ReplaceEvery(bytes, replacement, &replaced, &n, &failure)) {
            // Replacing a hit by the same bytes is no change, so such an entry adds nothing to the
            // count either.
            if (replaced == bytes) continue;
            if (field == Field::Misc && replaced.size() > MiscCapacity) {
                result.tooLong.push_back(entry);
                continue;
            }
            // The buffer is moved from here and used again; ReplaceEvery clears it before filling
            // it.
            result.changes.push_back({entry, std::move(replaced)});
            result.replacements += n;
            continue;
        }
        // A failure of Find and one of ReplaceEvery both arrive here. What earlier entries
        // gathered is dropped, so the caller cannot apply half a replacement.
        result.error = failure;
        result.changes.clear();
        result.tooLong.clear();
        result.replacements = 0;
        return result;
    }
    return result;
}

}  // namespace tlk
