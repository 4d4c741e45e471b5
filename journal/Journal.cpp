/*
 * Keeps an append-only record of the edits made to a table, so that unsaved work can be rebuilt
 * later. The writer puts down a hashed header that describes the base file, then one hashed record
 * per step, taken from the table as it stands after the edit; Begin must succeed before a step can
 * be appended. The reader loads the whole file, accepts steps up to the first bad one and replays
 * them over the base. The same steps also yield a list of changes against the base, and an export
 * that works without it.
 */
#include "journal/Journal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

#include "formats/JsonLines.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/SysError.h"
#include "tlk/TableImage.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tlk {

const char *const EditorDataName = "Vardelm TLK editor v0.03a";
namespace {

const char *const JournalFolderName = "tlkedit";

// Put and Cursor::Get copy numbers straight between memory and the file, so a machine of the other
// byte order would read each of them reversed.
static_assert(std::endian::native == std::endian::little, "the journal is written as stored");

constexpr char Magic[8] = {'T', 'L', 'K', 'J', 'R', 'N', 'L', '\0'};
constexpr std::uint32_t Version = 1;
// The length and the hash both cover the body alone, without these 12 bytes: a body of 100 bytes
// takes 112 in the file.
constexpr std::size_t RecordHead = 12;  // u32 length, u64 hash
constexpr std::uint8_t FlagUndo = 1;
constexpr std::uint8_t FlagLayout = 2;
// A state record's flags per entry.
constexpr std::uint8_t StateReview = 1;
// Tells an entry with an empty original from one that has none, since both are written with a
// length of 0.
constexpr std::uint8_t StateOriginal = 2;
constexpr const char *Extension = ".tlkjournal";

namespace fs = std::filesystem;

// Goes through u8string because a path made from a plain string is read in the system's narrow
// encoding, which on Windows need not be UTF-8.
fs::path PathOf(const std::string &utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Means the same in every process, so it can be stored in the header and used to sort journals by
// age.
std::int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Does not jump when the system time is set, which makes it fit for measuring the age of the last
// sync; it is not written to the file.
std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Call it right after the failing call: another system call in between, even closing the file, may
// replace the last error code.
std::string SystemError(const std::string &what) {
    return what + ": " + platform::SystemErrorText(platform::LastErrorCode());
}

// Takes over the exception, which is thrown as a pointer, and deletes it once the text is copied;
// the caller must not use it afterwards.
std::string ExceptionText(GlobalExceptions::Exception *e) {
    std::string text = e->GetErrorText();
    delete e;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The type decides how many bytes the field takes in the file, which is why the calls name it: a
// literal 0 would otherwise be written as an int.
template <typename T>
void Put(std::string &out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The length field has 16 bits, so text is cut after 65,535 bytes; anything that may be longer
// needs a 32-bit length, as the originals in StateChanged have.
void PutText(std::string &out, const std::string &text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(length));
    out.append(text, 0, length);
}

// Reads the journal's bytes in order; every read fails once past the end.
class Cursor {
public:
    // Keeps a reference to the bytes, so they must outlive the cursor, and expects at <= end <=
    // bytes.size(): the reads subtract these and would wrap around otherwise.
    Cursor(const std::string &bytes, std::size_t at, std::size_t end)
        : bytes_(bytes), at_(at), end_(end) {}
    template <typename T>
    bool Get(T *value) {
        // Compares with what is left instead of adding to at_, so a huge length taken from a
        // damaged file cannot overflow the sum.
        if (end_ - at_ < sizeof(T)) return false;
        std::memcpy(value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool GetText(std::string *text) {
        std::uint16_t length;
        if (!Get(&length) || end_ - at_ < length) return false;
        text->assign(bytes_, at_, length);
        at_ += length;
        return true;
    }
    bool GetLong(std::string *text) {
        std::uint32_t length;
        if (!Get(&length) || end_ - at_ < length) return false;
        text->assign(bytes_, at_, length);
        at_ += length;
        return true;
    }
    bool Skip(std::size_t n) {
        if (end_ - at_ < n) return false;
        at_ += n;
        return true;
    }
    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::string &bytes_;
    std::size_t at_;
    std::size_t end_;
};

// Accepts only ranges in ascending order without overlap, which the replay relies on: 3-5 followed
// by 6-8 passes, 3-5 followed by 5-8 does not. A false count does no harm, because the reads fail
// as soon as the data ends.
bool ReadRanges(Cursor &in, std::vector<TLKRange> *ranges) {
    std::uint32_t n;
    if (!in.Get(&n)) return false;
    for (std::uint32_t k = 0; k < n; ++k) {
        TLKRange range;
        if (!in.Get(&range.First) || !in.Get(&range.Last) || range.First > range.Last) return false;
        if (!ranges->empty() && range.First <= ranges->back().Last) return false;
        ranges->push_back(range);
    }
    return true;
}

// Walks `count` entries (record, buffer flag, text) from the cursor on.
template <typename Visit>
bool WalkEntries(Cursor &in, const std::string &bytes, std::uint64_t count, Visit visit) {
    for (std::uint64_t k = 0; k < count; ++k) {
        TLKEntry record;
        std::uint8_t hasText;
        if (!in.Get(&record) || !in.Get(&hasText) || hasText > 1) return false;
        // Points into the journal's own bytes and has no closing zero; the length is record.Size.
        const char *text = hasText ? bytes.data() + in.At() : nullptr;
        if (hasText && !in.Skip(record.Size)) return false;
        // An entry without a buffer must claim no text, or a visitor would take Size as the length
        // of a null pointer.
        if (!hasText && record.Size != 0) return false;
        visit(record, text);
    }
    return true;
}

// Last belongs to the range, so 3-5 counts 3 entries. The sum has 64 bits because a single range
// from 0 to 0xFFFFFFFF already holds one more than 32 bits can tell.
std::uint64_t EntriesIn(const std::vector<TLKRange> &ranges) {
    std::uint64_t n = 0;
    for (const TLKRange &r : ranges) n += std::uint64_t{r.Last} - r.First + 1;
    return n;
}

}  // namespace

// ---- The base ------------------------------------------------------------------------

bool HashFile(const std::string &path, std::uint64_t *hash, std::uint64_t *size,
              std::string *error) {
    const platform::FileHandle file = platform::OpenSharedForReading(path.c_str());
    if (file == platform::InvalidFile) {
        *error = SystemError("cannot open " + path);
        return false;
    }
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    // Hashing in pieces of 1 MiB keeps a large file out of memory and gives the same value as
    // hashing it whole.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t total = 0;
    for (;;) {
        std::uint64_t got = 0;
        if (!platform::ReadBytes(file, buffer.data(), buffer.size(), &got)) {
            *error = SystemError("cannot read " + path);
            platform::CloseFile(file);
            return false;
        }
        // A read that succeeds with no bytes marks the end of the file; a short read does not, and
        // the loop goes on.
        if (got == 0) break;
        XXH3_64bits_update(&state, buffer.data(), got);
        total += got;
    }
    platform::CloseFile(file);
    *hash = XXH3_64bits_digest(&state);
    *size = total;
    return true;
}

bool JournalBase::OfFile(const std::string &path, const std::string &codePage, JournalBase *base,
                         std::string *error) {
    // Filled apart from the caller's base, which therefore keeps its old value when the time or
    // the hash cannot be read.
    JournalBase result;
    result.hasFile = true;
    result.path = path;
    result.codePage = codePage;
    std::error_code ec;
    // The time is only recorded: BaseUnchanged compares size and hash, so a file that was touched
    // but holds the same bytes still counts as unchanged.
    const auto time = fs::last_write_time(PathOf(path), ec);
    if (ec) {
        *error = "cannot read the time of " + path + ": " + ec.message();
        return false;
    }
    result.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::file_clock::to_sys(time).time_since_epoch())
                          .count();
    if (!HashFile(path, &result.hash, &result.size, error)) return false;
    *base = std::move(result);
    return true;
}

// Sets nothing but the code page: a table that was never saved has no file to hash, check or load.
JournalBase JournalBase::Unnamed(const std::string &codePage) {
    JournalBase base;
    base.codePage = codePage;
    return base;
}

std::string DefaultJournalFolder() {
    return JournalFolderIn(platform::UserDataFolder());
}

std::string JournalFolderIn(const std::string &dataFolder) {
    // Without this an empty data folder would give the relative path tlkedit/recovery, and
    // journals would land in whatever folder is current.
    if (dataFolder.empty()) return {};
    return Utf8Of(PathOf(dataFolder) / PathOf(JournalFolderName) / "recovery");
}

// ---- Writing ---------------------------------------------------------------------------

JournalWriter::~JournalWriter() {
    Close();
}

// Starts at 1 and gives no number twice within a run, also when several threads ask. A journal
// uses these ids only to link its own steps.
std::uint64_t JournalWriter::NewTableId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// Closes a journal that is still open but leaves its file in place; only Discard removes one. On
// failure the writer stays closed, so later steps are refused by Append.
bool JournalWriter::Begin(const std::string &folder, const JournalBase &base, std::string *error) {
    Close();
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    if (ec) {
        *error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }
    const std::uint32_t pid = platform::CurrentProcessId();
    const std::int64_t started = WallNanoseconds();
    std::string name = base.hasFile ? Utf8Of(PathOf(base.path).filename()) : "unnamed";
    if (name.empty()) name = "table";
    // Unique among the journals of every process: the id, the time and a counter.
    static std::atomic<std::uint32_t> counter{0};
    std::string path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The start time goes in as milliseconds: dialog.tlk opened by process 42 at 5,000,000,000
        // ns becomes dialog.tlk-42-5000-0.tlkjournal. The counter rises with each attempt, so no
        // retry repeats a name.
        path = Utf8Of(PathOf(folder) / PathOf(name + "-" + std::to_string(pid) + "-" +
                                              std::to_string(started / 1000000) + "-" +
                                              std::to_string(counter++) + Extension));
        file_ = platform::CreateForAppending(path.c_str());
        if (file_ != platform::InvalidFile) break;
        // Only a name already taken is worth another attempt; a missing right or a full disk would
        // fail the same way a hundred times.
        if (platform::LastErrorCode() != platform::ErrorFileExists) break;
    }
    if (file_ == platform::InvalidFile) {
        *error = SystemError("cannot create the journal " + path);
        return false;
    }

    std::string header(Magic, sizeof Magic);
    Put<std::uint32_t>(header, Version);
    Put<std::uint32_t>(header, 0);  // the length, filled in below
    Put<std::uint32_t>(header, base.hasFile ? 1 : 0);
    Put<std::uint64_t>(header, base.size);
    Put<std::int64_t>(header, base.modified);
    Put<std::uint64_t>(header, base.hash);
    Put<std::uint32_t>(header, pid);
    Put<std::uint64_t>(header, platform::ProcessStartMark(pid));
    Put<std::int64_t>(header, started);
    PutText(header, base.path);
    PutText(header, base.codePage);
    // Counts what follows the length field: the 16 bytes up to its end are taken off, the 8 of the
    // closing hash added. A path of 10 bytes and a code page name of 6 make 84 bytes so far, so 76
    // is stored.
    const auto length = static_cast<std::uint32_t>(header.size() + 8 - 16);
    std::memcpy(header.data() + 12, &length, sizeof length);
    // Must come last, since the hash covers every byte before it, the patched length included.
    Put<std::uint64_t>(header, XXH3_64bits(header.data(), header.size()));
    if (!platform::WriteBytes(file_, header.data(), header.size())) {
        *error = SystemError("cannot write the journal " + path);
        platform::CloseFile(file_);
        file_ = platform::InvalidFile;
        // A journal with half a header could not be opened, yet FindJournals would go on listing
        // it as an error.
        platform::RemoveFile(path.c_str());
        return false;
    }
    path_ = path;
    folder_ = folder;
    steps_ = 0;
    tableIds_.clear();
    // Zero stands for long ago, so the first step is normally synced at once.
    lastSync_ = 0;
    // The header itself has not been synced yet, so Sync has work to do even before the first
    // step.
    unsynced_ = true;
    folderSynced_ = false;
    return true;
}

// Begins a record in the reused buffer, with 12 blank bytes in front that Append fills in. The
// table must already be in its state after the edit: the layout flag and the entry count taken
// here are what a replay restores and checks. With the name "Paste" the fields after the blank
// bytes take 19 bytes.
void JournalWriter::StartBody(std::string &body, JournalStepKind kind, TTLK &table, bool undo,
                              const std::string &name) {
    body.clear();
    body.append(RecordHead, '\0');
    Put<std::uint8_t>(body, static_cast<std::uint8_t>(kind));
    std::uint8_t flags = undo ? FlagUndo : 0;
    if (table.GetChangeFlags().LayoutChanged) flags |= FlagLayout;
    Put<std::uint8_t>(body, flags);
    Put<std::uint16_t>(body, 0);
    // Steps count from 1. steps_ rises only once Append has written the record, so a step that
    // failed to be written leaves no gap in the numbers.
    Put<std::uint32_t>(body, steps_ + 1);
    Put<std::uint32_t>(body, table.IsDataLoaded() ? table.LoadedCount() : 0);
    PutText(body, name);
}

namespace {

void PutRanges(std::string &body, std::span<const TLKRange> ranges) {
    Put<std::uint32_t>(body, static_cast<std::uint32_t>(ranges.size()));
    for (const TLKRange &r : ranges) {
        Put<std::uint32_t>(body, r.First);
        Put<std::uint32_t>(body, r.Last);
    }
}

// The flag byte keeps a null text apart from an empty one. WalkEntries refuses a null text whose
// record has a Size other than 0, so such an entry would make the reader stop at this step.
void PutEntry(std::string &body, TTLK &table, std::uint32_t i) {
    const TLKEntry &record = table.GetRecord(i);
    const char *text = table.GetText(i);
    body.append(reinterpret_cast<const char *>(&record), sizeof record);
    body.push_back(text != nullptr ? 1 : 0);
    if (text != nullptr) body.append(text, record.Size);
}

// Runs a step's writing; a table error or a lack of memory becomes its text.
template <typename F>
bool Guard(std::string *error, F f) {
    // The steps report failure through a bool and a text, so these two exceptions end here; any
    // other passes through to the caller.
    try {
        return f();
    } catch (GlobalExceptions::Exception *e) {
        *error = "the journal: " + ExceptionText(e);
    } catch (const std::bad_alloc &) {
        *error = "the journal: not enough memory";
    }
    return false;
}

}  // namespace

// Stores the changed entries whole, as they are now, so a replay overwrites them without needing
// to know what was there before.
bool JournalWriter::Changed(TTLK &table, std::span<const TLKRange> ranges, bool undo,
                            const std::string &name, std::string *error) {
    return RangesWithEntries(JournalStepKind::Changed, table, ranges, undo, name, error);
}

// The ranges are the places the entries have after the insertion. With 2-3 and 6-6, the 6 already
// counts the two entries put in at 2.
bool JournalWriter::Inserted(TTLK &table, std::span<const TLKRange> ranges, bool undo,
                             const std::string &name, std::string *error) {
    return RangesWithEntries(JournalStepKind::Inserted, table, ranges, undo, name, error);
}

bool JournalWriter::RangesWithEntries(JournalStepKind kind, TTLK &table,
                                      std::span<const TLKRange> ranges, bool undo,
                                      const std::string &name, std::string *error) {
    return Guard(error, [&] {
        StartBody(body_, kind, table, undo, name);
        PutRanges(body_, ranges);
        // The index has 64 bits because a 32-bit one could never pass a Last of 0xFFFFFFFF, and
        // the loop would not end.
        for (const TLKRange &r : ranges)
            for (std::uint64_t i = r.First; i <= r.Last; ++i)
                PutEntry(body_, table, static_cast<std::uint32_t>(i));
        return Append(body_, error);
    });
}

// The ranges are the places the entries had before the removal, while the count in the record is
// the one after it. The removed texts are not stored; an undo has to write them as an insertion.
bool JournalWriter::Removed(TTLK &table, std::span<const TLKRange> ranges, bool undo,
                            const std::string &name, std::string *error) {
    return Guard(error, [&] {
        StartBody(body_, JournalStepKind::Removed, table, undo, name);
        PutRanges(body_, ranges);
        return Append(body_, error);
    });
}

// Each state takes its index, a flag byte and two texts with 32-bit lengths: an original of 3
// bytes and an empty extra make 16 bytes. Open steps over exactly this layout and StatesOf reads
// it, so the three must change together.
bool JournalWriter::StateChanged(TTLK &table, std::span<const EntryState> states, bool undo,
                                 const std::string &name, std::string *error) {
    return Guard(error, [&] {
        StartBody(body_, JournalStepKind::State, table, undo, name);
        Put<std::uint32_t>(body_, static_cast<std::uint32_t>(states.size()));
        for (const EntryState &state : states) {
            Put<std::uint32_t>(body_, state.index);
            Put<std::uint8_t>(body_,
                              static_cast<std::uint8_t>((state.review ? StateReview : 0) |
                                                        (state.hasOriginal ? StateOriginal : 0)));
            Put<std::uint32_t>(body_, static_cast<std::uint32_t>(state.original.size()));
            body_ += state.original;
            Put<std::uint32_t>(body_, static_cast<std::uint32_t>(state.extra.size()));
            body_ += state.extra;
        }
        return Append(body_, error);
    });
}

// The id stands for an exchange of two tables rather than for one of them. Its first use writes
// the whole new table; undoing or redoing that exchange later passes the same id and writes only a
// Swap, because the replay has kept the other table aside.
bool JournalWriter::Replaced(TTLK &table, std::uint64_t id, bool undo, const std::string &name,
                             std::string *error) {
    return Guard(error, [&] {
        const bool known = std::find(tableIds_.begin(), tableIds_.end(), id) != tableIds_.end();
        StartBody(body_, known ? JournalStepKind::Swap : JournalStepKind::Table, table, undo, name);
        Put<std::uint64_t>(body_, id);
        if (!known) {
            const std::uint32_t count = table.IsDataLoaded() ? table.LoadedCount() : 0;
            Put<std::uint32_t>(body_, count);
            for (std::uint32_t i = 0; i < count; ++i) PutEntry(body_, table, i);
        }
        if (!Append(body_, error)) return false;
        // Remembered only after the record was written: a Swap for an id whose table never reached
        // the file would end the replay with an error.
        if (!known) tableIds_.push_back(id);
        return true;
    });
}

// Expects a body that starts with the 12 blank bytes from StartBody and fills in its length and
// hash. Head and body go out in one write, and the reader drops a record that is cut off.
bool JournalWriter::Append(std::string &body, std::string *error) {
    if (!IsOpen()) {
        *error = "the journal is not open";
        return false;
    }
    const std::uint64_t length = body.size() - RecordHead;
    // The record's length field has 32 bits; a longer body would be stored with a wrong length and
    // end the reading there.
    if (length > 0xFFFFFFFFu) {
        *error = "the journal: a step of more than 4 GiB";
        return false;
    }
    const auto length32 = static_cast<std::uint32_t>(length);
    const std::uint64_t hash = XXH3_64bits(body.data() + RecordHead, length);
    std::memcpy(body.data(), &length32, sizeof length32);
    std::memcpy(body.data() + 4, &hash, sizeof hash);
    if (!platform::WriteBytes(file_, body.data(), body.size())) {
        *error = SystemError("cannot write the journal " + path_);
        return false;
    }
    // From here on the step counts as written. If the sync below fails the result is false, but
    // the number is not given out again.
    ++steps_;
    unsynced_ = true;
    // A step reaches the disk within a second or so: at once when the last sync is
    // older, else at the next step or at the caller's timer.
    if (SteadyNanoseconds() - lastSync_ >= 1000000000) return Sync(error);
    return true;
}

// Returns true without touching the disk when nothing is new, so a timer may call it as often as
// it likes. After a failure unsynced_ stays set and the next call tries again.
bool JournalWriter::Sync(std::string *error) {
    if (!IsOpen() || !unsynced_) return true;
    if (!platform::SyncFile(file_)) {
        *error = SystemError("cannot write the journal " + path_);
        return false;
    }
    // On many systems a new file's name is stored with its folder and could be lost in a power cut
    // although the file was synced. Once per journal is enough, and the result is not checked.
    if (!folderSynced_) {
        platform::SyncFolder(folder_.c_str());
        folderSynced_ = true;
    }
    lastSync_ = SteadyNanoseconds();
    unsynced_ = false;
    return true;
}

// Does not sync first, and keeps path_, which Discard still needs after calling this.
void JournalWriter::Close() {
    if (!IsOpen()) return;
    platform::CloseFile(file_);
    file_ = platform::InvalidFile;
    unsynced_ = false;
}

// Has an effect only while the journal is open: after Close the file stays on the disk, so a
// caller that wants it gone must call this instead of Close.
void JournalWriter::Discard() {
    if (!IsOpen()) return;
    Close();
    platform::RemoveFile(path_.c_str());
    path_.clear();
    steps_ = 0;
    tableIds_.clear();
}

// ---- Reading ---------------------------------------------------------------------------

bool JournalReader::Open(const std::string &path, std::string *error) {
    path_ = path;
    bytes_.clear();
    steps_.clear();
    end_ = 0;
    const platform::FileHandle file = platform::OpenSharedForReading(path.c_str());
    if (file == platform::InvalidFile) {
        *error = SystemError("cannot open " + path);
        return false;
    }
    // Read to the end, however far it has grown meanwhile.
    for (;;) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + (std::size_t{1} << 20));
        std::uint64_t got = 0;
        if (!platform::ReadBytes(file, bytes_.data() + at, std::size_t{1} << 20, &got)) {
            *error = SystemError("cannot read " + path);
            platform::CloseFile(file);
            return false;
        }
        // Cuts the buffer back to what was really read, before the test for the end; otherwise the
        // last round would leave 1 MiB of zeros behind the data.
        bytes_.resize(at + got);
        if (got == 0) break;
    }
    platform::CloseFile(file);

