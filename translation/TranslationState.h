#pragma once
// What a translator records per entry beside the table: that the entry needs review,
// and the reference's text its translation was confirmed from, so that a new version of
// the original brings back exactly the entries whose original changed.
//
// The file (TABLE.tlk.state.jsonl) is UTF-8 text, one JSON object a line for each entry
// that has state, sorted by index, so that git merges the files of two translators line
// by line:
//   {"index":12,"review":true,"original":"Take the sword.\nGo."}
// Fields this program does not know are kept as they were read and written back after
// the known ones. The original is kept as characters, not bytes: the file reads the same
// whatever page the reference is read in, and every byte of a page has a character
// (CodePage's raw-byte spelling), so a recorded text converts back exactly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CodePage.h"

namespace tlk {

struct EntryState {
    std::uint32_t index = 0;
    bool review = false;       // marked "needs review"
    bool hasOriginal = false;  // a translation was confirmed from `original`
    std::string original;      // UTF-8: the reference's text when it was confirmed
    // Fields this program does not know, as read: "key":value pairs joined by commas.
    std::string extra;

    // No state at all: such an entry has no line in the file.
    bool Empty() const { return !review && !hasOriginal && extra.empty(); }
    // The entry with no state: what clears it when assigned.
    static EntryState Cleared(std::uint32_t entry) {
        EntryState state;
        state.index = entry;
        return state;
    }
    bool operator==(const EntryState &) const = default;
};

// Why a state file could not be read, with where: "FILE:LINE:COLUMN: what". The column
// counts characters from 1. A file that could not be read at all has line 0 and its
// what names the file ("cannot read FILE: ...").
struct StateFileError {
    std::string file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string what;

    std::string Describe() const;
};

class TranslationState {
public:
    // The file beside a table: its path with ".state.jsonl" added.
    static std::string PathFor(const std::string &tablePath);

    // Reads the bytes of a state file (`file` names it in errors). Lines may come in any
    // order and end in LF or CR LF; blank lines are skipped. False with *error set when
    // a line cannot be read or an entry stands twice; the state is then unchanged.
    bool Read(std::string_view bytes, const std::string &file, StateFileError *error);
    // Reads a file; one that does not exist is an empty state. A file that cannot be read
    // is an error at line 0.
    bool Load(const std::string &path, StateFileError *error);

    // The file's bytes: every entry with state, by index.
    std::string ToBytes() const;
    void AppendTo(std::string *out) const;
    // The same in pieces of about 64 KiB handed to `sink`; false as soon as it is.
    bool WriteTo(const std::function<bool(std::string_view)> &sink) const;
    // Writes the file through a temporary file beside it; with no state where there is
    // no file, writes none. False with the reason in *error.
    bool Save(const std::string &path, std::string *error) const;

    // The entries with state, by index (a range of EntryState).
    // The states in index order. (A view of the map's values of our own: clang's
    // ranges do not take the standard library's here.)
    class StateRange {
    public:
        using Map = std::map<std::uint32_t, EntryState>;
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = EntryState;
            using difference_type = std::ptrdiff_t;
            using pointer = const EntryState *;
            using reference = const EntryState &;
            iterator() = default;
            explicit iterator(Map::const_iterator at) : at_(at) {}
            reference operator*() const { return at_->second; }
            pointer operator->() const { return &at_->second; }
            iterator &operator++() {
                ++at_;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++at_;
                return was;
            }
            bool operator==(const iterator &other) const { return at_ == other.at_; }

        private:
            Map::const_iterator at_;
        };
        explicit StateRange(const Map &map) : map_(map) {}
        iterator begin() const { return iterator(map_.begin()); }
        iterator end() const { return iterator(map_.end()); }

    private:
        const Map &map_;
    };
    StateRange Entries() const { return StateRange(entries_); }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    // The entry's state, or null when it has none.
    const EntryState *Find(std::uint32_t index) const;
    bool NeedsReview(std::uint32_t index) const;
    // The original recorded for the entry (UTF-8), or null when none is.
    const std::string *Original(std::uint32_t index) const;
    // Whether a translation of the entry was confirmed from a text other than `reference`
    // (bytes of `page`; empty for an entry the reference does not have).
    bool OriginalChanged(std::uint32_t index, std::string_view reference,
                         const platform::CodePage &page) const;

    // Every change returns the states it replaced, one for each entry it touched, by
    // index (an Empty() one where the entry had none): Assign(returned) undoes it.

    // Each state replaces its entry's state whole; an Empty() one clears it. A later state
    // for the same index wins.
    std::vector<EntryState> Assign(std::vector<EntryState> states);
    // "Needs review" set or cleared on the entries.
    std::vector<EntryState> SetReview(std::span<const std::uint32_t> entries, bool on);
    // The originals confirmed now: (entry, UTF-8 text) pairs.
    std::vector<EntryState> RecordOriginals(
        std::vector<std::pair<std::uint32_t, std::string>> originals);
    std::vector<EntryState> ClearOriginals(std::span<const std::uint32_t> entries);

    // `count` entries were inserted before entry `at`: the states of `at` and later move
    // up with their entries. False, and nothing moved, when an index would pass 2^32 - 1.
    bool InsertEntries(std::uint32_t at, std::uint32_t count);
    // Entries [at, at + count) were deleted: their states go (and are returned, for
    // Assign after InsertEntries to put back), and later ones move down.
    std::vector<EntryState> EraseEntries(std::uint32_t at, std::uint32_t count);

    // Bytes held, for the benchmarks.
    std::size_t MemoryBytes() const;

private:
    // Entries that follow `at` by `delta` (up or down), in place.
    void Shift(std::uint32_t at, std::int64_t delta);

    // By index, none Empty(): a map, so that confirming one entry after another in a
    // table of a million is one small step each, not a move of all that follow.
    std::map<std::uint32_t, EntryState> entries_;
};

// The reference's text as the state records it: bytes of `page` as UTF-8.
std::string OriginalText(std::string_view bytes, const platform::CodePage &page);
// Whether a recorded original (UTF-8) is the text `bytes` of `page`.
bool SameOriginal(std::string_view recorded, std::string_view bytes,
                  const platform::CodePage &page);

}  // namespace tlk
