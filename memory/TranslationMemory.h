#pragma once
// The translation memory: how originals like the one being translated were translated
// before, from the open table pair, from other table pairs and from TMX files.
//
// Built once (Build is a function of its inputs alone and can be cancelled, so it runs
// off the window's thread); one committed entry of the open pair is put in again by
// Update, in microseconds. Candidates come from postings of the sources' words; the best
// of them are scored exactly (memory/Similarity.h).
//
// The units of table pairs are not copied: the memory reads their texts from the tables
// when it looks up. Lookups are const and may run on several threads at once, as long
// as no one changes the tables meanwhile; Update must not run beside a lookup.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/Similarity.h"
#include "platform/CodePage.h"

class TTLK;

namespace tlk::memory {

constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;

// A translated table and the original it was translated from, with the page each is read
// in. The tables must be loaded whole and outlive the memory.
struct TablePair {
    const TTLK *table = nullptr;
    const TTLK *reference = nullptr;
    const platform::CodePage *tablePage = nullptr;
    const platform::CodePage *referencePage = nullptr;
    std::string name;  // what a match from it says it came from (the table's path)
    // Which entries are units, when the caller has told them already: Build then reads
    // only the reference, so the table may change on another thread while it runs (the
    // caller puts in what changed meanwhile with Update).
    const std::vector<bool> *translated = nullptr;
};

// Whether the pair's entry is a unit: its reference text and its translation are both
// there (up to a first zero byte) and differ.
bool IsTranslated(const TablePair &pair, std::uint32_t entry);
// The entry's texts in UTF-8. Control characters other than tab and line breaks, which
// XML cannot carry, are spelled as CodePage::RawByteBase + byte, as in the text formats.
std::string PairSourceText(const TablePair &pair, std::uint32_t entry);
std::string PairTargetText(const TablePair &pair, std::uint32_t entry);
// The same into *out, replacing what it held: going through many entries, a caller keeps
// one buffer instead of making a string for each.
void PairSourceTextInto(const TablePair &pair, std::uint32_t entry, std::string *out);
void PairTargetTextInto(const TablePair &pair, std::uint32_t entry, std::string *out);

// One unit of a TMX file, texts in UTF-8.
struct FileUnit {
    std::string source, target;
    std::uint32_t entry = NoEntry;  // the entry index the unit carries, if any
};

// A memory file's units. Their texts are kept end to end in one block, so that a file
// of a million units is read without two allocations a unit and held in less memory.
class FileUnits {
public:
    FileUnits() = default;
    FileUnits(std::string name, std::initializer_list<FileUnit> units);

    std::string name;  // the file's path

    std::size_t Size() const { return units_.size(); }
    std::string_view Source(std::size_t unit) const {
        return {texts_.data() + units_[unit].at, units_[unit].sourceSize};
    }
    std::string_view Target(std::size_t unit) const {
        return {texts_.data() + units_[unit].at + units_[unit].sourceSize, units_[unit].targetSize};
    }
    std::uint32_t Entry(std::size_t unit) const { return units_[unit].entry; }

    // False, and nothing added, for a text of 4 GiB or more.
    bool Add(std::string_view source, std::string_view target, std::uint32_t entry);
    std::size_t TextBytes() const { return texts_.size(); }
    // Room for units units whose texts take textBytes together.
    void Reserve(std::size_t units, std::size_t textBytes);
    // other's units after these (the name stays).
    void Append(const FileUnits &other);
    // No unit, the storage kept for more.
    void Clear();
    std::size_t MemoryBytes() const;

private:
    struct Unit {
        std::size_t at;  // in texts_: the source, then the target
        std::uint32_t sourceSize, targetSize, entry;
    };
    std::string texts_;
    std::vector<Unit> units_;
};

struct Origin {
    enum class Kind { OpenPair, Table, File };
    Kind kind = Kind::OpenPair;
    std::string name;               // the table's or the file's; empty for the open pair
    std::uint32_t entry = NoEntry;  // the entry index (a TMX unit's when it carries one)
};

struct Match {
    int similarity = 0;       // percent; 100 only for the same original text
    std::string source;       // the unit's original, UTF-8
    std::string translation;  // its translation, the original's placeables put in
    Origin origin;
    std::vector<DiffSpan> differences;  // in bytes of source
};

struct LookupOptions {
    std::size_t maxMatches = 5;
    int minSimilarity = 75;
    // The open pair's entry being translated: never its own match.
    std::uint32_t excludeEntry = NoEntry;
};

class TranslationMemory {
public:
    ~TranslationMemory();
    TranslationMemory(const TranslationMemory &) = delete;
    TranslationMemory &operator=(const TranslationMemory &) = delete;

    // Indexes the units of every source: the open pair's translated entries (text not
    // empty and not the reference's), those of the other pairs, and the files' units.
    // Null when *cancel became true meanwhile.
    static std::unique_ptr<TranslationMemory> Build(const TablePair *open,
                                                    std::span<const TablePair> others,
                                                    std::vector<FileUnits> files,
                                                    const std::atomic<bool> *cancel = nullptr);

    // The best matches for an original (UTF-8), best first; ties by origin.
    std::vector<Match> Lookup(std::string_view original, const LookupOptions &options) const;

    // Entry `index` of the open pair was committed: it becomes a unit, changes, or stops
    // being one. False when index is beyond the entries Build saw (entries were
    // inserted or deleted: build again).
    bool Update(std::uint32_t index);

    std::size_t UnitCount() const;
    std::size_t MemoryBytes() const;

private:
    struct Data;
    explicit TranslationMemory(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d_;
};

}  // namespace tlk::memory