    const auto bad = [&](const char *what) {
        *error = path + ": " + what;
        return false;
    };
    Cursor in(bytes_, 0, bytes_.size());
    char magic[8];
    std::uint32_t length;
    // T is char[8] here, so a single Get reads all eight bytes and fails on a shorter file.
    if (!in.Get(&magic) || std::memcmp(magic, Magic, sizeof magic) != 0)
        return bad("not a recovery journal");
    if (!in.Get(&header_.version) || header_.version != Version)
        return bad("a journal of another version");
    // The length includes the closing 8-byte hash; a smaller value would put the hash's place
    // before the end of the length field.
    if (!in.Get(&length) || bytes_.size() - in.At() < length || length < 8)
        return bad("the journal's header is cut off");
    const std::size_t headerEnd = in.At() + length;
    std::uint64_t stored;
    std::memcpy(&stored, bytes_.data() + headerEnd - 8, sizeof stored);
    if (XXH3_64bits(bytes_.data(), headerEnd - 8) != stored)
        return bad("the journal's header is damaged");
    // Ends before the hash, so a text length in the header cannot reach into it. Bytes left over
    // after the code page are not an error.
    Cursor head(bytes_, in.At(), headerEnd - 8);
    std::uint32_t flags;
    JournalBase &base = header_.base;
    if (!head.Get(&flags) || !head.Get(&base.size) || !head.Get(&base.modified) ||
        !head.Get(&base.hash) || !head.Get(&header_.pid) || !head.Get(&header_.processStart) ||
        !head.Get(&header_.started) || !head.GetText(&base.path) || !head.GetText(&base.codePage))
        return bad("the journal's header is damaged");
    base.hasFile = (flags & 1) != 0;

