// Writing a talk table back to disk.
#include <cstring>
#include <memory>

#include "platform/Memory.h"
#include "platform/SafeFile.h"
#include "tlk/TTLK.h"

using GlobalExceptions::RaiseWin32Error;

namespace {
constexpr const char *TextWriteTag = "{09B4C4CA-4275-405c-8590-0F74910A0069}";
}

void TTLK::SaveTable() {
    SaveTable(FileName);
}

void TTLK::SaveTable(const char *fileName) {
    // All texts are in memory before the target is touched, so writing over the
    // attached file itself is safe.
    if (!DataLoaded) LoadData();
    const std::uint32_t count = Header.EntryCount;
    if (LayoutChanged) {
        UpdateOffsets();
    } else {
        // The texts always go directly after the records; the header must say so even
        // when the loaded file had them elsewhere. The entries' Offsets are relative to
        // DataOffset and stay right.
        Header.DataOffset = 20 + 40 * count;
    }

    // The old file stays untouched until the new one is complete on disk.
    platform::SafeFile out;
    if (!out.Open(fileName))
        RaiseWin32Error("CreateFile", "{261769DE-DC31-4972-BDFD-9BE836CEAF35}");
    if (!out.Write(&Header, sizeof Header)) {
        out.Discard();
        RaiseWin32Error("WriteFile", "{72014FCF-9625-4b92-A126-D118EB7A8038}");
    }
    if (!out.Write(Entries, std::uint64_t{count} * sizeof(TLKEntry))) {
        out.Discard();
        RaiseWin32Error("WriteFile", "{46D80328-4058-44ae-88DF-CBDE889311CD}");
    }
    if (!WriteTexts(out)) {
        out.Discard();
        RaiseWin32Error("WriteFile", TextWriteTag);
    }
    switch (out.Commit()) {
        case platform::SafeFile::CommitResult::Ok:
            break;
        case platform::SafeFile::CommitResult::FlushFailed:
            RaiseWin32Error("WriteFile", TextWriteTag);
        case platform::SafeFile::CommitResult::ReplaceFailed:
            RaiseWin32Error("CreateFile", "{261769DE-DC31-4972-BDFD-9BE836CEAF35}");
    }
    Modified = false;
    ++SaveEpoch;
}

bool TTLK::WriteTexts(platform::SafeFile &out) const {
    const std::uint32_t count = Header.EntryCount;
    // Most texts are short: gathering them into large writes is much faster than one
    // write each. Without memory for the buffer, write them straight from their buffers.
    constexpr std::size_t BufferSize = std::size_t{1} << 20;
    std::unique_ptr<char, void (*)(void *)> buffer(
        static_cast<char *>(platform::HeapAllocRaw(BufferSize)), platform::HeapRelease);
    if (!buffer) {
        return ForEachTextBatch([&out](const platform::ByteSpan *spans, std::uint32_t n) {
            return out.Write(spans, n);
        });
    }
    std::size_t used = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t size = Entries[i].Size;
        if (size == 0) continue;
        if (used + size > BufferSize) {
            if (!out.Write(buffer.get(), used)) return false;
            used = 0;
        }
        if (size >= BufferSize) {
            if (!out.Write(Texts[i], size)) return false;
            continue;
        }
        std::memcpy(buffer.get() + used, Texts[i], size);
        used += size;
    }
    return used == 0 || out.Write(buffer.get(), used);
}

void TTLK::UpdateOffsets() {
    if (!TableLoaded) LoadTable();
    const std::uint32_t count = Header.EntryCount;
    Header.DataOffset = 40 * count + 20;
    std::uint32_t position = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        TLKEntry &entry = Entries[i];
        if (entry.Size != 0) {
            entry.Unk1 = 7;
            entry.Offset = position;
        } else {
            entry.Offset = 0;
            entry.Unk1 = entry.Misc[0] != 0 ? 6 : 0;
        }
        position += entry.Size;
    }
    LayoutChanged = false;
    ++SaveEpoch;
}
