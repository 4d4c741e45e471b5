// Loading and reading a talk table.
#include "tlk/TTLK.h"

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/Memory.h"

using GlobalExceptions::RaiseMemAllocError;
using GlobalExceptions::RaiseTLKError;
using GlobalExceptions::RaiseWin32Error;

std::uint8_t LowerCaseTable[256];

// Starts from the identity map and lowercases the 256 bytes in place, so slot b ends up holding
// the lowercase of byte b: slot 65 ('A') becomes 97. The explicit length carries the conversion
// past the zero byte in slot 0.
void BuildLowerCaseTable() {
    for (int i = 0; i < 256; ++i) LowerCaseTable[i] = static_cast<std::uint8_t>(i);
    platform::CharLowerBuffer(reinterpret_cast<char *>(LowerCaseTable), 256);
}

namespace {

// Closes the file (and runs any clean-up) without losing the error code to report.
template <typename Cleanup>
[[noreturn]] void FailWin32(platform::FileHandle file, const char *operation, const char *location,
                            Cleanup cleanup) {
    // Read first, since the clean-up or CloseFile may replace the system's last error. It is put
    // back just before RaiseWin32Error, which is not handed the code.
    const int code = platform::LastErrorCode();
    cleanup();
    if (file != platform::InvalidFile) platform::CloseFile(file);
    platform::SetLastErrorCode(code);
    RaiseWin32Error(operation, location);
}

constexpr std::uint64_t Max32 = 0xFFFFFFFFu;

}  // namespace

// Opens nothing: the first getter that needs records or texts loads them from FileName.
TTLK::TTLK(const char *fileName)
    : FileName(fileName),
      ExpectedSignature("TLK V3.0"),
      Header{},
      Entries(nullptr),
      Capacity(0),
      Texts(nullptr),
      TextBufSizes(nullptr),
      TableLoaded(false),
      DataLoaded(false),
      LayoutChanged(false),
      Modified(false),
      TextBlock(nullptr),
      TextBlockSize(0),
      MiscText{} {
    BuildLowerCaseTable();
}

// The texts go first, because FreeData counts them by Header.EntryCount, which FreeTable sets to
// zero; the other order would leak the buffers allocated on their own.
TTLK::~TTLK() {
    FreeData();
    FreeTable();
}

void TTLK::SetFileName(const char *fileName) {
    CloseTable();
    FileName = fileName;
}

// Unsaved changes are dropped, but FileName is kept, so the next getter loads the file afresh.
void TTLK::CloseTable() {
    FreeData();
    FreeTable();
    LayoutChanged = false;
    Modified = false;
}

void TTLK::FreeTable() {
    std::memset(&Header, 0, sizeof Header);
    platform::HeapRelease(Entries);
    Entries = nullptr;
    TableLoaded = false;
}

bool TTLK::InTextBlock(const char *buffer) const {
    return TextBlock != nullptr && buffer >= TextBlock && buffer < TextBlock + TextBlockSize;
}

// Empties the slot but releases only a buffer allocated on its own. A text inside TextBlock shares
// that allocation with the others and goes with it in FreeData.
void TTLK::FreeTextBuffer(std::uint32_t index) {
    char *buffer = Texts[index];
    if (buffer != nullptr && !InTextBlock(buffer)) platform::HeapRelease(buffer);
    Texts[index] = nullptr;
    TextBufSizes[index] = 0;
}

// Also cleans up after a half-finished LoadData, when Texts may be null or hold null slots.
// TextBlock and its size must stay set until the loop ends, or InTextBlock would take shared texts
// for separate allocations.
void TTLK::FreeData() {
    if (Texts != nullptr) {
        for (std::uint32_t i = 0; i < Header.EntryCount; ++i) {
            char *buffer = Texts[i];
            if (buffer != nullptr && !InTextBlock(buffer)) platform::HeapRelease(buffer);
        }
        platform::HeapRelease(Texts);
        Texts = nullptr;
    }
    platform::HeapRelease(TextBufSizes);
    TextBufSizes = nullptr;
    platform::HeapRelease(TextBlock);
    TextBlock = nullptr;
    TextBlockSize = 0;
    DataLoaded = false;
}