    // The steps, up to the first one that is cut off or damaged.
    std::size_t at = headerEnd;
    // Marks the end of the last accepted step. A journal with a good header and no whole step is
    // still valid, with end_ right behind the header.
    end_ = at;
    while (bytes_.size() - at >= RecordHead) {
        std::uint32_t bodyLength;
        std::uint64_t hash;
        std::memcpy(&bodyLength, bytes_.data() + at, sizeof bodyLength);
        std::memcpy(&hash, bytes_.data() + at + 4, sizeof hash);
        const std::size_t bodyAt = at + RecordHead;
        // A last step that was only partly written ends the reading here: a length of 500 with 300
        // bytes left is a cut-off record.
        if (bytes_.size() - bodyAt < bodyLength) break;
        if (XXH3_64bits(bytes_.data() + bodyAt, bodyLength) != hash) break;
        // Bounded to this body, so a wrong count or length inside it fails instead of reading on
        // into the next step.
        Cursor body(bytes_, bodyAt, bodyAt + bodyLength);
        JournalStep step;
        std::uint8_t kind, stepFlags;
        std::uint16_t spare;
        if (!body.Get(&kind) || !body.Get(&stepFlags) || !body.Get(&spare) ||
            !body.Get(&step.number) || !body.Get(&step.countAfter) || !body.GetText(&step.name))
            break;
        step.kind = static_cast<JournalStepKind>(kind);
        step.undo = (stepFlags & FlagUndo) != 0;
        step.layoutChanged = (stepFlags & FlagLayout) != 0;
        // Stays false for a kind without a case below, so an unknown kind ends the reading just as
        // a damaged step does.
        bool ok = false;
        switch (step.kind) {
            case JournalStepKind::Changed:
            case JournalStepKind::Inserted:
                ok = ReadRanges(body, &step.ranges);
                // The entries are not copied: the step keeps the place where they start, and
                // EntriesOf or FillTable reads them from there when needed.
                step.dataAt = body.At();
                step.entries = static_cast<std::uint32_t>(EntriesIn(step.ranges));
                // The visitor does nothing, as the walk serves only to check the shape. The later
                // walks over the same bytes can therefore ignore the result.
                ok = ok && WalkEntries(body, bytes_, step.entries, [](auto &, auto) {});
                break;
            case JournalStepKind::Removed:
                ok = ReadRanges(body, &step.ranges);
                break;
            case JournalStepKind::Table:
                ok = body.Get(&step.tableId) && body.Get(&step.entries);
                step.dataAt = body.At();
                ok = ok && WalkEntries(body, bytes_, step.entries, [](auto &, auto) {});
                break;
            case JournalStepKind::Swap:
                ok = body.Get(&step.tableId);
                break;
            case JournalStepKind::State: {
                ok = body.Get(&step.entries);
                step.dataAt = body.At();
                // Stops at the first read that fails, so a false count cannot keep the loop
                // running past the data. The one length variable serves the original first and
                // then the extra.
                for (std::uint32_t k = 0; ok && k < step.entries; ++k) {
                    std::uint32_t index, length;
                    std::uint8_t flags;
                    ok = body.Get(&index) && body.Get(&flags) && body.Get(&length) &&
                         body.Skip(length) && body.Get(&length) && body.Skip(length);
                }
                break;
            }
        }
        // A body with a good hash but a shape we do not know: written by a newer
        // program or damaged; nothing after it can be trusted either.
        if (!ok || !body.AtEnd()) break;
        steps_.push_back(std::move(step));
        // Moves on only past an accepted step, so any break above leaves end_ behind the last good
        // one.
        at = bodyAt + bodyLength;
        end_ = at;
    }
    return true;
}

