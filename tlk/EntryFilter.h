#pragma once
// The live filter: which entries of a table match what the user typed, for a list that
// shows only those. Run in slices of the table between the window's events: it only
// reads the table and works on any range of entries.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tlk/ReferenceCompare.h"
#include "tlk/TextMatcher.h"

class TTLK;

namespace tlk {

struct FilterOptions {
    bool caseSensitive = false;
    bool regex = false;
    bool emptyTextsOnly = false;
    // Only entries in this state against the reference; the compare must outlive the
    // filter.
    const ReferenceCompare *reference = nullptr;
    ReferenceState referenceState = ReferenceState::Same;
    // Only the entries this says yes to (such as those with findings); called for
    // each entry the other criteria pass.
    std::function<bool(std::uint32_t entry)> picked;
};

enum class ScanStatus { Done, Cancelled, Failed };

class EntryFilter {
public:
    // An entry passes when every criterion holds: the pattern occurs in its text or in
    // its Misc name (an empty pattern: always), its text is empty (emptyTextsOnly), and
    // it is in the reference state asked for. An invalid regular expression leaves the
    // filter invalid, with the error and its offset.
    EntryFilter(std::string_view pattern, const FilterOptions &options,
                const platform::CodePage &page);

    bool IsValid() const { return matcher_.IsValid(); }
    const SearchError &Error() const { return matcher_.Error(); }

    bool Accepts(const TTLK &table, std::uint32_t entry, SearchError *error = nullptr) const;

    // Appends the passing entries of [first, end) to *out in increasing order; `end` is
    // clamped to the table's count. The table's texts must be loaded and must not change
    // during the call. Cancelled as soon as *cancel turns true (then *out holds the
    // entries found so far); Failed with *error when the filter is invalid, the texts
    // are not loaded, or a regular expression gives up.
    ScanStatus Scan(const TTLK &table, std::uint32_t first, std::uint32_t end,
                    const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                    SearchError *error = nullptr) const;

    // The same over the given entries alone (ascending, below the table's count), such
    // as the result of a filter this one narrows.
    ScanStatus Scan(const TTLK &table, std::span<const std::uint32_t> entries,
                    const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                    SearchError *error = nullptr) const;

    // True when every entry this filter passes also passes `previous`, so that scanning
    // the previous result of the same unchanged table is enough: both are plain (no
    // regular expression) with the same options and code page, and this pattern holds
    // the previous one (case folded when case is ignored), as when one more character
    // is typed.
    bool Narrows(const EntryFilter &previous) const;

private:
    template <typename EntryAt>
    ScanStatus ScanEach(const TTLK &table, std::uint32_t count, EntryAt entryAt,
                        const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                        SearchError *error) const;

    TextMatcher matcher_;
    FilterOptions options_;
    std::string pageName_;
    std::string key_;  // the pattern, case folded when case is ignored
};

}  // namespace tlk
