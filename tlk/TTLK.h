#pragma once
// The in-memory talk table: a "TLK V3.0" file's header, entry records and texts,
// loaded on demand from the attached file, changed in memory and written back whole.
// Every failure is thrown as a GlobalExceptions::Exception pointer.
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/GlobalExceptions.h"

namespace platform {
class CodePage;
class SafeFile;
struct ByteSpan;
}  // namespace platform

namespace tlk {
class TableImage;
}

#pragma pack(push, 1)
// The 20-byte file header, in file layout.
struct TLKHeader {
    char Signature[8];
    std::uint32_t Reserved;
    std::uint32_t EntryCount;
    std::uint32_t DataOffset;
};

// The 40-byte entry record, in file layout.
struct TLKEntry {
    std::int32_t Unk1;
    char Misc[22];
    std::uint16_t Null;
    std::uint32_t Offset;
    std::uint32_t Size;
    std::int32_t Unk2;
};
#pragma pack(pop)

static_assert(sizeof(TLKHeader) == 20, "header is 20 bytes on disk");
static_assert(sizeof(TLKEntry) == 40, "entry record is 40 bytes on disk");

// A run of entries, both indexes included.
struct TLKRange {
    std::uint32_t First;
    std::uint32_t Last;
};

// Entries read out of a table exactly, to be put back later (undo): each entry's
// 40-byte record and every byte of its text, zero bytes inside included. The blocks
// are in ascending order at the indexes the entries had, which are the indexes
// PutBackEntries and OverwriteEntries give them again.
class TLKSavedEntries {
public:
    const std::vector<TLKRange> &Ranges() const { return Blocks; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(Records.size()); }
    // The same entries at the same indexes, byte for byte.
    bool operator==(const TLKSavedEntries &other) const;
    // Appends entry `index`, which must come after the last one added, with its record
    // and its record.Size text bytes (null: an entry without a text buffer): entries
    // that come from elsewhere than a table, such as a recovery journal.
    void Add(std::uint32_t index, const TLKEntry &record, const char *text);

private:
    friend class TTLK;
    std::vector<TLKRange> Blocks;
    std::vector<TLKEntry> Records;  // the blocks' entries in order
    std::vector<bool> HasBuffer;    // false for an entry without a text buffer
    std::string TextBytes;          // each entry's Size bytes, back to back
};

// The two change flags, read and restored together around an undoable change.
struct TLKChangeFlags {
    bool Modified;
    bool LayoutChanged;
    std::uint64_t SaveEpoch;  // TTLK's count of saves and layout recomputations
};

// Spare slots added whenever the slot arrays are sized.
constexpr std::uint32_t CapacitySlack = 255;

// Search option bits.
constexpr std::uint8_t FindCaseSensitive = 1;
constexpr std::uint8_t FindWholeWords = 2;
// FindText's result when nothing matches.
constexpr std::uint32_t NotFound = 0xFFFFFFFFu;

// Process-wide case-folding table of the code page; filled by every TTLK construction.
extern std::uint8_t LowerCaseTable[256];
void BuildLowerCaseTable();

// First position of pattern (m bytes) in text (n bytes), or -1. Both end with a zero byte.
std::int32_t FindSubstring(const char *text, std::uint32_t n, const char *pattern, std::uint32_t m);
std::int32_t FindSubstringNoCase(const char *text, std::uint32_t n, const char *pattern,
                                 std::uint32_t m);

class TTLK {
public:
    // The name is not copied: the caller keeps it alive while it is attached.
    explicit TTLK(const char *fileName = nullptr);
    ~TTLK();
    TTLK(const TTLK &) = delete;
    TTLK &operator=(const TTLK &) = delete;

    void SetFileName(const char *fileName);
    void LoadTable();
    void LoadData();
    void CloseTable();

    std::uint32_t GetCount();
    bool IsModified() const { return Modified; }

    // The returned texts point into the table and stay valid until its next change.
    const char *GetMisc(std::uint32_t index);
    const char *GetText(std::uint32_t index);  // null for an entry without a text buffer
    std::int32_t GetUnk1(std::uint32_t index);
    std::int32_t GetUnk2(std::uint32_t index);
    // The text's length as stored, zero bytes inside it included.
    std::uint32_t GetTextSize(std::uint32_t index);
    // The header as loaded (its EntryCount kept up to date).
    const TLKHeader &GetHeader();
    // The entry's record as held: every byte of Misc, Null and Offset as stored. Valid
    // until the table's next change.
    const TLKEntry &GetRecord(std::uint32_t index);

    // Read-only views for searches and filters: they load nothing and write nothing,
    // unlike GetMisc, which shares one buffer. The texts must be loaded; the views stay
    // valid until the table's next change.
    bool IsDataLoaded() const { return DataLoaded; }
    std::uint32_t LoadedCount() const { return Header.EntryCount; }
    // Inline: a filter calls them for every entry of a large table.
    std::string_view TextView(std::uint32_t index) const {  // all Size bytes
        if (!DataLoaded || index >= Header.EntryCount || Texts[index] == nullptr) return {};
        return {Texts[index], Entries[index].Size};
    }
    std::string_view MiscView(std::uint32_t index) const {  // up to the first zero, 22 at most
        if (!TableLoaded || index >= Header.EntryCount || Entries[index].Misc[0] == '\0') return {};
        const char *misc = Entries[index].Misc;
        return {misc, strnlen(misc, sizeof Entries[index].Misc)};
    }

