// Changing many entries in one pass, and putting them back exactly (for undo).
#include <cstring>
#include <new>
#include <utility>

#include "platform/Memory.h"
#include "tlk/TTLK.h"

using GlobalExceptions::RaiseMemAllocError;
using GlobalExceptions::RaiseTLKError;

// Ranges must be ascending, without overlap, and end below limit. They may touch: {2,3},{4,6}
// passes, while {2,4},{4,6} fails because 4 is below the next allowed start, 5.
void TTLK::CheckRanges(std::span<const TLKRange> ranges, std::uint64_t limit,
                       const char *location) const {
    std::uint64_t next = 0;  // the lowest index the next range may start at
    for (const TLKRange &range : ranges) {
        if (range.First < next || range.First > range.Last || range.Last >= limit)
            RaiseTLKError(location, "invalid index!");
        next = std::uint64_t{range.Last} + 1;
    }
}

void TTLK::DeleteEntries(std::span<const TLKRange> ranges) {
    RemoveRanges(ranges, "TTLK::DeleteEntries", nullptr);
}

TLKSavedEntries TTLK::TakeEntries(std::span<const TLKRange> ranges) {
    TLKSavedEntries saved;
    RemoveRanges(ranges, "TTLK::TakeEntries", &saved);
    return saved;
}

// Closes all gaps in a single pass. With 10 entries and ranges {2,3},{6,6}, entries 4 and 5 move
// to 2, then 7 to 9 move to 4; slots 7 to 9 are zeroed and 7 entries remain.
void TTLK::RemoveRanges(std::span<const TLKRange> ranges, const char *location,
                        TLKSavedEntries *saved) {
    if (ranges.empty()) return;
    LoadData();
    if (Header.EntryCount == 0) RaiseTLKError(location, "nothing to delete!");
    CheckRanges(ranges, Header.EntryCount, location);
    // Copied before the first buffer is freed, so a failed copy leaves the table whole.
    if (saved != nullptr) *saved = CopyOut(ranges);

    // Each run of kept entries moves down once, straight to its final place.
    const std::uint32_t count = Header.EntryCount;
    std::uint32_t to = ranges.front().First;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        // These slots are still intact: earlier moves ended below this range, since entries only
        // move down.
        for (std::uint32_t i = ranges[k].First; i <= ranges[k].Last; ++i) FreeTextBuffer(i);
        const std::uint32_t from = ranges[k].Last + 1;
        const std::uint32_t end = k + 1 < ranges.size() ? ranges[k + 1].First : count;
        MoveSlots(from, end - from, to);
        to += end - from;
    }
    ZeroSlots(to, count - to);
    Header.EntryCount = to;
    LayoutChanged = true;
    Modified = true;
}

TLKSavedEntries TTLK::CopyEntries(std::span<const TLKRange> ranges) {
    LoadData();
    CheckRanges(ranges, Header.EntryCount, "TTLK::CopyEntries");
    return CopyOut(ranges);
}

// Sums the sizes first, so each vector is reserved once. The texts are joined without separators;
// walking the records and adding up their Size finds each one again.
TLKSavedEntries TTLK::CopyOut(std::span<const TLKRange> ranges) const {
    TLKSavedEntries saved;
    try {
        std::size_t entries = 0;
        std::size_t bytes = 0;
        for (const TLKRange &range : ranges) {
            entries += std::size_t{range.Last - range.First} + 1;
            for (std::uint32_t i = range.First; i <= range.Last; ++i) bytes += Entries[i].Size;
        }
        saved.Blocks.assign(ranges.begin(), ranges.end());
        saved.Records.reserve(entries);
        saved.HasBuffer.reserve(entries);
        saved.TextBytes.reserve(bytes);
        for (const TLKRange &range : ranges) {
            saved.Records.insert(saved.Records.end(), Entries + range.First,
                                 Entries + range.Last + 1);
            for (std::uint32_t i = range.First; i <= range.Last; ++i) {
                // Tells an entry without a buffer from one with an empty text, as both have Size
                // 0.
                saved.HasBuffer.push_back(Texts[i] != nullptr);
                if (Texts[i] != nullptr) saved.TextBytes.append(Texts[i], Entries[i].Size);
            }
        }
    } catch (const std::bad_alloc &) {
        RaiseMemAllocError("{4FC85747-FDE7-4442-80E0-D3B25ADAA804}");
    }
    return saved;
}

