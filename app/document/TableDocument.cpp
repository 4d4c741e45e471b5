/*
 * Carries out the operations on one open table. An edit is wrapped in an undo command and pushed
 * on the stack, whose first redo makes the change and reports back through Announce, StatesChanged
 * or StepFailed. Opening, closing and saving act on the table directly and then clear the stack or
 * mark it clean. What is modified, open and named is compared with what was last announced, so the
 * views hear of differences. The table holds a pointer into fileName_, so those bytes must be in
 * place before the table is pointed at them.
 */
#include "app/document/TableDocument.h"

#include <QFile>
#include <QUndoStack>

#include "app/document/TableCommands.h"
#include "gui/CodePageText.h"
#include "gui/Convert.h"
#include "gui/ErrorText.h"

QString EntriesText(std::uint32_t count) {
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

TTableDocument::TTableDocument(QObject *parent)
    : QObject(parent), page_(platform::CodePage::Active()), undo_(new QUndoStack(this)) {
    // Both signals are needed: the modified state also depends on the table's own flag, which a
    // step can change while the stack's clean state stays the same. CheckModified drops the
    // repeats.
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { CheckModified(); });
    connect(undo_, &QUndoStack::indexChanged, this, [this] { CheckModified(); });
}

TTableDocument::~TTableDocument() {
    // The stack, a child, says it emptied as it goes: nobody is to hear of it.
    undo_->disconnect(this);
    // The line above cut the stack off from the document; this cuts the document off from its
    // listeners.
    disconnect();
}

QString TTableDocument::FilePath() const {
    // Close leaves fileName_ filled, so the name counts only while a table is open.
    return IsOpen() ? QFile::decodeName(fileName_) : QString();
}

bool TTableDocument::IsModified() const {
    // Both must hold. After an edit and its undo the stack is clean again, so the answer is false
    // whatever the table's flag says.
    return table_.IsModified() && !undo_->isClean();
}

void TTableDocument::CheckModified() {
    const bool now = IsModified();
    if (now == modified_) return;
    // Stored before the signal, so a slot that leads back here finds the new value and does not
    // announce it twice.
    modified_ = now;
    Q_EMIT modifiedChanged(now);
}

void TTableDocument::CheckOpenAndName() {
    if (opening_) {
        // A table on its way in, or one that failed to load: the name stays what it
        // was until a table is open under the new one.
        if (IsOpen() != open_) {
            open_ = IsOpen();
            Q_EMIT openChanged(open_);
        }
        return;
    }
    const QString path = IsOpen() ? FilePath() : QString();
    // The open state is compared too because an import into an empty editor has path "" before and
    // after: the name signal still goes out, followed by openChanged.
    if (path != shownPath_ || IsOpen() != open_) {
        shownPath_ = path;
        Q_EMIT fileNameChanged(path);
    }
    if (IsOpen() != open_) {
        open_ = IsOpen();
        Q_EMIT openChanged(open_);
    }
}

bool TTableDocument::SetCodePage(const QString &name) {
    // The page in use again: nothing reads differently, so nothing is announced.
    if (name == PageName()) return true;
    // Loaded into a local first, so a refused name leaves page_ as it was.
    platform::CodePage page;
    if (!platform::CodePage::Load(name.toLatin1().constData(), &page)) return false;
    page_ = std::move(page);
    Q_EMIT codePageChanged(name);
    return true;
}

QString TTableDocument::ToText(std::string_view bytes) const {
    return gui::ToQString(page_, bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString TTableDocument::ToText(const char *text) const {
    return gui::ToQString(page_, text);
}

bool TTableDocument::FromText(const QString &text, QByteArray *out, char32_t *unmapped) const {
    return gui::FromQString(page_, text, out, unmapped);
}

void TTableDocument::Fail(const QString &text) {
    Q_EMIT failed(text);
}

void TTableDocument::Announce(const TTableChange &change) {
    // Name and open state are brought up to date first, so a listener to changed that asks about
    // them has already been told.
    if (change.kind == TTableChange::Replaced) CheckOpenAndName();
    Q_EMIT changed(change);
}

void TTableDocument::StepFailed(const QString &error, bool dropHistory) {
    // Read by Push, which is still waiting for the stack to return when a step fails on its first
    // redo.
    stepFailed_ = true;
    Fail(error);
    if (!dropHistory) return;
    // What is unsaved stays unsaved.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued because this is called from inside a step, and clearing the stack at once
            // would delete the command that is running.
            undo_->clear();
            // clear() leaves the stack clean, which would make IsModified false; resetClean takes
            // that mark away while the table still has changes.
            if (table_.IsModified()) undo_->resetClean();
            CheckModified();
        },
        Qt::QueuedConnection);
}