bool JournalReader::WriterAlive() const {
    if (!platform::IsProcessAlive(header_.pid)) return false;
    // The same id may belong to a later process by now.
    const std::uint64_t mark = platform::ProcessStartMark(header_.pid);
    // A mark of 0 on either side means there is nothing to compare, and the living process id then
    // counts as the writer. With a stored mark of 500 and a present one of 900 the id belongs to
    // another process, and the writer is gone.
    return mark == 0 || header_.processStart == 0 || mark == header_.processStart;
}

// Reads and hashes the whole base file on each call. The reason is set only when the result is
// false.
bool JournalReader::BaseUnchanged(std::string *reason) const {
    const JournalBase &base = header_.base;
    if (!base.hasFile) return true;
    std::uint64_t hash = 0, size = 0;
    std::string error;
    if (!HashFile(base.path, &hash, &size, &error)) {
        *reason = error;
        return false;
    }
    if (size != base.size || hash != base.hash) {
        *reason = base.path + " has changed since the unsaved changes were made";
        return false;
    }
    return true;
}

// The step must come from this reader, because dataAt is a place in its bytes. For this kind of
// step, entries counts states.
std::vector<EntryState> JournalReader::StatesOf(const JournalStep &step) const {
    // Read whole once already (Open): the shape is known to be right.
    std::vector<EntryState> states(step.entries);
    Cursor in(bytes_, step.dataAt, end_);
    for (EntryState &state : states) {
        std::uint8_t flags = 0;
        in.Get(&state.index);
        in.Get(&flags);
        state.review = (flags & StateReview) != 0;
        state.hasOriginal = (flags & StateOriginal) != 0;
        in.GetLong(&state.original);
        in.GetLong(&state.extra);
    }
    return states;
}