// Returns one pointer per saved record, in the same order, and the caller takes over the buffers.
// With reuse, a record whose entry already has enough room also gets null, and the caller copies
// its text itself.
std::vector<char *> TTLK::NewTextBuffers(const TLKSavedEntries &saved, bool reuse,
                                         const char *noMemory) const {
    // All buffers are had before anything changes, so that running out of memory
    // leaves the table as it was. A null buffer: none needed.
    std::vector<char *> buffers;
    try {
        buffers.assign(saved.Records.size(), nullptr);
    } catch (const std::bad_alloc &) {
        RaiseMemAllocError(noMemory);
    }
    std::size_t j = 0;
    std::size_t at = 0;  // the entry's first byte in TextBytes
    for (const TLKRange &range : saved.Blocks) {
        for (std::uint32_t i = range.First; i <= range.Last; ++i, ++j) {
            const std::uint32_t size = saved.Records[j].Size;
            // Testing reuse first matters: PutBackEntries calls this before Reserve, when i may
            // lie beyond the arrays. The size must be greater, not equal, to leave room for the
            // zero byte.
            const bool fits = reuse && Texts[i] != nullptr && TextBufSizes[i] > size;
            if (saved.HasBuffer[j] && !fits) {
                char *buffer = static_cast<char *>(platform::HeapAllocRaw(std::size_t{size} + 1));
                if (buffer == nullptr) {
                    for (char *b : buffers) platform::HeapRelease(b);
                    RaiseMemAllocError(noMemory);
                }
                std::memcpy(buffer, saved.TextBytes.data() + at, size);
                buffer[size] = '\0';
                buffers[j] = buffer;
            }
            if (saved.HasBuffer[j]) at += size;
        }
    }
    return buffers;
}

// Undoes TakeEntries: the saved ranges are indices in the table as it will be afterwards, so they
// are checked against the total and not the present count.
void TTLK::PutBackEntries(const TLKSavedEntries &saved) {
    if (saved.Blocks.empty()) return;
    LoadData();
    const std::uint32_t count = Header.EntryCount;
    const std::uint64_t total = std::uint64_t{count} + saved.Count();
    if (total > 0xFFFFFFFFu) RaiseTLKError("TTLK::PutBackEntries", "invalid index!");
    CheckRanges(saved.Blocks, total, "TTLK::PutBackEntries");
    std::vector<char *> buffers =
        NewTextBuffers(saved, false, "{C4045998-3BC6-460f-BB88-15D48A5D6528}");
    try {
        // The last step that can fail, done before any entry moves. The new buffers have no owner
        // in the table yet and must be released here.
        Reserve(static_cast<std::uint32_t>(total));
    } catch (GlobalExceptions::Exception *) {
        for (char *b : buffers) platform::HeapRelease(b);
        throw;
    }

    // From the back: each run of kept entries moves up once, straight to its final
    // place, and the block in front of it goes into the room that leaves.
    std::uint32_t kept = count;  // the kept entries below this index have not moved yet
    std::size_t j = saved.Records.size();
    // With 7 entries and blocks {2,3},{6,6} the total is 10: entries 4 to 6 move to 7 and block
    // {6,6} is filled, then 2 and 3 move to 4 and block {2,3} is filled. Entries 0 and 1 stay.
    for (std::size_t b = saved.Blocks.size(); b-- > 0;) {
        const TLKRange &range = saved.Blocks[b];
        const std::uint32_t after = range.Last + 1;
        const std::uint32_t end = b + 1 < saved.Blocks.size() ? saved.Blocks[b + 1].First
                                                              : static_cast<std::uint32_t>(total);
        kept -= end - after;
        MoveSlots(kept, end - after, after);
        for (std::uint32_t i = range.Last + 1; i-- > range.First;) {
            --j;
            Entries[i] = saved.Records[j];
            // The old pointer is not freed, because it either moved up with its entry or was a
            // spare slot.
            Texts[i] = buffers[j];
            TextBufSizes[i] = buffers[j] != nullptr ? saved.Records[j].Size + 1 : 0;
        }
    }
    Header.EntryCount = static_cast<std::uint32_t>(total);
    LayoutChanged = true;
    Modified = true;
}

