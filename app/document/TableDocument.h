#pragma once
// One open talk table as the editor holds it: the table, the name of its file, the code
// page its bytes are read and typed in, and the history of its changes. Every change
// is an operation of the document that pushes one undo step; views never change the
// table themselves but follow the document's signals.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/document/TableChange.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "tlk/TableSearch.h"
#include "translation/TranslationState.h"

class QUndoCommand;
class QUndoStack;

// What the entry editor gives back for one entry, in the table's bytes.
struct TEntryValues {
    QByteArray misc;
    QByteArray text;
    std::int32_t unk1 = 0;
    std::int32_t unk2 = 0;
};

class TTableDocument : public QObject {
    Q_OBJECT
public:
    explicit TTableDocument(QObject *parent = nullptr);
    ~TTableDocument() override;

    TTLK &Table() { return table_; }
    const TTLK &Table() const { return table_; }
    QUndoStack *UndoStack() const { return undo_; }

    // Whether a table is open (loaded, or imported and not yet saved).
    bool IsOpen() const { return table_.IsDataLoaded(); }
    std::uint32_t Count() const { return IsOpen() ? table_.LoadedCount() : 0; }
    // The open table's file, or empty (nothing open, or an import not yet saved).
    QString FilePath() const;
    // The table differs from what was last opened or saved. The table's Modified flag
    // keeps its own meaning (changed since loaded or saved); undoing back to the state
    // last saved or opened makes the table what is on disk again.
    bool IsModified() const;

    const platform::CodePage &Page() const { return page_; }
    QString PageName() const { return QString::fromStdString(page_.Name()); }
    // False, with nothing changed, for a name that is no single-byte page.
    bool SetCodePage(const QString &name);
    // Text crossing between the table's bytes and the widgets, in the table's page.
    QString ToText(std::string_view bytes) const;
    QString ToText(const char *text) const;  // up to its zero byte; null is empty
    // False (and *out untouched) when a character has no byte in the page.
    bool FromText(const QString &text, QByteArray *out, char32_t *unmapped = nullptr) const;

    // The operations. Each returns false when it failed, after announcing the error
    // (failed); whatever it did change is then still one step that can be undone.
    bool Open(const QString &path);
    void Close();
    bool Save();
    // Writes to path; an unnamed table (an import) becomes that file.
    bool SaveAs(const QString &path);
    // An entry's four values from the entry editor; no step when nothing changes.
    bool Edit(std::uint32_t index, const TEntryValues &values);
    // Only the text of an entry, as the translation pane types it, under the entry
    // editor's step name; Unk1 follows the text as a save would compute it, so an entry
    // whose Unk1 no setter accepts is still translated. No step when nothing changes.
    bool EditText(std::uint32_t index, const QByteArray &text);
    bool Clear(std::uint32_t index);
    bool Add();
    bool Insert(std::uint32_t index);
    // Ascending, separate ranges.
    bool Delete(std::vector<TLKRange> ranges);
    // New bytes of one field of several entries (Replace, Replace All) as one step.
    bool ChangeEntries(std::vector<tlk::EntryChange> changes, tlk::Field field,
                       const QString &stepName);
    // The whole table replaced by an imported one, as one step.
    void Replace(std::unique_ptr<TTLK> table, const QString &stepName);
    // The whole table replaced by one recovered for the same file, as one step.
    void Restore(std::unique_ptr<TTLK> table, const QString &stepName);

    // The per-entry state beside the table (needs review, the original a translation was
    // confirmed from), read with the table from FILE.state.jsonl and written with it.
    const tlk::TranslationState &State() const { return state_; }
    // Why the state file beside the opened table could not be read (empty when it
    // could): the table is then edited without it, and the file is never written over.
    const QString &StateError() const { return stateError_; }
    // "Needs review" set or cleared on entries, as one step.
    bool SetReview(std::vector<std::uint32_t> entries, bool on);
    // The translations of entries confirmed from these originals (UTF-8), as one step.
    bool RecordOriginals(std::vector<std::pair<std::uint32_t, std::string>> originals,
                         const QString &stepName);

    // Every entry's state made what `state` says, as one step.
    bool PutStates(const tlk::TranslationState &state, const QString &stepName);

    // ---- For the undo steps ----
    // States put in place whole (by an undo, or a redo); returns those they replaced.
    std::vector<tlk::EntryState> AssignStates(std::vector<tlk::EntryState> states, bool undo);
    tlk::TranslationState &StateForSteps() { return state_; }
    // A step changed these entries' states: the document is modified, the views hear.
    void StatesChanged(const std::vector<std::uint32_t> &entries, bool undo);
    // States put back with entries a step put back: the views hear; the table's flags
    // are the step's own.
    void StatesCameBack(const std::vector<std::uint32_t> &entries, bool undo) {
        Q_EMIT stateChanged(entries, undo);
    }
    // Entries inserted or removed by a step: their states move with them. Those of removed
    // entries are added to *removed; after an insert, *removed is put back and emptied,
    // and the entries it held are returned: their states changed once the insert is told.
    std::vector<std::uint32_t> MoveStates(const TTableChange &change,
                                          std::vector<tlk::EntryState> *removed);
    // Announces what a step did to the table.
    void Announce(const TTableChange &change);
    // Announces that the step of that name was undone or redone.
    void Replayed(const QString &stepName, bool undone) { Q_EMIT stepReplayed(stepName, undone); }
    // Announces a step's error. A step that could not be undone or redone leaves the
    // table as it was, so the history no longer fits it: it goes, once the stack has
    // finished the step it is in.
    void StepFailed(const QString &error, bool dropHistory);
    // The table keeps a pointer to these bytes; swapping moves the buffers, not them.
    void SwapFileName(QByteArray &other) { fileName_.swap(other); }
    // Points the table at the document's file name again (after a swap of tables).
    void AttachFileName() {
        table_.AttachFileName(fileName_.isEmpty() ? nullptr : fileName_.constData());
    }

Q_SIGNALS:
    void changed(const TTableChange &change);
    void modifiedChanged(bool modified);
    // A table was opened, closed or imported, or an import got its file: the file's
    // path (empty for none) and whether a table is open.
    void fileNameChanged(const QString &path);
    void openChanged(bool open);
    void codePageChanged(const QString &name);
    // A file was opened (not an import): the page it was last read in may apply.
    void opened(const QString &path);
    void saved(const QString &path);
    // The table was closed (File, Close): what belongs to it goes with it.
    void closed();
    // A step was undone or redone, after the views heard what it changed.
    void stepReplayed(const QString &stepName, bool undone);
    // The text of an error an operation or a step met.
    void failed(const QString &text);
    // The state of these entries changed (a step, its undo or redo; `undo` for an undo).
    void stateChanged(const std::vector<std::uint32_t> &entries, bool undo);

private:
    bool Push(QUndoCommand *step);
    void Fail(const QString &text);
    void CheckModified();
    void CheckOpenAndName();

    bool SaveState(const QByteArray &tablePath);

    TTLK table_;
    tlk::TranslationState state_;
    QString stateError_;
    QByteArray fileName_;  // the table keeps a pointer to these bytes
    platform::CodePage page_;
    QUndoStack *undo_;
    bool modified_ = false;
    bool open_ = false;
    QString shownPath_;
    bool stepFailed_ = false;
    bool opening_ = false;
};

// "3 entries", "1 entry".
QString EntriesText(std::uint32_t count);