// Replay passes over these steps when it gets no TranslationState; a caller can ask here whether
// there are any.
bool JournalReader::HasStateSteps() const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [](const JournalStep &s) { return s.kind == JournalStepKind::State; });
}

TLKSavedEntries JournalReader::EntriesOf(const JournalStep &step) const {
    TLKSavedEntries saved;
    Cursor in(bytes_, step.dataAt, end_);
    std::size_t range = 0;
    std::uint64_t index = step.ranges.empty() ? 0 : step.ranges[0].First;
    WalkEntries(in, bytes_, step.entries, [&](const TLKEntry &record, const char *text) {
        // Gives the stored entries their places one range after another: for 2-3 and 7-7 they get
        // 2, 3 and then 7, because 4 lies past the first range. The test comes before the use, so
        // the index running past the last range after the final entry is never looked up.
        if (index > step.ranges[range].Last) index = step.ranges[++range].First;
        saved.Add(static_cast<std::uint32_t>(index++), record, text);
    });
    return saved;
}

bool JournalReader::FillTable(const JournalStep &step, TTLK &table, std::string *error) const {
    TableImage image;
    Cursor in(bytes_, step.dataAt, end_);
    bool ok = true;
    WalkEntries(in, bytes_, step.entries, [&](const TLKEntry &record, const char *text) {
        // After the first failure the walk runs on but adds nothing more.
        ok = ok && image.Add(record, text != nullptr ? text : "");
    });
    if (!ok) {
        *error = "not enough memory for the table of step " + std::to_string(step.number);
        return false;
    }
    // The table is touched only here, when the image is complete; on failure it stays as it was.
    table.Adopt(image);
    return true;
}

