#pragma once
// The recovery journal: every change to a table not yet saved, appended to a file of the
// program's data folder as it is made, so that a crash or a power cut loses nothing but
// the last second. A journal names the table it began on (its path, size, modification
// time and a hash of its bytes, and its code page) and then holds one record per step:
// what the step left in the entries it wrote, the ranges it removed, or the whole table
// it put in place. Replayed onto that table, the steps give the table they made.
//
// The file, all numbers little-endian:
//   header  "TLKJRNL\0", u32 version (1), u32 length of the rest of the header, then
//           u32 flags (1: there is a base file), u64 base size, i64 base modification time
//           (nanoseconds since 1970), u64 base hash (XXH3-64 of its bytes), u32 process id,
//           u64 process start mark, i64 journal start (nanoseconds since 1970), u16 + bytes
//           base path (UTF-8), u16 + bytes code page name, u64 XXH3-64 of the header from
//           the magic on
//   record  u32 length of the body, u64 XXH3-64 of the body, then the body:
//           u8 kind, u8 flags (1: an undo; 2: the table's layout is to be recomputed by
//           its next save), u16 0, u32 step number (from 1), u32 entry count after the
//           step, u16 + bytes the step's name (UTF-8), then by kind:
//             changed, inserted: u32 n, n x (u32 first, u32 last), then for each entry its
//               40-byte record, u8 1 with a text buffer (0 without), record.Size bytes
//             removed: u32 n, n x (u32 first, u32 last)
//             table: u64 table id, u32 count, count x (40-byte record, u8 1, Size bytes)
//             swap: u64 table id
//             state: u32 n, n x (u32 entry, u8 flags (1: needs review, 2: an original is
//               recorded), u32 + bytes the original (UTF-8), u32 + bytes the fields kept
//               unread): each entry's whole state after the step
// A record cut short or whose hash fails ends the journal there: the steps before it are
// recovered and the rest is reported as torn.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "tlk/TTLK.h"
#include "translation/TranslationState.h"

namespace platform {
class CodePage;
}

namespace tlk {

enum class JournalStepKind : std::uint8_t {
    Changed = 1,   // entries changed in place: their records and texts afterwards
    Inserted = 2,  // entries inserted, at their new indexes
    Removed = 3,   // ranges removed, at their indexes before
    Table = 4,     // the whole table replaced by the one the record holds (an import)
    Swap = 5,      // the whole table exchanged with the one a Table or Swap record of the
                   // same id put aside (undo and redo of an import)
    State = 6,     // the per-entry state of some entries, as the step left it
};

// The file a journal begins on, as it was when the table was read from it or saved to it.
struct JournalBase {
    bool hasFile = false;  // false: a table with no file (an import not yet saved)
    std::string path;      // UTF-8
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::uint64_t hash = 0;     // XXH3-64 of the file's bytes
    std::string codePage;       // the page the table is read in

    // The file at path as it is now. False with the reason in *error.
    static bool OfFile(const std::string &path, const std::string &codePage, JournalBase *base,
                       std::string *error);
    static JournalBase Unnamed(const std::string &codePage);
};

// XXH3-64 of a file's bytes; false with the reason in *error.
bool HashFile(const std::string &path, std::uint64_t *hash, std::uint64_t *size,
              std::string *error);

// Where the editor keeps its journals and tlktool looks for them: USERDATA/tlkedit/recovery
// ($XDG_DATA_HOME or ~/.local/share; %APPDATA% on Windows). A name without the version, so
// that a newer editor still finds the journals of an older one that crashed.
std::string DefaultJournalFolder();
// The journals' folder inside a given data folder; empty when that is empty.
std::string JournalFolderIn(const std::string &dataFolder);
// The editor's application name (its title).
extern const char *const EditorDataName;

// Appends the steps of one table to its journal. Not thread-safe; one writer per file.
// A step's bytes go to the file at once; they are synced to the disk when the last sync
// is a second old, and by Sync, which a timer should call each second while SyncDue.
class JournalWriter {
public:
    JournalWriter() = default;
    ~JournalWriter();  // closes the file and keeps it: only Discard deletes it
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    // Creates a new journal on `base` in `folder` (made when missing). False with the
    // reason in *error; a journal already open is closed and kept.
    bool Begin(const std::string &folder, const JournalBase &base, std::string *error);
    bool IsOpen() const { return file_ != platform::InvalidFile; }
    const std::string &Path() const { return path_; }
    std::uint32_t Steps() const { return steps_; }

    // One step each, after it changed `table` (whose layout flag is recorded with it);
    // `undo` tells an undo from a redo or a first change; `name` is the step's name.
    // Ranges are ascending and separate. False with the reason in *error: the journal
    // can no longer be trusted and should be discarded.
    bool Changed(TTLK &table, std::span<const TLKRange> ranges, bool undo, const std::string &name,
                 std::string *error);
    bool Inserted(TTLK &table, std::span<const TLKRange> ranges, bool undo, const std::string &name,
                  std::string *error);
    bool Removed(TTLK &table, std::span<const TLKRange> ranges, bool undo, const std::string &name,
                 std::string *error);
    // The whole table was exchanged with another one (an import, its undo and redo), and
    // `table` holds what is in place now. `id` names the exchange, the same on each undo
    // and redo (from NewTableId): the first time this journal sees it, the whole table is
    // written; afterwards only the exchange.
    bool Replaced(TTLK &table, std::uint64_t id, bool undo, const std::string &name,
                  std::string *error);
    static std::uint64_t NewTableId();
    // The per-entry state of these entries changed (marked for review, an original
    // recorded, either taken back, or put back by an undo): each one's whole state now,
    // an Empty() one for none. Entries inserted and removed move the states on replay
    // by themselves; a state put back with entries whose removal is undone is a step of
    // its own after the Inserted one.
    bool StateChanged(TTLK &table, std::span<const EntryState> states, bool undo,
                      const std::string &name, std::string *error);

