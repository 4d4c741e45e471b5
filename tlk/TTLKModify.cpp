// Changing entries of a loaded talk table.
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/Memory.h"
#include "tlk/TTLK.h"

using GlobalExceptions::RaiseMemAllocError;
using GlobalExceptions::RaiseTLKError;

namespace {
constexpr std::uint64_t Max32 = 0xFFFFFFFFu;
constexpr std::size_t MiscLength = sizeof(TLKEntry::Misc);
}  // namespace

// A null text keeps the entry's buffer for later use and sets Size to 0. Other texts are measured
// here and passed to the overload that takes a length.
void TTLK::SetText(std::uint32_t index, const char *text) {
    LoadData();
    CheckIndex(index, "TTLK::SetText");
    TLKEntry &entry = Entries[index];
    if (text == nullptr) {
        if (Texts[index] != nullptr) Texts[index][0] = '\0';
        entry.Size = 0;
        LayoutChanged = true;
        return;
    }
    const std::size_t length = std::strlen(text);
    // The length plus its zero byte must fit in 32 bits, so 0xFFFFFFFE is the longest length let
    // through.
    if (length >= Max32) RaiseMemAllocError("{AF5F2D99-14B2-46ad-94B9-7126B28440BC}");
    SetText(index, text, static_cast<std::uint32_t>(length));
}

// Writes into the present buffer when the text and its zero byte fit, otherwise puts a new buffer
// in its place. A buffer of 6 bytes takes 5 characters; 6 characters need a new one of 7. A slot
// without a buffer has buffer size 0, so even an empty text gets one.
void TTLK::SetText(std::uint32_t index, const char *text, std::uint32_t length) {
    LoadData();
    CheckIndex(index, "TTLK::SetText");
    TLKEntry &entry = Entries[index];
    if (TextBufSizes[index] > length) {
        // memmove: the text may be this entry's own buffer.
        std::memmove(Texts[index], text, length);
        Texts[index][length] = '\0';
    } else {
        // Added in 64 bits, because a length of 0xFFFFFFFF would wrap to a request for 0 bytes.
        // The entry has not changed yet if this raises.
        char *buffer = std::uint64_t{length} + 1 <= Max32
                           ? static_cast<char *>(platform::HeapAllocRaw(length + 1))
                           : nullptr;
        if (buffer == nullptr) RaiseMemAllocError("{AF5F2D99-14B2-46ad-94B9-7126B28440BC}");
        std::memcpy(buffer, text, length);  // before the old buffer goes
        buffer[length] = '\0';
        FreeTextBuffer(index);
        Texts[index] = buffer;
        TextBufSizes[index] = length + 1;
    }
    entry.Size = length;
    LayoutChanged = true;
    Modified = true;
}

void TTLK::SetMisc(std::uint32_t index, const char *text) {
    LoadTable();
    CheckIndex(index, "TTLK::SetMisc");
    // Copied first: the text may be this entry's own name, as GetMisc returned it.
    char name[MiscLength];
    const std::size_t length = text != nullptr ? strnlen(text, MiscLength) : 0;
    if (length > 0) std::memcpy(name, text, length);

    TLKEntry &entry = Entries[index];
    // Clearing the whole field leaves no tail of a longer old name. A name of MiscLength bytes or
    // more fills the field, which then has no zero byte.
    std::memset(entry.Misc, 0, MiscLength);
    LayoutChanged = true;
    if (text == nullptr) return;
    if (length > 0) std::memcpy(entry.Misc, name, length);
    entry.Null = 0;
    Modified = true;
}

void TTLK::SetUnk1(std::uint32_t index, std::int32_t value) {
    LoadTable();
    CheckIndex(index, "TTLK::SetUnk1");
    // UpdateOffsets uses the same three values: 7 for an entry with text, 6 for one with only a
    // name, 0 for neither. It derives them anew when the layout has changed.
    if (value != 7 && value != 6 && value != 0)
        RaiseTLKError("TTLK::SetUnk1", "invalid unk1 parameter!");
    Entries[index].Unk1 = value;
    LayoutChanged = true;
    Modified = true;
}