namespace {

// Follows where each entry of the replayed table came from: its index in the base, or
// New; Touched once a step wrote it.
class Origins {
public:
    // Shares its 32 bits with the Touched flag, so an index into the base must be below this
    // value. Base entry 5 once written is 0x80000005, and masking the flag off gives 5 again.
    static constexpr std::uint32_t New = 0x7FFFFFFFu;
    static constexpr std::uint32_t Touched = 0x80000000u;

    explicit Origins(std::uint32_t count) : at_(count) {
        for (std::uint32_t i = 0; i < count; ++i) at_[i] = i;
    }
    // Adds the flag and keeps the origin, so a changed entry can still be compared with its base
    // entry, and a new one stays New.
    void Changed(const std::vector<TLKRange> &ranges) {
        for (const TLKRange &r : ranges)
            for (std::uint64_t i = r.First; i <= r.Last; ++i) at_[i] |= Touched;
    }
    // Goes forward, since each range counts those before it as already in place: inserting 1-1 and
    // 3-3 into 0, 1, 2 gives 0, New, 1, New, 2.
    void Inserted(const std::vector<TLKRange> &ranges) {
        for (const TLKRange &r : ranges)
            at_.insert(at_.begin() + r.First, std::size_t{r.Last} - r.First + 1, New | Touched);
    }
    // Goes backward, since the ranges count entries as they stood before the removal. Taking 1-1
    // and 3-3 out of 0 to 4 leaves 0, 2, 4; going forward, the second erase would hit 4 instead of
    // 3.
    void Removed(const std::vector<TLKRange> &ranges) {
        for (std::size_t k = ranges.size(); k-- > 0;)
            at_.erase(at_.begin() + ranges[k].First, at_.begin() + ranges[k].Last + 1);
    }
    void Swap(std::vector<std::uint32_t> &other) { at_.swap(other); }
    const std::vector<std::uint32_t> &At() const { return at_; }

private:
    std::vector<std::uint32_t> at_;
};

// Applies the steps in order to a table that must already hold the base. Null origins or state are
// simply not kept up. On an error it stops at that step, with the earlier ones already applied, so
// the table is then of no use to the caller.
bool ReplaySteps(const std::vector<JournalStep> &steps, TTLK &table, Origins *origins,
                 std::string *error,
                 const std::function<TLKSavedEntries(const JournalStep &)> &entriesOf,
                 const std::function<bool(const JournalStep &, TTLK &, std::string *)> &fill,
                 TranslationState *state = nullptr,
                 const std::function<std::vector<EntryState>(const JournalStep &)> &statesOf = {}) {
    // Holds, for each id, whichever of the two tables is not in use at the moment.
    std::map<std::uint64_t, std::unique_ptr<TTLK>> aside;
    std::map<std::uint64_t, std::vector<std::uint32_t>> asideOrigins;
    for (const JournalStep &step : steps) {
        const std::string where = "step " + std::to_string(step.number) + " (" + step.name + ")";
        try {
            switch (step.kind) {
                case JournalStepKind::Changed:
                    table.OverwriteEntries(entriesOf(step));
                    // Follows the table call in each case, so when that throws, the origins are
                    // not changed.
                    if (origins) origins->Changed(step.ranges);
                    break;
                case JournalStepKind::Inserted:
                    table.PutBackEntries(entriesOf(step));
                    if (origins) origins->Inserted(step.ranges);
                    if (state)
                        for (const TLKRange &r : step.ranges)
                            state->InsertEntries(r.First, r.Last - r.First + 1);
                    break;
                case JournalStepKind::Removed:
                    table.DeleteEntries(step.ranges);
                    if (origins) origins->Removed(step.ranges);
                    if (state)
                        for (std::size_t k = step.ranges.size(); k-- > 0;)
                            state->EraseEntries(step.ranges[k].First,
                                                step.ranges[k].Last - step.ranges[k].First + 1);
                    break;
                case JournalStepKind::State:
                    if (state) state->Assign(statesOf(step));
                    break;
                case JournalStepKind::Table: {
                    auto other = std::make_unique<TTLK>();
                    if (!fill(step, *other, error)) return false;
                    table.Swap(*other);
                    // After the exchange, other holds the table from before this step. The first
                    // Swap with this id brings it back as the undo, the next one returns to the
                    // new table.
                    aside[step.tableId] = std::move(other);
                    if (origins) {
                        // Nothing in the new table can be traced to the base, so all its entries
                        // are New. After the exchange, added holds the old origins, put aside
                        // along with the old table.
                        std::vector<std::uint32_t> added(step.entries, Origins::New);
                        origins->Swap(added);
                        asideOrigins[step.tableId] = std::move(added);
                    }
                    break;
                }
                case JournalStepKind::Swap: {
                    const auto found = aside.find(step.tableId);
                    // Open checks each step by itself and not whether an earlier Table step has
                    // the same id, so that is tested here before the entry is used.
                    if (found == aside.end()) {
                        *error = where + " brings back a table the journal does not hold";
                        return false;
                    }
                    table.Swap(*found->second);
                    if (origins) origins->Swap(asideOrigins[step.tableId]);
                    break;
                }
            }
        } catch (GlobalExceptions::Exception *e) {
            *error = where + " does not fit the table: " + ExceptionText(e);
            return false;
        }
        const std::uint32_t count = table.IsDataLoaded() ? table.LoadedCount() : 0;
        // Catches steps that were applied to the wrong content without an exception: a removal of
        // 3 entries recorded with 97 left ends with 96 on a table that started with 99, and the
        // replay stops.
        if (count != step.countAfter) {
            *error = where + " leaves " + std::to_string(count) + " entries, not " +
                     std::to_string(step.countAfter);
            return false;
        }
        TLKChangeFlags flags = table.GetChangeFlags();
        // Replayed work is unsaved whatever the step did, an undo included, whereas the layout
        // flag is taken from the step because an undo may have cleared it again.
        flags.Modified = true;
        flags.LayoutChanged = step.layoutChanged;
        table.RestoreChangeFlags(flags);
    }
    return true;
}

}  // namespace

