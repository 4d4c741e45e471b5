#include "app/document/TableCommands.h"

#include "app/document/TableDocument.h"
#include "gui/ErrorText.h"
#include "journal/Journal.h"

TTableCommand::TTableCommand(TTableDocument &document, const QString &text)
    : QUndoCommand(text), document_(document), table_(document.Table()) {}

void TTableCommand::Announce(const TTableChange &change) {
    const std::vector<std::uint32_t> restored = document_.MoveStates(change, &removedStates_);
    document_.Announce(change);
    // States that come back with entries whose removal is undone: told after the entries,
    // so that whoever follows both (the journal) puts them back in that order.
    if (!restored.empty()) document_.StatesCameBack(restored, change.undo);
}

void TTableCommand::redo() {
    if (done_) {
        TTableChange change{TTableChange::Changed, {}};
        QString error;
        if (!gui::Catch([&] { change = Apply(false); }, &error)) {
            document_.StepFailed(error, true);
            return;
        }
        if (change.kind != TTableChange::Replaced) table_.RestoreChangeFlags(after_);
        change.replayed = true;
        Announce(change);
        document_.Replayed(text(), false);
        return;
    }
    done_ = true;
    before_ = table_.GetChangeFlags();
    TTableChange change{TTableChange::Changed, {}};
    QString error;
    const bool ok = gui::Catch([&] { Do(change); }, &error);
    after_ = table_.GetChangeFlags();
    // A change stopped halfway keeps what it did as a step, unless that was nothing.
    bool changed = touched_;
    if (changed) {
        QString ignored;
        gui::Catch([&] { changed = ChangedAnything(); }, &ignored);
    }
    if (!changed) setObsolete(true);
    // Whatever it did change, the views follow, even when an error is to come.
    if (touched_) Announce(change);
    if (!ok) document_.StepFailed(error, false);
}

void TTableCommand::undo() {
    TTableChange change{TTableChange::Changed, {}};
    QString error;
    // The table's operations check everything before they change anything: a failure
    // leaves the table as it was.
    if (!gui::Catch([&] { change = Apply(true); }, &error)) {
        document_.StepFailed(error, true);
        return;
    }
    // A swapped table brings its own flags.
    if (change.kind != TTableChange::Replaced) table_.RestoreChangeFlags(before_);
    change.replayed = true;
    change.undo = true;
    Announce(change);
    document_.Replayed(text(), true);
}

TChangeEntriesCommand::TChangeEntriesCommand(TTableDocument &document, const QString &text,
                                             std::vector<TLKRange> ranges,
                                             std::function<void(TTLK &)> change,
                                             bool checkUnchanged)
    : TTableCommand(document, text),
      ranges_(std::move(ranges)),
      change_(std::move(change)),
      checkUnchanged_(checkUnchanged) {}

void TChangeEntriesCommand::Do(TTableChange &change) {
    other_ = table_.CopyEntries(ranges_);
    // From here on entries may change, even when a later setter fails.
    change = {TTableChange::Changed, ranges_};
    touched_ = true;
    const auto once = std::move(change_);
    change_ = nullptr;
    once(table_);
}

bool TChangeEntriesCommand::ChangedAnything() {
    return !checkUnchanged_ || !(table_.CopyEntries(ranges_) == other_);
}

TTableChange TChangeEntriesCommand::Apply(bool) {
    // The same swap both ways: what the table holds now is what the other way needs.
    TLKSavedEntries current = table_.CopyEntries(other_.Ranges());
    table_.OverwriteEntries(other_);
    other_ = std::move(current);
    return {TTableChange::Changed, other_.Ranges()};
}

TRemoveEntriesCommand::TRemoveEntriesCommand(TTableDocument &document, const QString &text,
                                             std::vector<TLKRange> ranges)
    : TTableCommand(document, text), ranges_(std::move(ranges)) {}

void TRemoveEntriesCommand::Do(TTableChange &change) {
    // The table checks every range before it changes anything.
    removed_ = table_.TakeEntries(ranges_);
    touched_ = true;
    change = {TTableChange::Removed, ranges_};
}

TTableChange TRemoveEntriesCommand::Apply(bool undoing) {
    if (undoing) {
        table_.PutBackEntries(removed_);
        removed_ = TLKSavedEntries();
        return {TTableChange::Inserted, ranges_};
    }
    removed_ = table_.TakeEntries(ranges_);
    return {TTableChange::Removed, ranges_};
}

TInsertEntryCommand::TInsertEntryCommand(TTableDocument &document, const QString &text,
                                         std::uint32_t index, bool append)
    : TTableCommand(document, text), index_(index), append_(append) {}

void TInsertEntryCommand::Do(TTableChange &change) {
    // The table adds or inserts whole or not at all.
    if (append_) {
        table_.AddEntry(nullptr, nullptr, 0, 0);
        index_ = table_.LoadedCount() - 1;
    } else {
        table_.InsertEntry(index_, nullptr, nullptr, 0, 0);
    }
    touched_ = true;
    change = TTableChange::Span(TTableChange::Inserted, static_cast<int>(index_),
                                static_cast<int>(index_));
}

TTableChange TInsertEntryCommand::Apply(bool undoing) {
    const std::vector<TLKRange> range{{index_, index_}};
    if (undoing) {
        taken_ = table_.TakeEntries(range);
        return {TTableChange::Removed, range};
    }
    table_.PutBackEntries(taken_);
    taken_ = TLKSavedEntries();
    return {TTableChange::Inserted, range};
}

TReplaceTableCommand::TReplaceTableCommand(TTableDocument &document, const QString &text,
                                           std::unique_ptr<TTLK> other, bool keepName)
    : TTableCommand(document, text),
      other_(std::move(other)),
      keepName_(keepName),
      id_(tlk::JournalWriter::NewTableId()) {}

void TReplaceTableCommand::Do(TTableChange &change) {
    touched_ = true;
    change = Apply(false);
    // A whole new table: the list goes to its top, as after an undo.
    change.replayed = true;
}

TTableChange TReplaceTableCommand::Apply(bool) {
    table_.Swap(*other_);
    if (keepName_)
        document_.AttachFileName();
    else
        document_.SwapFileName(otherName_);
    TTableChange change{TTableChange::Replaced, {}};
    change.tableId = id_;
    return change;
}

TStateCommand::TStateCommand(TTableDocument &document, const QString &text, Change change)
    : QUndoCommand(text), document_(document), change_(std::move(change)) {}

void TStateCommand::redo() {
    if (done_) {
        other_ = document_.AssignStates(std::move(other_), false);
        return;
    }
    done_ = true;
    tlk::TranslationState &state = document_.StateForSteps();
    other_ = change_(state);
    // Nothing that was not so already: no step.
    std::vector<std::uint32_t> entries;
    bool changed = false;
    for (const tlk::EntryState &before : other_) {
        entries.push_back(before.index);
        const tlk::EntryState *now = state.Find(before.index);
        changed = changed || (now == nullptr ? !before.Empty() : !(*now == before));
    }
    if (!changed) {
        setObsolete(true);
        return;
    }
    document_.StatesChanged(entries, false);
}

void TStateCommand::undo() {
    other_ = document_.AssignStates(std::move(other_), true);
}
