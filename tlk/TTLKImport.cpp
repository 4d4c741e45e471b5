// Tables that come from text rather than from a file.
#include <cstring>

#include "platform/Memory.h"
#include "tlk/TTLK.h"
#include "tlk/TableImage.h"

using GlobalExceptions::RaiseMemAllocError;

// Gets the new arrays before the old table is freed, so running out of memory leaves the table's
// contents as they were. On success the image's records and text block pass to the table.
void TTLK::Adopt(tlk::TableImage &image) {
    constexpr const char *NoMemory = "{9727E299-D3C4-473b-8085-8C58A82CE538}";
    const std::uint32_t count = image.count_;
    const std::uint64_t capacity = std::uint64_t{count} + CapacitySlack;
    auto *sizes =
        static_cast<std::uint32_t *>(platform::HeapAllocZeroed(capacity * sizeof(std::uint32_t)));
    auto *texts = static_cast<char **>(platform::HeapAllocZeroed(capacity * sizeof(char *)));
    void *records = sizes && texts
                        ? platform::HeapResize(image.records_, capacity * sizeof(TLKEntry))
                        : nullptr;
    if (records == nullptr) {
        platform::HeapRelease(sizes);
        platform::HeapRelease(texts);
        RaiseMemAllocError(NoMemory);
    }
    image.records_ = static_cast<TLKEntry *>(records);
    // Spare slots must be zero in all three arrays, because AddEntry fills them without clearing
    // them first.
    std::memset(image.records_ + count, 0, (capacity - count) * sizeof(TLKEntry));
    // Give back the text block's spare room; keeping it is harmless when that fails.
    if (image.texts_ != nullptr && image.used_ < image.room_) {
        if (void *shrunk = platform::HeapResize(image.texts_, image.used_)) {
            image.texts_ = static_cast<char *>(shrunk);
            image.room_ = image.used_;
        }
    }

    FreeData();
    FreeTable();
    FileName = nullptr;
    std::memcpy(Header.Signature, ExpectedSignature, sizeof Header.Signature);
    Header.Reserved = 0;
    Header.EntryCount = count;
    Header.DataOffset = 20 + 40 * count;
    Entries = image.records_;
    Capacity = static_cast<std::uint32_t>(capacity);
    Texts = texts;
    TextBufSizes = sizes;
    TextBlock = image.texts_;
    TextBlockSize = image.used_;
    char *cursor = TextBlock;
    // The texts lie end to end, each with its zero byte: sizes 5 and 0 give starts 0 and 6 and
    // buffer sizes 6 and 1. SetText relies on these sizes to stay out of the next text.
    for (std::uint32_t i = 0; i < count; ++i) {
        Texts[i] = cursor;
        TextBufSizes[i] = Entries[i].Size + 1;
        cursor += std::uint64_t{Entries[i].Size} + 1;
    }
    TableLoaded = true;
    DataLoaded = true;
    // While this is false, SaveTable writes the image's Offsets as they stand.
    LayoutChanged = false;
    Modified = true;

    // Both blocks now belong to the table; an image still holding them would be a second owner.
    image.records_ = nullptr;
    image.texts_ = nullptr;
    image.count_ = image.capacity_ = 0;
    image.used_ = image.room_ = 0;
}