// Loads and checks nothing: the table must already hold the base content, as Recover arranges.
bool JournalReader::Replay(TTLK &table, std::string *error, TranslationState *state) const {
    return ReplaySteps(
        steps_, table, nullptr, error, [this](const JournalStep &s) { return EntriesOf(s); },
        [this](const JournalStep &s, TTLK &t, std::string *e) { return FillTable(s, t, e); }, state,
        [this](const JournalStep &s) { return StatesOf(s); });
}

// Checks the base before it touches the table. Without a base file the steps run over the table as
// it was handed in, so it must then be an empty one.
bool JournalReader::Recover(TTLK &table, std::string *error, TranslationState *state) const {
    const JournalBase &base = header_.base;
    if (base.hasFile) {
        if (!BaseUnchanged(error)) return false;
        table.SetFileName(base.path.c_str());
        try {
            table.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            *error = ExceptionText(e);
            return false;
        }
    }
    return Replay(table, error, state);
}

bool JournalReader::ListChanges(std::vector<JournalChange> *changes, std::string *error) const {
    changes->clear();
    // The base is loaded twice: this copy stays as it is for comparison, and the other one
    // receives the steps.
    TTLK before;
    if (header_.base.hasFile) {
        if (!BaseUnchanged(error)) return false;
        before.SetFileName(header_.base.path.c_str());
        try {
            before.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            *error = ExceptionText(e);
            return false;
        }
    }
    TTLK after;
    if (header_.base.hasFile) {
        after.SetFileName(header_.base.path.c_str());
        try {
            after.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            *error = ExceptionText(e);
            return false;
        }
    }
    const std::uint32_t baseCount = before.IsDataLoaded() ? before.LoadedCount() : 0;
    Origins origins(baseCount);
    if (!ReplaySteps(
            steps_, after, &origins, error, [this](const JournalStep &s) { return EntriesOf(s); },
            [this](const JournalStep &s, TTLK &t, std::string *e) { return FillTable(s, t, e); }))
        return false;

    // A view without a buffer has a null pointer, which std::string must not be given, so an empty
    // text takes its place.
    const auto text = [](TTLK &table, std::uint32_t i) {
        const std::string_view view = table.TextView(i);
        return std::string(view.data() == nullptr ? "" : view.data(), view.size());
    };
    std::vector<bool> kept(baseCount, false);
    const std::vector<std::uint32_t> &at = origins.At();
    for (std::uint32_t i = 0; i < at.size(); ++i) {
        const std::uint32_t from = at[i] & ~Origins::Touched;
        if (from == Origins::New) {
            changes->push_back({JournalChange::Added, 0, i, {}, text(after, i)});
            continue;
        }
        // Set for untouched entries too, since it only says that the base entry still exists. What
        // stays unset in the end was removed.
        kept[from] = true;
        // An entry that only moved because others came or went before it is not reported as a
        // change.
        if ((at[i] & Origins::Touched) == 0) continue;
        const TLKEntry &a = before.GetRecord(from);
        const TLKEntry &b = after.GetRecord(i);
        // Touched means written, not different: an edit that was undone again compares equal here
        // and is left out.
        const bool same =
            std::memcmp(&a, &b, sizeof a) == 0 && before.TextView(from) == after.TextView(i);
        if (!same)
            changes->push_back(
                {JournalChange::Changed, from, i, text(before, from), text(after, i)});
    }
    // Where the table was replaced and not swapped back, all base entries end up here and the new
    // ones are listed as added, even if their texts agree.
    for (std::uint32_t j = 0; j < baseCount; ++j)
        if (!kept[j]) changes->push_back({JournalChange::Removed, j, 0, text(before, j), {}});
    // Sorts removed entries by their old place and the others by their new one. On a tie the order
    // above is kept, so an added or changed entry 4 comes before a removed entry 4.
    std::stable_sort(changes->begin(), changes->end(),
                     [](const JournalChange &x, const JournalChange &y) {
                         const auto key = [](const JournalChange &c) {
                             return c.kind == JournalChange::Removed ? c.oldIndex : c.newIndex;
                         };
                         return key(x) < key(y);
                     });
    return true;
}