void TTLK::SetUnk2(std::uint32_t index, std::int32_t value) {
    LoadTable();
    CheckIndex(index, "TTLK::SetUnk2");
    Entries[index].Unk2 = value;
    // LayoutChanged stays as it is, since UpdateOffsets neither reads nor writes Unk2.
    Modified = true;
}

// Leaves CapacitySlack slots to spare, so that a run of additions does not resize the arrays each
// time. Growing may move them, so references into Entries do not outlive this call.
void TTLK::Reserve(std::uint32_t needed) {
    if (Capacity >= needed) return;
    constexpr const char *NoMemory = "{4C42B0AB-E355-4373-90A7-3C80A402D59B}";
    const std::uint64_t capacity = std::uint64_t{needed} + CapacitySlack;
    if (capacity > Max32 || capacity * sizeof(TLKEntry) > Max32) RaiseMemAllocError(NoMemory);

    // Resizing in place lets the system move large arrays without copying them. An
    // array already grown when a later one fails is harmless: Capacity still says
    // how many slots are in use by the table, and the next Reserve grows from there.
    const std::uint32_t old = Capacity;
    auto grow = [&](auto *&array) -> bool {
        using Slot = std::remove_reference_t<decltype(*array)>;
        void *grown = platform::HeapResize(array, capacity * sizeof(Slot));
        if (grown == nullptr) return false;
        array = static_cast<Slot *>(grown);
        // A slot that was never filled must read as having no buffer, because SetText tests
        // TextBufSizes before it writes.
        std::memset(array + old, 0, (capacity - old) * sizeof(Slot));
        return true;
    };
    if (!grow(Entries) || !grow(Texts) || !grow(TextBufSizes)) RaiseMemAllocError(NoMemory);
    Capacity = static_cast<std::uint32_t>(capacity);
}

// Direction 0 closes a gap by moving the entries from start on down by count: with 10 entries,
// start 4 and count 2, slots 4 to 9 go to 2 to 7, and slots 8 and 9 are zeroed. Direction 1 opens
// count zeroed slots at start. No text is freed here, so the caller must first free those of the
// slots being overwritten.
void TTLK::DataShift(std::uint32_t start, std::uint32_t count, int direction) {
    std::uint32_t &used = Header.EntryCount;
    if (start >= used) RaiseTLKError("TTLK::DataShift", "invalid index!");
    const std::uint32_t tail = used - start;
    if (direction == 0) {
        if (start < count)
            RaiseTLKError("TTLK::DataShift", "{F3F7B477-8B47-41f0-9D1C-431D62D017B9}");
        MoveSlots(start, tail, start - count);
        ZeroSlots(used - count, count);
        used -= count;
    } else if (direction == 1) {
        // The arrays do not grow here; the caller must have called Reserve.
        if (std::uint64_t{used} + count > Capacity)
            RaiseTLKError("TTLK::DataShift", "{1D20B790-C786-41ae-B730-FF40F6DCCDA0}");
        MoveSlots(start, tail, start + count);
        ZeroSlots(start, count);
        used += count;
    }
}

// The three arrays run in parallel and must move together. Source and target may overlap, hence
// memmove.
void TTLK::MoveSlots(std::uint32_t from, std::uint32_t n, std::uint32_t to) {
    std::memmove(Entries + to, Entries + from, std::size_t{n} * sizeof(TLKEntry));
    std::memmove(Texts + to, Texts + from, std::size_t{n} * sizeof(char *));
    std::memmove(TextBufSizes + to, TextBufSizes + from, std::size_t{n} * sizeof(std::uint32_t));
}