bool TTableDocument::Push(QUndoCommand *step) {
    stepFailed_ = false;
    // The stack takes ownership and calls redo before push returns, so the flag has to be reset
    // first. An obsolete step is deleted here: do not touch `step` afterwards. A step that changed
    // nothing still counts as success.
    undo_->push(step);
    return !stepFailed_;
}

// ---- Open, close, save ----------------------------------------------------

bool TTableDocument::Open(const QString &path) {
    // The table before is gone, loaded or not.
    undo_->clear();
    // Holds back fileNameChanged until the load has succeeded. After a failure it stays set
    // through the second announcement, so the name that failed is never told.
    opening_ = true;
    fileName_ = QFile::encodeName(path);
    table_.SetFileName(fileName_.constData());
    Announce({TTableChange::Replaced, {}});
    QString error;
    const bool loaded = gui::Catch([&] { table_.LoadData(); }, &error);
    opening_ = !loaded;
    if (!loaded) {
        Fail(error);
        Announce({TTableChange::Replaced, {}});
        opening_ = false;
        CheckModified();
        return false;
    }
    // The state beside it; a damaged file is left alone and the table opens without it.
    state_.Clear();
    stateError_.clear();
    tlk::StateFileError stateError;
    const std::string statePath = tlk::TranslationState::PathFor(fileName_.toStdString());
    // A failure here does not fail Open. The states are cleared again in case some were read
    // before the error, and the non-empty stateError_ later keeps SaveState off the file.
    if (!state_.Load(statePath, &stateError)) {
        state_.Clear();
        stateError_ = QString::fromStdString(stateError.Describe());
    }
    Announce({TTableChange::Replaced, {}});
    CheckModified();
    Q_EMIT opened(path);
    return true;
}

// The guard covers just the opened table's own state file. Saving under another name still writes
// the states there.
bool TTableDocument::SaveState(const QByteArray &tablePath) {
    // Never over a file that could not be read: what it holds would be lost.
    if (!stateError_.isEmpty() && tablePath == fileName_) return true;
    std::string error;
    if (state_.Save(tlk::TranslationState::PathFor(tablePath.toStdString()), &error)) return true;
    Fail(QString::fromStdString(error));
    return false;
}

// Does not ask about unsaved changes, and neither does Open: the caller has to do so first,
// because the history goes too.
void TTableDocument::Close() {
    table_.CloseTable();
    state_.Clear();
    stateError_.clear();
    undo_->clear();
    Announce({TTableChange::Replaced, {}});
    CheckModified();
    Q_EMIT closed();
}

bool TTableDocument::Save() {
    QString error;
    if (!gui::Catch([&] { table_.SaveTable(); }, &error)) {
        Fail(error);
        return false;
    }
    // The table is saved; a state file that could not be written says so, and the
    // changes stay unsaved.
    if (!SaveState(fileName_)) return false;
    // Moves the clean mark to the current step. With three steps done and saved, undoing one
    // leaves the stack at 2 with the mark at 3, so it is no longer clean.
    undo_->setClean();
    CheckModified();
    Q_EMIT saved(FilePath());
    return true;
}

bool TTableDocument::SaveAs(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    QString error;
    if (!gui::Catch([&] { table_.SaveTable(name.constData()); }, &error)) {
        Fail(error);
        return false;
    }
    if (!SaveState(name)) return false;
    // A table that already has a name keeps it: fileName_ does not change when a copy is written
    // to another path.
    if (fileName_.isEmpty()) {
        // An imported table saved for the first time becomes that file: Save writes
        // there from now on, as after Open.
        fileName_ = name;
        table_.AttachFileName(fileName_.constData());
        CheckOpenAndName();
    }
    undo_->setClean();
    CheckModified();
    Q_EMIT saved(path);
    return true;
}

