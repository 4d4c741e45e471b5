/*
 * Lays a loaded table out as arrays that comparisons can index, and marks stored layout values
 * that a fresh write would compute differently. The constructor runs once over the text sizes to
 * set a flag per entry, which DifferentFields then only looks up. Records and texts are pointed
 * to, not copied.
 */
#include "tlk/TableView.h"

#include <cstring>

namespace tlk {

namespace {
constexpr std::uint32_t MiscBytes = sizeof(TLKEntry::Misc);
}

TableView::TableView(TTLK &table) {
    table.LoadData();
    count_ = table.GetCount();
    dataOffset_ = table.GetHeader().DataOffset;
    if (count_ == 0) return;
    // The records are one array in entry order.
    records_ = &table.GetRecord(0);
    texts_.resize(count_);
    oddOffset_.resize(count_);
    std::uint32_t position = 0;  // wraps as the writer's running position does
    for (std::uint32_t i = 0; i < count_; ++i) {
        const char *text = table.GetText(i);
        texts_[i] = text != nullptr ? text : "";
        const TLKEntry &record = records_[i];
        // With sizes 5, 0 and 3 the plain offsets are 0, 0 and 5: an entry without text is
        // expected to hold 0, not the running position.
        const std::uint32_t plain = record.Size != 0 ? position : 0;
        oddOffset_[i] = record.Offset != plain;
        position += record.Size;
    }
}

bool TableView::OddDataOffset() const {
    // A table of 3 entries is expected to have its texts at 20 + 120 = 140.
    return dataOffset_ != 20 + 40 * count_;
}

unsigned DifferentFields(const TableView &a, std::uint32_t i, const TableView &b, std::uint32_t j) {
    const TLKEntry &x = a.Record(i);
    const TLKEntry &y = b.Record(j);
    unsigned fields = 0;
    if (x.Unk1 != y.Unk1) fields |= FieldUnk1;
    if (std::memcmp(x.Misc, y.Misc, MiscBytes) != 0) fields |= FieldMisc;
    if (x.Null != y.Null) fields |= FieldNull;
    // A back-to-back Offset follows from the texts before it; only a stored odd one counts.
    if ((a.OddOffset(i) || b.OddOffset(j)) &&
        (a.OddOffset(i) != b.OddOffset(j) || x.Offset != y.Offset))
        fields |= FieldOffset;
    // Size has to be compared first: memcmp reads x.Size bytes from both texts, which fits b's
    // text only when the sizes agree.
    if (x.Size != y.Size || std::memcmp(a.Text(i), b.Text(j), x.Size) != 0) fields |= FieldText;
    if (x.Unk2 != y.Unk2) fields |= FieldUnk2;
    return fields;
}

std::uint32_t MiscNameLength(const TLKEntry &record) {
    // A name that fills Misc has no zero byte, so the search must stop at the field's end.
    const void *zero = std::memchr(record.Misc, 0, MiscBytes);
    return zero != nullptr
               ? static_cast<std::uint32_t>(static_cast<const char *>(zero) - record.Misc)
               : MiscBytes;
}

bool MiscHasHiddenBytes(const TLKEntry &record) {
    for (std::uint32_t k = MiscNameLength(record); k < MiscBytes; ++k)
        if (record.Misc[k] != 0) return true;
    return false;
}

std::int32_t PlainUnk1(const TLKEntry &record) {
    if (record.Size != 0) return 7;
    return record.Misc[0] != 0 ? 6 : 0;
}

}  // namespace tlk