void TTLK::ZeroSlots(std::uint32_t from, std::uint32_t n) {
    std::memset(Entries + from, 0, std::size_t{n} * sizeof(TLKEntry));
    std::memset(Texts + from, 0, std::size_t{n} * sizeof(char *));
    std::memset(TextBufSizes + from, 0, std::size_t{n} * sizeof(std::uint32_t));
}

void TTLK::AddEntry(const char *text, const char *misc, std::int32_t unk1, std::int32_t unk2) {
    LoadData();
    const std::uint32_t index = Header.EntryCount;
    Reserve(index + 1);
    // Counted before it is filled, because the setters check the index. For the same reason the
    // handler clears the slot before it takes the count back.
    ++Header.EntryCount;
    try {
        SetMisc(index, misc);
        SetUnk2(index, unk2);
        SetText(index, text);
        SetUnk1(index, unk1);
    } catch (GlobalExceptions::Exception *) {
        ClearEntry(index);
        --Header.EntryCount;
        throw;
    }
    LayoutChanged = true;
    Modified = true;
}

void TTLK::InsertEntry(std::uint32_t index, const char *text, const char *misc, std::int32_t unk1,
                       std::int32_t unk2) {
    LoadData();
    if (index >= Header.EntryCount) RaiseTLKError("TTLK::InsertEntry", "nothing to delete!");
    Reserve(Header.EntryCount + 1);
    // The opened slot is zeroed, so SetText finds no buffer there and cannot write into the one
    // that moved to index + 1.
    DataShift(index, 1, 1);
    LayoutChanged = true;
    Modified = true;
    try {
        SetMisc(index, misc);
        SetUnk2(index, unk2);
        SetText(index, text);
        SetUnk1(index, unk1);
    } catch (GlobalExceptions::Exception *) {
        ClearEntry(index);
        throw;
    }
}

void TTLK::DeleteEntry(std::uint32_t index) {
    LoadData();
    if (Header.EntryCount == 0) RaiseTLKError("TTLK::DeleteEntry", "nothing to delete!");
    if (index >= Header.EntryCount) RaiseTLKError("TTLK::DeleteEntry", "invalid index!");
    LayoutChanged = true;
    Modified = true;
    // The last entry has nothing behind it to move, and DataShift would reject a start equal to
    // the entry count.
    if (Header.EntryCount == 1 || index == Header.EntryCount - 1) {
        ClearEntry(index);
        --Header.EntryCount;
    } else {
        FreeTextBuffer(index);
        DataShift(index + 1, 1, 0);
    }
}

// Removes both ends and all between them, given in either order.
void TTLK::DeleteEntry(std::uint32_t first, std::uint32_t last) {
    LoadData();
    if (Header.EntryCount == 0) RaiseTLKError("TTLK::DeleteEntry", "nothing to delete!");
    if (first >= Header.EntryCount || last >= Header.EntryCount)
        RaiseTLKError("TTLK::DeleteEntry", "invalid index!");
    if (first == last) {
        DeleteEntry(first);
        return;
    }
    if (first > last) std::swap(first, last);
    if (last == Header.EntryCount - 1) {
        for (std::uint32_t i = first; i <= last; ++i) FreeTextBuffer(i);
        std::memset(Entries + first, 0, std::size_t{last - first + 1} * sizeof(TLKEntry));
        Header.EntryCount = first;
    } else {
        for (std::uint32_t i = first; i <= last; ++i) FreeTextBuffer(i);
        // Deleting 2 to 4 shifts from 5 by 3, so the old entry 5 lands at 2. The freed slots are
        // overwritten or zeroed by the shift.
        DataShift(last + 1, last - first + 1, 0);
    }
    LayoutChanged = true;
    Modified = true;
}

void TTLK::ClearEntry(std::uint32_t index) {
    LoadData();
    CheckIndex(index, "TTLK::ClearEntry");
    FreeTextBuffer(index);
    std::memset(&Entries[index], 0, sizeof(TLKEntry));
    LayoutChanged = true;
    Modified = true;
}