// ---- Changes ----------------------------------------------------------------

bool TTableDocument::Edit(std::uint32_t index, const TEntryValues &values) {
    // The change runs once, on the first redo; later undo and redo swap saved entries. The values
    // are captured by copy because the step outlives this call.
    return Push(new TChangeEntriesCommand(
        *this, QStringLiteral("Edit entry %1").arg(index), {{index, index}},
        [index, values](TTLK &table) {
            table.SetUnk2(index, values.unk2);
            table.SetMisc(index, values.misc.constData());
            table.SetText(index, values.text.constData());
            table.SetUnk1(index, values.unk1);
        },
        true));
}

bool TTableDocument::EditText(std::uint32_t index, const QByteArray &text) {
    return Push(new TChangeEntriesCommand(
        *this, QStringLiteral("Edit entry %1").arg(index), {{index, index}},
        [index, text](TTLK &table) {
            table.SetText(index, text.constData());
            const bool hasMisc = table.GetMisc(index)[0] != '\0';
            // Text decides first: "Hello" gives 7 whatever Misc holds, empty text with a Misc
            // gives 6, and both empty give 0.
            table.SetUnk1(index, !text.isEmpty() ? 7 : hasMisc ? 6 : 0);
        },
        true));
}

bool TTableDocument::SetReview(std::vector<std::uint32_t> entries, bool on) {
    if (entries.empty()) return true;
    // Named before the list is moved into the lambda, since the name needs its size.
    const QString name = on ? QStringLiteral("Needs review (%1)").arg(EntriesText(entries.size()))
                            : QStringLiteral("Reviewed (%1)").arg(EntriesText(entries.size()));
    return Push(new TStateCommand(*this, name,
                                  [entries = std::move(entries), on](tlk::TranslationState &state) {
                                      return state.SetReview(entries, on);
                                  }));
}

bool TTableDocument::RecordOriginals(std::vector<std::pair<std::uint32_t, std::string>> originals,
                                     const QString &stepName) {
    if (originals.empty()) return true;
    return Push(new TStateCommand(*this, stepName,
                                  [originals = std::move(originals)](tlk::TranslationState &state) {
                                      return state.RecordOriginals(originals);
                                  }));
}

// With states now on 2 and 5 and wanted on 5 and 9, the step assigns a cleared 2, then 5 and 9. It
// has nothing to do only when neither side holds a state.
bool TTableDocument::PutStates(const tlk::TranslationState &wanted, const QString &stepName) {
    // The entries either side has a state for: those it lacks become empty.
    std::vector<tlk::EntryState> states;
    for (const tlk::EntryState &now : state_.Entries())
        if (wanted.Find(now.index) == nullptr)
            states.push_back(tlk::EntryState::Cleared(now.index));
    for (const tlk::EntryState &state : wanted.Entries()) states.push_back(state);
    if (states.empty()) return true;
    return Push(new TStateCommand(*this, stepName,
                                  [states = std::move(states)](tlk::TranslationState &state) {
                                      return state.Assign(states);
                                  }));
}

std::vector<tlk::EntryState> TTableDocument::AssignStates(std::vector<tlk::EntryState> states,
                                                          bool undo) {
    std::vector<std::uint32_t> entries;
    entries.reserve(states.size());
    // The indices are collected before the states are moved away; the signal needs them
    // afterwards.
    for (const tlk::EntryState &state : states) entries.push_back(state.index);
    std::vector<tlk::EntryState> before = state_.Assign(std::move(states));
    StatesChanged(entries, undo);
    return before;
}

void TTableDocument::StatesChanged(const std::vector<std::uint32_t> &entries, bool undo) {
    // A change of state is a change of the document: the save question asks about it.
    TLKChangeFlags flags = table_.GetChangeFlags();
    // Only Modified is raised; the other flags go back as read. The stack's indexChanged, sent
    // once the step is finished, then leads to CheckModified.
    flags.Modified = true;
    table_.RestoreChangeFlags(flags);
    Q_EMIT stateChanged(entries, undo);
}

