#pragma once
// A loaded talk table as the comparisons see it: each entry's record and text, and which
// layout fields hold something other than what the writer would compute for them.
#include <cstdint>
#include <vector>

#include "tlk/TTLK.h"

namespace tlk {

// The fields of an entry that tell two entries apart, as bits.
enum EntryField : unsigned {
    FieldUnk1 = 1u << 0,
    FieldMisc = 1u << 1,  // all 22 bytes
    FieldNull = 1u << 2,
    FieldOffset = 1u << 3,  // only where it is not the back-to-back position
    FieldText = 1u << 4,    // Size and every text byte
    FieldUnk2 = 1u << 5,
};

class TableView {
public:
    // Loads the table's texts. The table must stay alive and unchanged while the view is used.
    explicit TableView(TTLK &table);

    std::uint32_t Count() const { return count_; }
    const TLKEntry &Record(std::uint32_t index) const { return records_[index]; }
    // Record(index).Size bytes; zero bytes inside are part of the text.
    const char *Text(std::uint32_t index) const { return texts_[index]; }
    // Whether the stored Offset differs from the position the writer would give the text.
    bool OddOffset(std::uint32_t index) const { return oddOffset_[index] != 0; }
    std::uint32_t DataOffset() const { return dataOffset_; }
    // Whether DataOffset is not where the writer puts the texts (right after the records).
    bool OddDataOffset() const;

private:
    std::uint32_t count_ = 0;
    std::uint32_t dataOffset_ = 0;
    const TLKEntry *records_ = nullptr;
    std::vector<const char *> texts_;
    std::vector<std::uint8_t> oddOffset_;
};

// The fields in which entry i of a differs from entry j of b; 0 when they are the same.
unsigned DifferentFields(const TableView &a, std::uint32_t i, const TableView &b, std::uint32_t j);

// The Misc name: its bytes up to the first zero, at most 22.
std::uint32_t MiscNameLength(const TLKEntry &record);
// Whether Misc holds bytes after its name (bytes a name set by the editor never has).
bool MiscHasHiddenBytes(const TLKEntry &record);

// The Unk1 a recomputation gives an entry: 7 with a text, 6 with only a name, else 0.
std::int32_t PlainUnk1(const TLKEntry &record);

}  // namespace tlk
