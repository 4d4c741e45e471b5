#include "tlk/EntryFilter.h"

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
    : matcher_(pattern, MatchOptionsOf(options), page), options_(options) {}

bool EntryFilter::Accepts(const TTLK &table, std::uint32_t entry, SearchError *error) const {
    const std::string_view text = table.TextView(entry);
    if (options_.emptyTextsOnly && !text.empty()) return false;
    if (options_.reference != nullptr &&
        options_.reference->StateOf(table, entry) != options_.referenceState)
        return false;
    if (matcher_.IsEmpty()) return true;
    return matcher_.Find(text, 0, false, error) ||
           matcher_.Find(table.MiscView(entry), 0, false, error);
}

ScanStatus EntryFilter::Scan(const TTLK &table, std::uint32_t first, std::uint32_t end,
                             const std::atomic<bool> *cancel, std::vector<std::uint32_t> *out,
                             SearchError *error) const {
    SearchError failure;
    if (!IsValid()) {
        failure = Error();
    } else if (!table.IsDataLoaded()) {
        failure = {SearchError::Kind::Matching, "the texts are not loaded", 0};
    } else {
        if (end > table.LoadedCount()) end = table.LoadedCount();
        for (std::uint32_t entry = first; entry < end; ++entry) {
            if ((entry - first) % CancelStride == 0 && cancel != nullptr &&
                cancel->load(std::memory_order_relaxed))
                return ScanStatus::Cancelled;
            if (Accepts(table, entry, &failure)) out->push_back(entry);
            if (failure) break;
        }
        if (!failure) return ScanStatus::Done;
    }
    if (error) *error = failure;
    return ScanStatus::Failed;
}

}  // namespace tlk