// TableLoaded is set only at the very end, so after a throw the next call tries again from the
// start.
void TTLK::LoadTable() {
    if (TableLoaded) return;

    const platform::FileHandle file = platform::OpenForReading(FileName);
    if (file == platform::InvalidFile)
        RaiseWin32Error("CreateFile", "{91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}");

    // Missing header bytes read as zero.
    std::memset(&Header, 0, sizeof Header);
    if (!platform::ReadBytes(file, &Header, sizeof Header))
        FailWin32(file, "ReadFile", "{D80F9E13-A923-4f9e-A4ED-8402FC188A2A}", [] {});

    // A file cut short is judged here: an empty one leaves zero bytes and fails the comparison,
    // while the eight signature bytes alone pass as a table of zero entries.
    if (Header.Reserved != 0 || std::memcmp(Header.Signature, ExpectedSignature, 8) != 0) {
        platform::CloseFile(file);
        RaiseTLKError("TTLK::LoadTable", "this is a not TLK file!",
                      GlobalExceptions::ETLKError::Kind::NotATable);
    }

    // Computed in 64 bits, as a count near 2^32 would wrap when the slack is added. The largest
    // count accepted is 107,373,927: with the slack that makes 107,374,182 records of 40 bytes, or
    // 4,294,967,280 bytes, just under the limit.
    const std::uint64_t capacity = std::uint64_t{Header.EntryCount} + CapacitySlack;
    // Records missing from the file load as empty entries, up to what the record array
    // can hold; a count beyond that is damage, not a want of memory.
    if (capacity * sizeof(TLKEntry) > Max32) {
        std::uint64_t size = 0;
        // Asked while the handle is still open; a failure only drops the file size from the
        // message.
        const bool known = platform::FileSize(file, &size);
        platform::CloseFile(file);
        char reason[160];
        if (known)
            std::snprintf(reason, sizeof reason,
                          "the table is damaged: it claims %u entries, more than a file of %llu "
                          "bytes can hold",
                          Header.EntryCount, static_cast<unsigned long long>(size));
        else
            std::snprintf(reason, sizeof reason,
                          "the table is damaged: it claims %u entries, more than a table can hold",
                          Header.EntryCount);
        RaiseTLKError("TTLK::LoadTable", reason, GlobalExceptions::ETLKError::Kind::Damaged);
    }
    Capacity = static_cast<std::uint32_t>(capacity);
    void *entries = platform::HeapAllocZeroed(capacity * sizeof(TLKEntry));
    if (entries == nullptr) {
        platform::CloseFile(file);
        RaiseMemAllocError("{BF6B2677-5273-413f-88FB-A685A2279320}");
    }
    Entries = static_cast<TLKEntry *>(entries);

    // Records the file does not hold stay zero: empty entries.
    if (!platform::ReadBytes(file, Entries, std::uint64_t{Header.EntryCount} * sizeof(TLKEntry)))
        FailWin32(file, "ReadFile", "{4D24E19C-C891-4295-83BC-B43DCCBAAF3D}",
                  [this] { FreeTable(); });

    platform::CloseFile(file);
    TableLoaded = true;
}

void TTLK::LoadData() {
    if (!TableLoaded) LoadTable();
    if (DataLoaded) return;

    const std::uint32_t count = Header.EntryCount;
    constexpr const char *NoMemory = "{8F57FAE0-860C-486c-8CCE-708E1AEB7C77}";

    // Every entry gets a buffer of Size + 1 bytes; all of them share one block, laid
    // out in entry order, zero-filled so that texts cut short by the end of the file
    // read as zero bytes and every text is terminated.
    std::uint64_t total = 0;
    // A Size of 0xFFFFFFFF needs 2^32 bytes, which the 32-bit TextBufSizes would store as 0. The
    // sum itself cannot wrap: fewer than 2^32 entries of at most 2^32 bytes stay below 2^64.
    bool fits = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t size = Entries[i].Size;
        if (size + 1 > Max32) fits = false;
        total += size + 1;
    }
    // Sized by Capacity, as Entries is, so the spare slots exist in all three arrays.
    TextBufSizes = static_cast<std::uint32_t *>(
        platform::HeapAllocZeroed(std::uint64_t{Capacity} * sizeof(std::uint32_t)));
    Texts =
        static_cast<char **>(platform::HeapAllocZeroed(std::uint64_t{Capacity} * sizeof(char *)));
    if (TextBufSizes == nullptr || Texts == nullptr || !fits) {
        FreeData();
        RaiseMemAllocError(NoMemory);
    }
    // Each entry adds at least its terminator, so total is zero only for a table without entries,
    // and TextBlock then stays null.
    if (total > 0) {
        TextBlock = static_cast<char *>(platform::HeapAllocZeroed(total));
        if (TextBlock == nullptr) {
            FreeData();
            RaiseMemAllocError(NoMemory);
        }
        TextBlockSize = total;
    }
    // Sizes 3, 0 and 5 put the texts at offsets 0, 4 and 5 of an 11-byte block; the empty text
    // still has a byte of its own.
    char *cursor = TextBlock;
    for (std::uint32_t i = 0; i < count; ++i) {
        Texts[i] = cursor;
        TextBufSizes[i] = Entries[i].Size + 1;
        cursor += std::uint64_t{Entries[i].Size} + 1;
    }

    const platform::FileHandle file = platform::OpenForReading(FileName);
    if (file == platform::InvalidFile)
        FailWin32(file, "CreateFile", "{42BF9CDB-59BF-4b13-AF34-865C8A6B6A5D}",
                  [this] { FreeData(); });
    // The position is a signed 32-bit distance: a DataOffset of 2^31 or more fails.
    if (!platform::SeekFromStart(file, static_cast<std::int32_t>(Header.DataOffset)))
        FailWin32(file, "SetFilePointer", "{03BBC4FB-971B-48f2-A2BB-C2165FF88B09}",
                  [this] { FreeData(); });

    // The texts follow one another from DataOffset; read them straight into their
    // buffers, many per system call, until the end of the file.
    bool failed = false;
    // The result is ignored because false means either a failed read or the end of the file, and
    // `failed` tells them apart.
    ForEachTextBatch([&](const platform::ByteSpan *spans, std::uint32_t n) {
        bool endOfFile = false;
        failed = !platform::ReadInto(file, spans, n, &endOfFile);
        return !failed && !endOfFile;
    });
    if (failed)
        FailWin32(file, "ReadFile", "{A1473264-2771-4d98-AF01-5E192033CEE3}",
                  [this] { FreeData(); });

    platform::CloseFile(file);
    // Set last: until then TextView returns an empty view, and a throw above leaves the next call
    // to start over.
    DataLoaded = true;
}

