/*
 * Gathers records and their texts in two growing heap blocks. Text bytes are first written into
 * the spare room past used_ that TextRoom hands out; they join the table when Commit moves used_
 * on and appends the record, and Add does both steps. A pointer from TextRoom holds only until the
 * next call that may grow the block.
 */
#include "tlk/TableImage.h"

#include <cstring>

#include "platform/Memory.h"

namespace tlk {

namespace {
// A loaded table's slot arrays must stay addressable in 32 bits (as the loader demands).
constexpr std::uint64_t MaxEntries = 0xFFFFFFFFu / sizeof(TLKEntry) - CapacitySlack;
}  // namespace

TableImage::~TableImage() {
    platform::HeapRelease(records_);
    platform::HeapRelease(texts_);
}

char *TableImage::TextRoom(std::uint64_t size) {
    if (size >= 0xFFFFFFFFu) return nullptr;  // Size + 1 must fit the buffer sizes
    const std::uint64_t needed = used_ + size + 1;
    if (needed > room_) {
        // Starts at 64 KiB and grows by half, or straight to what is needed: from 65536, a need of
        // 70000 takes 98304.
        std::uint64_t room = room_ < (1u << 16) ? (1u << 16) : room_ + room_ / 2;
        if (room < needed) room = needed;
        void *grown = platform::HeapResize(texts_, room);
        if (grown == nullptr) return nullptr;
        texts_ = static_cast<char *>(grown);
        room_ = room;
    }
    return texts_ + used_;
}

bool TableImage::Commit(const TLKEntry &record) {
    if (count_ >= MaxEntries) return false;
    if (count_ == capacity_) {
        std::uint64_t capacity = capacity_ < 1024 ? 1024 : std::uint64_t{capacity_} * 3 / 2;
        if (capacity > MaxEntries) capacity = MaxEntries;
        void *grown = platform::HeapResize(records_, capacity * sizeof(TLKEntry));
        if (grown == nullptr) return false;
        records_ = static_cast<TLKEntry *>(grown);
        capacity_ = static_cast<std::uint32_t>(capacity);
    }
    // TextRoom reserved the terminator's byte as well.
    if (TextRoom(record.Size) == nullptr) return false;
    texts_[used_ + record.Size] = '\0';
    used_ += std::uint64_t{record.Size} + 1;
    // The entry is counted last, so a false return leaves count_ and used_ as they were.
    records_[count_++] = record;
    return true;
}

bool TableImage::Add(const TLKEntry &record, const char *text) {
    char *room = TextRoom(record.Size);
    if (room == nullptr) return false;
    if (record.Size != 0) std::memcpy(room, text, record.Size);
    return Commit(record);
}

}  // namespace tlk
