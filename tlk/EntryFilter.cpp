/*
 * Picks the entries of a table that meet a set of criteria and appends their numbers to the
 * caller's list. Both Scan overloads reduce their input to a count and a function from position to
 * entry; ScanEach walks these positions, checks for cancelling and asks Accepts about the entries.
 * Narrows compares two filters, so that a caller can search an earlier result again instead of the
 * whole table.
 */
#include "tlk/EntryFilter.h"

#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace {

MatchOptions MatchOptionsOf(const FilterOptions &options) {
    MatchOptions match;
    match.caseSensitive = options.caseSensitive;
    match.regex = options.regex;
    return match;
}

// How many entries go by between two looks at the cancel flag: a few microseconds.
constexpr std::uint32_t CancelStride = 1024;

}  // namespace

EntryFilter::EntryFilter(std::string_view pattern, const FilterOptions &options,
                         const platform::CodePage &page)
    : matcher_(pattern, MatchOptionsOf(options), page),
      options_(options),
      pageName_(page.Name()),
      key_(pattern) {
    // Folded byte by byte through the page, so that Narrows sees "Ab" and then "aBc" as "ab" and
    // "abc".
    if (options.caseSensitive) return;
    for (char &c : key_) c = static_cast<char>(page.Lower(static_cast<std::uint8_t>(c)));
}

bool EntryFilter::Accepts(const TTLK &table, std::uint32_t entry, SearchError *error) const {
    const std::string_view text = table.TextView(entry);
    if (options_.emptyTextsOnly && !text.empty()) return false;
    if (options_.reference != nullptr &&
        options_.reference->StateOf(table, entry) != options_.referenceState)
        return false;
    // The Misc name is searched only when the text has no match. With emptyTextsOnly the text is
    // empty here, so a plain pattern can be found in the Misc name alone.
    if (!matcher_.IsEmpty() && !matcher_.Find(text, 0, false, error) &&
        !matcher_.Find(table.MiscView(entry), 0, false, error))
        return false;
    return !options_.picked || options_.picked(entry);
}

template <typename EntryAt>
ScanStatus EntryFilter::ScanEach(const TTLK &table, std::uint32_t count, EntryAt entryAt,
                                 const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                                 SearchError *error) const {
    // A local error lets the loop notice a failure even when the caller passed no place for one.
    SearchError failure;
    if (!IsValid()) {
        failure = Error();
    } else if (!table.IsDataLoaded()) {
        failure = {SearchError::Kind::Matching, "the texts are not loaded", 0};
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            // Position 0 is checked too, so a flag set beforehand stops the scan before its first
            // entry; the next looks come at 1024 and 2048.
            if (k % CancelStride == 0 && cancel != nullptr &&
                cancel->load(std::memory_order_relaxed))
                return ScanStatus::Cancelled;
            const std::uint32_t entry = entryAt(k);
            if (entry >= table.LoadedCount()) continue;
            if (Accepts(table, entry, &failure)) out->push_back(entry);
            if (failure) break;
        }
        if (!failure) return ScanStatus::Done;
    }
    if (error) *error = failure;
    return ScanStatus::Failed;
}

ScanStatus EntryFilter::Scan(const TTLK &table, std::uint32_t first, std::uint32_t end,
                             const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                             SearchError *error) const {
    if (end > table.LoadedCount()) end = table.LoadedCount();
    // Unsigned subtraction would wrap for a reversed range: first 10 and end 8 give 0 entries.
    const std::uint32_t count = first < end ? end - first : 0;
    return ScanEach(
        table, count, [first](std::uint32_t k) { return first + k; }, cancel, out, error);
}

ScanStatus EntryFilter::Scan(const TTLK &table, std::span<const std::uint32_t> entries,
                             const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                             SearchError *error) const {
    return ScanEach(
        table, static_cast<std::uint32_t>(entries.size()),
        [entries](std::uint32_t k) { return entries[k]; }, cancel, out, error);
}

bool EntryFilter::Narrows(const EntryFilter &previous) const {
    const FilterOptions &a = options_, &b = previous.options_;
    // A text that holds "drag" also holds "dra", so the longer key passes no new entries. Two
    // picked functions can't be compared, so having either one rules narrowing out.
    return IsValid() && previous.IsValid() && !a.regex && !b.regex && !a.picked && !b.picked &&
           a.caseSensitive == b.caseSensitive && a.emptyTextsOnly == b.emptyTextsOnly &&
           a.reference == b.reference &&
           (a.reference == nullptr || a.referenceState == b.referenceState) &&
           pageName_ == previous.pageName_ && key_.find(previous.key_) != std::string::npos;
}

}  // namespace tlk