// Each span covers Size bytes and leaves out the terminator, which therefore stays zero when a
// load reads into the buffers.
bool TTLK::ForEachTextBatch(
    const std::function<bool(const platform::ByteSpan *, std::uint32_t)> &transfer) const {
    const std::uint32_t count = Header.EntryCount;
    constexpr std::uint32_t Batch = 1024;
    platform::ByteSpan spans[Batch];
    for (std::uint32_t first = 0; first < count; first += Batch) {
        // 2,500 entries go out as 1,024, 1,024 and 452.
        const std::uint32_t n = count - first < Batch ? count - first : Batch;
        for (std::uint32_t k = 0; k < n; ++k)
            spans[k] = {Texts[first + k], Entries[first + k].Size};
        if (!transfer(spans, n)) return false;
    }
    return true;
}

// Must follow a load: EntryCount starts at zero, which would refuse every index. The getters index
// the arrays right after this call and rely on it to throw.
void TTLK::CheckIndex(std::uint32_t index, const char *location) const {
    if (index >= Header.EntryCount) RaiseTLKError(location, "invalid index!");
}

std::uint32_t TTLK::GetCount() {
    LoadTable();
    return Header.EntryCount;
}

// The result points either into the record or to MiscText, which the next full-length name
// overwrites.
const char *TTLK::GetMisc(std::uint32_t index) {
    LoadTable();
    CheckIndex(index, "TTLK::GetMisc");
    const char *misc = Entries[index].Misc;
    if (std::memchr(misc, 0, sizeof Entries[index].Misc) != nullptr) return misc;
    // A full 22-character name has no terminator inside the record.
    std::memcpy(MiscText, misc, sizeof Entries[index].Misc);
    MiscText[sizeof Entries[index].Misc] = '\0';
    return MiscText;
}

// The one getter here that needs the texts; the others load only the records.
const char *TTLK::GetText(std::uint32_t index) {
    LoadData();
    CheckIndex(index, "TTLK::GetText");
    return Texts[index];
}

std::int32_t TTLK::GetUnk1(std::uint32_t index) {
    LoadTable();
    CheckIndex(index, "TTLK::GetUnk1");
    return Entries[index].Unk1;
}

std::int32_t TTLK::GetUnk2(std::uint32_t index) {
    LoadTable();
    CheckIndex(index, "TTLK::GetUnk2");
    return Entries[index].Unk2;
}

// Answers from the record, so for a file cut short it can exceed the number of bytes actually
// read.
std::uint32_t TTLK::GetTextSize(std::uint32_t index) {
    LoadTable();
    CheckIndex(index, "TTLK::GetTextSize");
    return Entries[index].Size;
}

const TLKHeader &TTLK::GetHeader() {
    LoadTable();
    return Header;
}

// Hands out the slot in Entries itself, not a copy, so CloseTable leaves the reference dangling.
const TLKEntry &TTLK::GetRecord(std::uint32_t index) {
    LoadTable();
    CheckIndex(index, "TTLK::GetRecord");
    return Entries[index];
}