// Replaces entries in place, so the count and the other entries stay as they are. Ranges are
// checked and buffers allocated before the first entry changes.
void TTLK::OverwriteEntries(const TLKSavedEntries &saved) {
    if (saved.Blocks.empty()) return;
    LoadData();
    CheckRanges(saved.Blocks, Header.EntryCount, "TTLK::OverwriteEntries");
    const std::vector<char *> buffers =
        NewTextBuffers(saved, true, "{8AF891D0-ED4C-45c2-89C5-1C042A31524F}");

    std::size_t j = 0;
    std::size_t at = 0;
    for (const TLKRange &range : saved.Blocks) {
        for (std::uint32_t i = range.First; i <= range.Last; ++i, ++j) {
            const TLKEntry &record = saved.Records[j];
            if (!saved.HasBuffer[j]) {
                FreeTextBuffer(i);
            } else if (buffers[j] != nullptr) {
                FreeTextBuffer(i);
                Texts[i] = buffers[j];
                TextBufSizes[i] = record.Size + 1;
            } else {  // the entry's own buffer is large enough
                // TextBufSizes keeps the buffer's real size, which may exceed Size + 1, so later
                // texts can still use the room.
                std::memcpy(Texts[i], saved.TextBytes.data() + at, record.Size);
                Texts[i][record.Size] = '\0';
            }
            if (saved.HasBuffer[j]) at += record.Size;
            Entries[i] = record;
        }
    }
    LayoutChanged = true;
    Modified = true;
}

// SaveTable and UpdateOffsets advance SaveEpoch. If it has moved since the flags were taken, they
// no longer describe the table against its file, so both are set and the next save works out the
// offsets again.
void TTLK::RestoreChangeFlags(const TLKChangeFlags &flags) {
    const bool stale = flags.SaveEpoch != SaveEpoch;
    Modified = flags.Modified || stale;
    LayoutChanged = flags.LayoutChanged || stale;
}

// Exchanges pointers and copies no entries. TextBlock has to go along with Texts, whose pointers
// may lead into it.
void TTLK::Swap(TTLK &other) noexcept {
    std::swap(FileName, other.FileName);
    std::swap(Header, other.Header);
    std::swap(Entries, other.Entries);
    std::swap(Capacity, other.Capacity);
    std::swap(Texts, other.Texts);
    std::swap(TextBufSizes, other.TextBufSizes);
    std::swap(TableLoaded, other.TableLoaded);
    std::swap(DataLoaded, other.DataLoaded);
    std::swap(LayoutChanged, other.LayoutChanged);
    std::swap(Modified, other.Modified);
    std::swap(TextBlock, other.TextBlock);
    std::swap(TextBlockSize, other.TextBlockSize);
    std::swap(MiscText, other.MiscText);
}

// Blocks must match as divided: {2,3} differs from {2,2},{3,3} even with equal records. The size
// checks come first, so the loop and memcmp stay within both sides.
bool TLKSavedEntries::operator==(const TLKSavedEntries &other) const {
    if (Blocks.size() != other.Blocks.size() || Records.size() != other.Records.size() ||
        HasBuffer != other.HasBuffer || TextBytes != other.TextBytes)
        return false;
    for (std::size_t k = 0; k < Blocks.size(); ++k)
        if (Blocks[k].First != other.Blocks[k].First || Blocks[k].Last != other.Blocks[k].Last)
            return false;
    return Records.empty() || std::memcmp(Records.data(), other.Records.data(),
                                          Records.size() * sizeof(TLKEntry)) == 0;
}

// Indices must come in strictly ascending order. Neighbours join into one block: 4, 5, 8 give
// {4,5},{8,8}. The text must hold at least record.Size bytes.
void TLKSavedEntries::Add(std::uint32_t index, const TLKEntry &record, const char *text) {
    if (!Blocks.empty() && index <= Blocks.back().Last)
        RaiseTLKError("TLKSavedEntries::Add", "invalid index!");
    try {
        if (!Blocks.empty() && Blocks.back().Last + 1 == index)
            Blocks.back().Last = index;
        else
            Blocks.push_back({index, index});
        Records.push_back(record);
        HasBuffer.push_back(text != nullptr);
        if (text != nullptr) TextBytes.append(text, record.Size);
    } catch (const std::bad_alloc &) {
        RaiseMemAllocError("{4FC85747-FDE7-4442-80E0-D3B25ADAA804}");
    }
}