    // Syncs what was written to the disk, if anything is not yet.
    bool Sync(std::string *error);
    bool SyncDue() const { return unsynced_; }
    // Closes and deletes the journal (the table was saved, closed with "No", or undone to
    // its saved state).
    void Discard();
    // Closes it and leaves it for the next start.
    void Close();

private:
    bool Append(std::string &body, std::string *error);
    void StartBody(std::string &body, JournalStepKind kind, TTLK &table, bool undo,
                   const std::string &name);
    // A step of ranges followed by the entries they hold now (changed or inserted).
    bool RangesWithEntries(JournalStepKind kind, TTLK &table, std::span<const TLKRange> ranges,
                           bool undo, const std::string &name, std::string *error);

    platform::FileHandle file_ = platform::InvalidFile;
    std::string path_;
    std::string folder_;
    std::uint32_t steps_ = 0;
    std::vector<std::uint64_t> tableIds_;  // the exchanges this journal holds a table for
    std::int64_t lastSync_ = 0;            // steady clock, nanoseconds
    bool unsynced_ = false;
    bool folderSynced_ = false;
    std::string body_;  // kept between steps: its room is reused
};

struct JournalHeader {
    std::uint32_t version = 0;
    JournalBase base;
    std::uint32_t pid = 0;
    std::uint64_t processStart = 0;
    std::int64_t started = 0;  // nanoseconds since 1970
};

struct JournalStep {
    JournalStepKind kind;
    bool undo;
    bool layoutChanged;
    std::uint32_t number;
    std::uint32_t countAfter;
    std::string name;
    std::vector<TLKRange> ranges;  // changed, inserted, removed
    std::uint64_t tableId = 0;     // table, swap
    std::uint32_t entries = 0;     // the entries (or states) the record carries
    std::size_t dataAt = 0;        // where its entries start in the journal's bytes
};

// One entry the recovered table gets differently from its base.
struct JournalChange {
    enum Kind { Changed, Removed, Added } kind;
    std::uint32_t oldIndex;  // in the base (Changed, Removed)
    std::uint32_t newIndex;  // in the recovered table (Changed, Added)
    std::string oldText;     // the table's bytes
    std::string newText;
};

class JournalReader {
public:
    // Reads the whole journal. False with the reason in *error when it is no journal or
    // its header is damaged; a damaged or cut-off step only ends the steps (TornBytes).
    bool Open(const std::string &path, std::string *error);

    const std::string &Path() const { return path_; }
    const JournalHeader &Header() const { return header_; }
    const std::vector<JournalStep> &Steps() const { return steps_; }
    // Bytes after the last whole step: a step the crash cut off, dropped. 0 when none.
    std::uint64_t TornBytes() const { return bytes_.size() - end_; }
    // Whether the process that writes the journal is still running it: such a journal
    // belongs to that process and is not to be offered.
    bool WriterAlive() const;

    // Whether the base file is still what the journal began on; false with the reason
    // (changed, missing) in *reason. True for a journal without a base file.
    bool BaseUnchanged(std::string *reason) const;
    // Replays the steps onto `table`: the base file loaded (attached to its path, not
    // changed since), or an empty table for a journal without one. False with the reason
    // when a step does not fit the table; the table is then unusable. With `state` (the
    // state file's as it was beside the base), the state steps too, and states move with
    // entries inserted and removed.
    bool Replay(TTLK &table, std::string *error, TranslationState *state = nullptr) const;
    // The base loaded (after checking it) and the steps replayed: the table the changes
    // would have saved, modified and not saved. *table must be new; it keeps a pointer to
    // the reader's base path.
    bool Recover(TTLK &table, std::string *error, TranslationState *state = nullptr) const;
    // Whether any step changed the per-entry state.
    bool HasStateSteps() const;
    // The entries the recovered table has differently from its base (all of them as
    // Added for a journal without a base file).
    bool ListChanges(std::vector<JournalChange> *changes, std::string *error) const;
    // Every entry the journal itself carries, at the index it ends up with, as JSON lines
    // (index, misc, unk1, unk2, text in UTF-8 through `page`): what can be saved from it
    // without its base, when the base has changed.
    bool ExportEntries(const platform::CodePage &page, std::string *out, std::string *error) const;

private:
    TLKSavedEntries EntriesOf(const JournalStep &step) const;
    std::vector<EntryState> StatesOf(const JournalStep &step) const;
    bool FillTable(const JournalStep &step, TTLK &table, std::string *error) const;

    std::string path_;
    std::string bytes_;
    std::size_t end_ = 0;  // the end of the last whole step
    JournalHeader header_;
    std::vector<JournalStep> steps_;
};

// A journal found in a folder, with what the editor's bar shows.
struct JournalInfo {
    std::string path;
    JournalHeader header;
    std::uint32_t steps = 0;
    std::uint64_t tornBytes = 0;
    bool writerAlive = false;
    std::string error;  // not readable as a journal: why
};

// Every journal in folder (file name ending .tlkjournal), oldest first; includes those
// whose writer is alive (writerAlive), which the caller does not offer.
std::vector<JournalInfo> FindJournals(const std::string &folder);

}  // namespace tlk