std::vector<std::uint32_t> TTableDocument::MoveStates(const TTableChange &change,
                                                      std::vector<tlk::EntryState> *removed) {
    std::vector<std::uint32_t> restored;
    if (change.kind == TTableChange::Inserted) {
        // Inserted rows are numbered as they stand after the insert, so they go in from the front:
        // for 2 and 5-6, opening 2 first makes 5 the right place for the next run.
        for (const TLKRange &run : change.rows)
            state_.InsertEntries(run.First, run.Last - run.First + 1);
        if (!removed->empty()) {
            // Taken before the move below. The states return under their own indices, so the gaps
            // must already be open.
            for (const tlk::EntryState &state : *removed) restored.push_back(state.index);
            state_.Assign(std::move(*removed));
            removed->clear();
        }
    } else if (change.kind == TTableChange::Removed) {
        // Removed rows carry their numbers from before the removal, so they go from the back:
        // erasing 2 first would shift 5-6 to 4-5. This relies on ascending, separate runs.
        for (auto run = change.rows.rbegin(); run != change.rows.rend(); ++run) {
            std::vector<tlk::EntryState> gone =
                state_.EraseEntries(run->First, run->Last - run->First + 1);
            for (tlk::EntryState &state : gone)
                if (!state.Empty()) removed->push_back(std::move(state));
        }
    }
    return restored;
}

bool TTableDocument::Clear(std::uint32_t index) {
    return Push(new TChangeEntriesCommand(
        *this, QStringLiteral("Clear entry %1").arg(index), {{index, index}},
        [index](TTLK &table) { table.ClearEntry(index); }, false));
}

bool TTableDocument::Add() {
    // The count is the index the new entry will get: with 10 entries, 0 to 9, it is entry 10.
    const std::uint32_t index = Count();
    return Push(
        new TInsertEntryCommand(*this, QStringLiteral("Add entry %1").arg(index), index, true));
}

bool TTableDocument::Insert(std::uint32_t index) {
    return Push(
        new TInsertEntryCommand(*this, QStringLiteral("Insert entry %1").arg(index), index, false));
}

bool TTableDocument::Delete(std::vector<TLKRange> ranges) {
    std::uint64_t count = 0;
    // Both ends belong to a range: {3,5} and {8,8} count 3 + 1 = 4.
    for (const TLKRange &r : ranges) count += std::uint64_t{r.Last} - r.First + 1;
    const QString text =
        QStringLiteral("Delete %1").arg(EntriesText(static_cast<std::uint32_t>(count)));
    return Push(new TRemoveEntriesCommand(*this, text, std::move(ranges)));
}

bool TTableDocument::ChangeEntries(std::vector<tlk::EntryChange> changes, tlk::Field field,
                                   const QString &stepName) {
    // The changed entries as runs, for the copy that undo puts back.
    std::vector<TLKRange> ranges;
    for (const tlk::EntryChange &change : changes) {
        // Entries 4, 5, 6 and 9 become {4,6} and {9,9}. Only the last run is looked at, so the
        // changes should come in ascending order to join up.
        if (!ranges.empty() && ranges.back().Last + 1 == change.entry)
            ranges.back().Last = change.entry;
        else
            ranges.push_back({change.entry, change.entry});
    }
    // std::function copies its callable when it is itself copied; sharing the list keeps the new
    // bytes from being duplicated.
    auto shared = std::make_shared<std::vector<tlk::EntryChange>>(std::move(changes));
    return Push(new TChangeEntriesCommand(
        *this, stepName, std::move(ranges),
        [shared, field](TTLK &table) {
            for (const tlk::EntryChange &change : *shared) {
                // Text is passed with its length, Misc as a zero-terminated string that ends at
                // its first zero byte.
                if (field == tlk::Field::Text)
                    table.SetText(change.entry, change.bytes.data(),
                                  static_cast<std::uint32_t>(change.bytes.size()));
                else
                    table.SetMisc(change.entry, change.bytes.c_str());
            }
        },
        false));
}

void TTableDocument::Replace(std::unique_ptr<TTLK> table, const QString &stepName) {
    // The step takes ownership of the table. Push's result is dropped, so a failure reaches the
    // caller through the failed signal alone.
    Push(new TReplaceTableCommand(*this, stepName, std::move(table), false));
}

void TTableDocument::Restore(std::unique_ptr<TTLK> table, const QString &stepName) {
    Push(new TReplaceTableCommand(*this, stepName, std::move(table), true));
}
