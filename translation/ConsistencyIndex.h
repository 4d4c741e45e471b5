#pragma once
// Consistency across a translated table: the same reference text translated in more
// than one way (inconsistent), and one translation of different reference texts
// (reused). Built once from both tables; an edited entry is put in again on its own,
// without reading the tables again.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "translation/TranslationChecks.h"

class TTLK;

namespace tlk {

class ConsistencyIndex {
public:
    // The pages are those of the table and of the reference; copied. With `reused`
    // off the index keeps nothing for that check (it needs a lookup by translation).
    ConsistencyIndex(const platform::CodePage &tablePage, const platform::CodePage &referencePage,
                     bool reused = false);

    // Reads both tables whole (texts loaded). Entries that count: below both tables'
    // counts, with a non-empty reference text and a non-empty translation.
    void Build(const TTLK &table, const TTLK &reference);
    // The same in steps, so that a caller can spread a large table over time: Begin for
    // the tables, HashRange over [first, end) in any slices that cover them, then Finish.
    // Update may be called meanwhile for entries already hashed.
    void Begin(const TTLK &table, const TTLK &reference);
    void HashRange(const TTLK &table, const TTLK &reference, std::uint32_t first,
                   std::uint32_t end);
    void Finish() { Finish(SortedOriginals()); }
    // Finish's costly half, which may run on another thread once every entry is hashed
    // (it reads only the reference's hashes, which nothing changes after), and the rest
    // with its result, on the index's own thread.
    using Keyed = std::pair<std::uint64_t, std::uint32_t>;  // hash, entry
    std::vector<Keyed> SortedOriginals() const;
    void Finish(std::vector<Keyed> byReference);
    std::uint32_t Count() const { return static_cast<std::uint32_t>(translation_.size()); }
    bool HasReused() const { return reused_; }

    // Entry `index` now has this text (bytes of the table's page). False when the
    // index is beyond what Build saw: entries inserted or deleted shift every index
    // after them, and call for a new Build.
    bool Update(std::uint32_t index, std::string_view text);
    bool Update(const TTLK &table, std::uint32_t index);

    // Every inconsistent and reused group (those in `enabled`) as one finding each,
    // sorted; the tables give the messages their texts and must be those of Build
    // with the updates since.
    std::vector<Finding> Findings(const TTLK &table, const TTLK &reference, CheckSet enabled) const;
    // The groups entry `index` belongs to.
    std::vector<Finding> FindingsOf(const TTLK &table, const TTLK &reference, std::uint32_t index,
                                    CheckSet enabled) const;

    // The entries whose reference text is entry `index`'s, itself included, ascending;
    // empty when no other entry has it.
    std::span<const std::uint32_t> SameReference(std::uint32_t index) const;
    // The entries that count with the same translation as entry `index`, ascending
    // (reused only; otherwise empty).
    std::vector<std::uint32_t> SameTranslation(std::uint32_t index) const;

    // Bytes held, for the benchmarks.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::uint32_t NoGroup = 0xFFFFFFFFu;

    std::uint32_t GroupOf(std::uint32_t index) const {
        return index < groupOf_.size() ? groupOf_[index] : NoGroup;
    }
    bool Inconsistent(std::uint32_t group, const TTLK &table, const TTLK &reference,
                      Finding *out) const;
    bool Reused(std::uint64_t hash, std::vector<std::uint32_t> members, const TTLK &table,
                const TTLK &reference, Finding *out) const;
    void Members(std::uint64_t hash, std::vector<std::uint32_t> *out) const;

    // A hash per entry, all zero at first without a byte written: fresh memory from the
    // system is zero already, and a million entries' worth then costs its first touch in
    // the slices that hash them, not all at once before the first.
    class Hashes {
    public:
        void Zeroes(std::size_t count);
        std::size_t size() const { return size_; }
        std::uint64_t &operator[](std::size_t i) { return data_[i]; }
        std::uint64_t operator[](std::size_t i) const { return data_[i]; }

    private:
        struct Free {
            void operator()(std::uint64_t *data) const;
        };
        std::unique_ptr<std::uint64_t[], Free> data_;
        std::size_t size_ = 0;
    };

    platform::CodePage tablePage_, referencePage_;
    bool reused_;
    // Per entry: the hashes of its reference text and of its translation, 0 when the
    // entry does not count.
    Hashes reference_;
    Hashes translation_;
    // Groups of two or more entries with one reference text: the reference side never
    // changes, so they are fixed at Build.
    std::vector<std::uint32_t> groupOf_;
    std::vector<std::uint32_t> groupStart_;  // into members_, one past the last at the end
    std::vector<std::uint32_t> members_;
    // reused: (translation hash, entry) sorted as at Build; entries updated since are
    // looked up in moved_ instead.
    std::vector<Keyed> byTranslation_;
    std::unordered_map<std::uint32_t, std::uint64_t> moved_;  // entry -> hash now
    std::unordered_multimap<std::uint64_t, std::uint32_t> movedByHash_;
};

// Every finding of the checker's enabled checks, consistency included, sorted.
std::vector<Finding> CheckTable(const TranslationChecker &checker, const TTLK &table,
                                const TTLK &reference);

}  // namespace tlk
