/*
 * Collects records and pointers to their texts in parallel vectors and writes them out as header,
 * records and texts. Keep and Add both go through Push, which advances the running text position,
 * so the order of these calls is the order in the file. Both forms of Write end in the same path,
 * where too many entries, a failed write or a refusing callback discards the output before the
 * commit.
 */
#include "tlk/TableWriter.h"

#include <cstring>

#include "platform/FileIO.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"

namespace tlk {

namespace {}  // namespace

void TableWriter::Push(const TLKEntry &record, const char *text, bool plainOffset) {
    records_.push_back(record);
    TLKEntry &added = records_.back();
    // Worked out anew because the texts before this entry may not be those of its source table:
    // after texts of 5 and 3 bytes the next one gets 8, and an empty one gets 0.
    if (plainOffset) added.Offset = added.Size != 0 ? position_ : 0;
    texts_.push_back(text);
    position_ += added.Size;  // wraps as the table's own writer does
}

void TableWriter::Keep(const TableView &from, std::uint32_t index) {
    Push(from.Record(index), from.Text(index), !from.OddOffset(index));
}

void TableWriter::Add(const char *text, std::uint32_t size, const char *name,
                      std::uint32_t nameLength, std::int32_t unk2) {
    TLKEntry record{};
    const std::uint32_t length = nameLength < sizeof record.Misc ? nameLength : sizeof record.Misc;
    if (length > 0) std::memcpy(record.Misc, name, length);
    record.Size = size;
    record.Unk2 = unk2;
    // Misc and Size must be set by now, as PlainUnk1 goes by both.
    record.Unk1 = PlainUnk1(record);
    Push(record, text, true);
}

bool TableWriter::Write(const std::string &path, std::string *error,
                        const BeforeReplace &beforeReplace) const {
    platform::SafeFile out;
    if (!out.Open(path.c_str())) {
        *error = platform::FileFailure("create", path);
        return false;
    }
    return Write(out, path, error, beforeReplace);
}

bool TableWriter::Write(platform::SafeFile &out, const std::string &path, std::string *error,
                        const BeforeReplace &beforeReplace) const {
    const std::uint64_t count = records_.size();
    // Keeps DataOffset, the header plus all records, within 32 bits.
    if (count > (0xFFFFFFFFu - sizeof(TLKHeader)) / sizeof(TLKEntry)) {
        *error = "cannot write " + path + ": too many entries for one table";
        out.Discard();
        return false;
    }
    TLKHeader header{};
    std::memcpy(header.Signature, "TLK V3.0", sizeof header.Signature);
    header.EntryCount = static_cast<std::uint32_t>(count);
    header.DataOffset = static_cast<std::uint32_t>(sizeof(TLKHeader) + count * sizeof(TLKEntry));

    bool written = out.Write(&header, sizeof header) &&
                   (count == 0 || out.Write(records_.data(), count * sizeof(TLKEntry)));
    // The texts go out many at a time.
    constexpr std::size_t Batch = 1024;
    platform::ByteSpan spans[Batch];
    for (std::size_t first = 0; written && first < count; first += Batch) {
        const std::size_t n = count - first < Batch ? count - first : Batch;
        // The spans point at the texts themselves, so nothing is joined in memory first; 2500
        // texts go out as 1024, 1024 and 452.
        for (std::size_t k = 0; k < n; ++k)
            spans[k] = {const_cast<char *>(texts_[first + k]), records_[first + k].Size};
        written = out.Write(spans, n);
    }
    if (!written) {
        *error = platform::FileFailure("write", path);
        out.Discard();
        return false;
    }
    if (beforeReplace && !beforeReplace(error)) {
        out.Discard();
        return false;
    }
    return platform::CommitOrSay(out, path, error);
}

}  // namespace tlk