    void SetText(std::uint32_t index, const char *text);
    // Exactly `length` bytes, zero bytes inside included (a replacement keeps them).
    void SetText(std::uint32_t index, const char *text, std::uint32_t length);
    void SetMisc(std::uint32_t index, const char *text);
    void SetUnk1(std::uint32_t index, std::int32_t value);
    void SetUnk2(std::uint32_t index, std::int32_t value);
    void AddEntry(const char *text, const char *misc, std::int32_t unk1, std::int32_t unk2);
    void InsertEntry(std::uint32_t index, const char *text, const char *misc, std::int32_t unk1,
                     std::int32_t unk2);
    void DeleteEntry(std::uint32_t index);
    void DeleteEntry(std::uint32_t first, std::uint32_t last);
    void ClearEntry(std::uint32_t index);

    // Deletes ascending, non-overlapping ranges in one pass over the table, with the
    // results of DeleteEntry(First, Last) on each range from the last to the first.
    // Every range is checked before anything changes.
    void DeleteEntries(std::span<const TLKRange> ranges);

    // For undo. Take and PutBack are exact inverses, as are an in-place change
    // (setters, ClearEntry) of copied entries and Overwrite with the copy. Each turns
    // both change flags on; RestoreChangeFlags then sets them back.
    TLKSavedEntries TakeEntries(std::span<const TLKRange> ranges);  // DeleteEntries, kept
    void PutBackEntries(const TLKSavedEntries &saved);              // at their old indexes again
    TLKSavedEntries CopyEntries(std::span<const TLKRange> ranges);
    void OverwriteEntries(const TLKSavedEntries &saved);  // records and texts in place

    TLKChangeFlags GetChangeFlags() const { return {Modified, LayoutChanged, SaveEpoch}; }
    // Sets the flags as they were read, once the table holds what it held then. A save
    // or a layout recomputation since then turns both on instead: the table no longer
    // matches the file, nor its records the layout the next save would keep.
    void RestoreChangeFlags(const TLKChangeFlags &flags);

    // Exchanges the whole tables, the attached file names and both flags included.
    void Swap(TTLK &other) noexcept;

    void SaveTable();
    void SaveTable(const char *fileName);

    std::uint32_t FindText(const char *text, std::uint8_t flags);
    std::uint32_t FindText(std::uint32_t start, const char *text, std::uint8_t flags);
    // The same search with case and letters of `page` instead of the process's table:
    // an editor shows each table in a page of its own.
    std::uint32_t FindText(std::uint32_t start, const char *text, std::uint8_t flags,
                           const platform::CodePage &page);

    // ---- Tables that come from text (import) rather than from a file ----
    // Takes over the image's entries and texts (the image is left empty) and becomes
    // an unnamed table holding exactly those records: Modified on, LayoutChanged off,
    // so a save writes them as they are. Without memory for the table's arrays it
    // raises the allocation error and both the table and the image stay as they were.
    void Adopt(tlk::TableImage &image);
    // Names the file of a table that has none yet (an imported one, saved for the
    // first time) without closing what it holds.
    void AttachFileName(const char *fileName) { FileName = fileName; }

private:
    friend class TTLKTestAccess;

    std::uint32_t Search(std::uint32_t start, const char *text, std::uint8_t flags,
                         const platform::CodePage *page);
    void FreeTable();
    void FreeData();
    void Reserve(std::uint32_t needed);
    void DataShift(std::uint32_t start, std::uint32_t count, int direction);
    void UpdateOffsets();
    bool WriteTexts(platform::SafeFile &out) const;
    // Hands every text's buffer and Size to `transfer`, up to 1,024 at a time in entry
    // order; stops, returning false, at the first batch for which it returns false.
    bool ForEachTextBatch(
        const std::function<bool(const platform::ByteSpan *, std::uint32_t)> &transfer) const;

    void CheckIndex(std::uint32_t index, const char *location) const;
    void CheckRanges(std::span<const TLKRange> ranges, std::uint64_t limit,
                     const char *location) const;
    void RemoveRanges(std::span<const TLKRange> ranges, const char *location,
                      TLKSavedEntries *saved);
    TLKSavedEntries CopyOut(std::span<const TLKRange> ranges) const;
    std::vector<char *> NewTextBuffers(const TLKSavedEntries &saved, bool reuse,
                                       const char *noMemory) const;
    // Move n slots of all three arrays from `from` to `to` (the runs may overlap), or
    // set n slots from `from` on to zero.
    void MoveSlots(std::uint32_t from, std::uint32_t n, std::uint32_t to);
    void ZeroSlots(std::uint32_t from, std::uint32_t n);
    void FreeTextBuffer(std::uint32_t index);
    bool InTextBlock(const char *buffer) const;

    const char *FileName;
    const char *ExpectedSignature;
    TLKHeader Header;
    TLKEntry *Entries;
    std::uint32_t Capacity;
    char **Texts;
    std::uint32_t *TextBufSizes;
    bool TableLoaded;
    bool DataLoaded;
    bool LayoutChanged;
    bool Modified;

    // All texts of a load share one block; a buffer inside it is never freed alone.
    char *TextBlock;
    std::uint64_t TextBlockSize;
    // GetMisc's copy of a 22-character name, which has no terminator in the record.
    char MiscText[23];

    // Counts the saves and layout recomputations of every table in the process; a
    // swap of tables cannot hide one from RestoreChangeFlags.
    inline static std::uint64_t SaveEpoch = 0;
};
