#pragma once
// Entries and texts gathered in memory, in the table's own layout, before a TTLK
// takes them over (TTLK::Adopt): what an import builds. Both blocks grow in place
// where the system allows, so a large import is not copied as it grows.
#include <cstdint>

#include "tlk/TTLK.h"

namespace tlk {

class TableImage {
public:
    TableImage() = default;
    ~TableImage();
    TableImage(const TableImage &) = delete;
    TableImage &operator=(const TableImage &) = delete;

    // Room for up to `size` text bytes of the next entry, to be filled before Commit;
    // null when the memory cannot be had.
    char *TextRoom(std::uint64_t size);
    // Appends an entry whose record.Size text bytes were written at TextRoom. False
    // when the memory cannot be had or the table cannot hold another entry.
    bool Commit(const TLKEntry &record);
    // TextRoom and Commit in one, copying the text (record.Size bytes).
    bool Add(const TLKEntry &record, const char *text);

    std::uint32_t Count() const { return count_; }
    TLKEntry &Record(std::uint32_t index) { return records_[index]; }

private:
    friend class ::TTLK;

    TLKEntry *records_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    char *texts_ = nullptr;  // every text followed by a zero byte, in entry order
    std::uint64_t used_ = 0;
    std::uint64_t room_ = 0;
};

}  // namespace tlk