bool JournalReader::ExportEntries(const platform::CodePage &page, std::string *out,
                                  std::string *error) const {
    // The entries the journal holds, followed through the steps without the base: where
    // an entry ends up is known, what the base holds is not.
    struct Known {
        TLKEntry record;
        std::string text;
    };
    using Map = std::map<std::uint32_t, Known>;
    Map known;
    std::map<std::uint64_t, Map> aside;
    // Moves the entries from a place onward: shifting 2, 5, 6 from 5 by 1 gives 2, 6, 7. They wait
    // in a map of their own until all are out, so that none is moved twice or meets one that has
    // not moved yet.
    const auto shift = [](Map &map, std::uint32_t from, std::int64_t by) {
        Map moved;
        for (auto it = map.begin(); it != map.end();) {
            if (it->first >= from) {
                moved.emplace(static_cast<std::uint32_t>(it->first + by), std::move(it->second));
                it = map.erase(it);
            } else {
                ++it;
            }
        }
        map.merge(moved);
    };
    for (const JournalStep &step : steps_) {
        const auto take = [&](Map &into) {
            Cursor in(bytes_, step.dataAt, end_);
            std::size_t range = 0;
            std::uint64_t index = step.ranges.empty() ? 0 : step.ranges[0].First;
            // A Table step has no ranges; its entries are numbered from 0 without gaps.
            const bool whole = step.kind == JournalStepKind::Table;
            WalkEntries(in, bytes_, step.entries, [&](const TLKEntry &record, const char *text) {
                if (!whole && index > step.ranges[range].Last) index = step.ranges[++range].First;
                into[static_cast<std::uint32_t>(index++)] =
                    Known{record, text != nullptr ? std::string(text, record.Size) : ""};
            });
        };
        switch (step.kind) {
            case JournalStepKind::Changed:
                take(known);
                break;
            case JournalStepKind::Inserted:
                // Makes room for all ranges first, in ascending order, because each counts the
                // earlier ones as already in place; only then are the new entries filled in.
                for (const TLKRange &r : step.ranges)
                    shift(known, r.First, std::int64_t{r.Last} - r.First + 1);
                take(known);
                break;
            case JournalStepKind::Removed:
                // From the last range to the first, so that the places of the earlier ones stay
                // valid. For 4-5 the known entries 4 and 5 go, and a known entry 8 becomes 6.
                for (std::size_t k = step.ranges.size(); k-- > 0;) {
                    const TLKRange &r = step.ranges[k];
                    known.erase(known.lower_bound(r.First), known.upper_bound(r.Last));
                    shift(known, r.Last + 1, -(std::int64_t{r.Last} - r.First + 1));
                }
                break;
            case JournalStepKind::Table: {
                Map whole;
                take(whole);
                known.swap(whole);
                // After the exchange, whole holds what was known before this step, which a later
                // Swap with the same id brings back.
                aside[step.tableId] = std::move(whole);
                break;
            }
            case JournalStepKind::Swap: {
                const auto found = aside.find(step.tableId);
                if (found == aside.end()) {
                    *error = "step " + std::to_string(step.number) +
                             " brings back a table the journal does not hold";
                    return false;
                }
                known.swap(found->second);
                break;
            }
            case JournalStepKind::State:
                break;  // no entry of the table
        }
    }
    // Comes only after all steps went through, so a failed export leaves the caller's text alone.
    out->clear();
    // Writes one JSON object per line in ascending order of index. Entries no step has written are
    // missing, so the numbers may have gaps.
    for (const auto &[index, entry] : known) {
        *out += "{\"index\":" + std::to_string(index) + ",\"misc\":";
        // The field need not end in a zero, so the search for one stops after 22 bytes.
        AppendJsonString(page, entry.record.Misc, strnlen(entry.record.Misc, 22), *out);
        *out += ",\"unk1\":" + std::to_string(entry.record.Unk1) +
                ",\"unk2\":" + std::to_string(entry.record.Unk2) + ",\"text\":";
        AppendJsonString(page, entry.text.data(), entry.text.size(), *out);
        *out += "}\n";
    }
    return true;
}

// ---- Finding -----------------------------------------------------------------------------

std::vector<JournalInfo> FindJournals(const std::string &folder) {
    std::vector<JournalInfo> found;
    std::error_code ec;
    // With the error code a missing folder gives no items instead of an exception, and the result
    // is simply empty.
    for (const auto &item : fs::directory_iterator(PathOf(folder), ec)) {
        const std::string path = Utf8Of(item.path());
        if (path.size() < std::strlen(Extension) ||
            path.compare(path.size() - std::strlen(Extension), std::string::npos, Extension) != 0)
            continue;
        JournalInfo info;
        info.path = path;
        JournalReader reader;
        // A journal that cannot be opened is still listed, with its error, so that the caller can
        // show it.
        if (!reader.Open(path, &info.error)) {
            found.push_back(std::move(info));
            continue;
        }
        info.header = reader.Header();
        info.steps = static_cast<std::uint32_t>(reader.Steps().size());
        info.tornBytes = reader.TornBytes();
        info.writerAlive = reader.WriterAlive();
        found.push_back(std::move(info));
    }
    // Oldest first. The path settles equal start times, so the result does not depend on the order
    // in which the folder lists its files.
    std::sort(found.begin(), found.end(), [](const JournalInfo &a, const JournalInfo &b) {
        return a.header.started != b.header.started ? a.header.started < b.header.started
                                                    : a.path < b.path;
    });
    return found;
}

}  // namespace tlk
