/*
 * Moves the table back and forth across a change already made. undo() and redo() meet in Run(),
 * which lets the subclass's Apply() exchange entries with the table, sets the change flags of the
 * side reached and hands the reported TTableChange to the window. Outside a whole-table swap, the
 * base constructor reads the flags for redo from the table itself, so a step must be constructed
 * after its change.
 */
#include "app/TableCommands.h"

#include "app/frmMain.h"

QString EntriesText(std::uint32_t count) {
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

TTableCommand::TTableCommand(TfrmMain &window, const QString &text, const TLKChangeFlags &before)
    : QUndoCommand(text), window_(window), before_(before), after_(window.Tlk.GetChangeFlags()) {}

void TTableCommand::undo() {
    Run(true);
}

void TTableCommand::redo() {
    // QUndoStack::push() calls redo() at once: that call only clears the flag, and later ones
    // reach Run().
    if (applied_) {
        applied_ = false;
        return;
    }
    Run(false);
}

void TTableCommand::Run(bool undoing) {
    TTableChange step{TTableChange::Changed, {}};
    // The table's operations check everything before they change anything: a failure
    // leaves the table as it was, and the history, which no longer matches it, goes.
    const bool done = window_.Guarded([&] { step = Apply(undoing); });
    if (!done) {
        window_.UndoFailed();
        return;
    }
    // A swapped table brings its own flags.
    if (step.kind != TTableChange::Replaced)
        window_.Tlk.RestoreChangeFlags(undoing ? before_ : after_);
    window_.ShowStep(step);
}

TChangeEntriesCommand::TChangeEntriesCommand(TfrmMain &window, const QString &text,
                                             TLKSavedEntries before, const TLKChangeFlags &flags)
    : TTableCommand(window, text, flags), other_(std::move(before)) {}

TTableChange TChangeEntriesCommand::Apply(bool) {
    // The same swap both ways: what the table holds now is what the other way needs.
    TLKSavedEntries current = window_.Tlk.CopyEntries(other_.Ranges());
    // The copy above has to come first, since this overwrites the only other copy of those values.
    window_.Tlk.OverwriteEntries(other_);
    other_ = std::move(current);
    return {TTableChange::Changed, other_.Ranges()};
}

// removed_ is declared before ranges_, so it is already filled when its ranges are read. They are
// kept apart because undo empties removed_ and redo still needs the indices.
TRemoveEntriesCommand::TRemoveEntriesCommand(TfrmMain &window, const QString &text,
                                             TLKSavedEntries removed, const TLKChangeFlags &flags)
    : TTableCommand(window, text, flags),
      removed_(std::move(removed)),
      ranges_(removed_.Ranges()) {}

TTableChange TRemoveEntriesCommand::Apply(bool undoing) {
    if (undoing) {
        window_.Tlk.PutBackEntries(removed_);
        removed_ = TLKSavedEntries();
        return {TTableChange::Inserted, ranges_};
    }
    removed_ = window_.Tlk.TakeEntries(ranges_);
    return {TTableChange::Removed, ranges_};
}

TInsertEntriesCommand::TInsertEntriesCommand(TfrmMain &window, const QString &text,
                                             std::vector<TLKRange> inserted,
                                             const TLKChangeFlags &flags)
    : TTableCommand(window, text, flags), ranges_(std::move(inserted)) {}

// taken_ starts empty, which is fine because the first call here is an undo: the first redo never
// reaches Apply().
TTableChange TInsertEntriesCommand::Apply(bool undoing) {
    if (undoing) {
        taken_ = window_.Tlk.TakeEntries(ranges_);
        return {TTableChange::Removed, ranges_};
    }
    window_.Tlk.PutBackEntries(taken_);
    taken_ = TLKSavedEntries();
    return {TTableChange::Inserted, ranges_};
}

TReplaceTableCommand::TReplaceTableCommand(TfrmMain &window, const QString &text,
                                           const TLKChangeFlags &flags)
    : TTableCommand(window, text, flags) {}

// A swap is its own inverse, so the direction does not matter.
TTableChange TReplaceTableCommand::Apply(bool) {
    window_.Tlk.Swap(other_);
    window_.SwapFileName(otherName_);
    return {TTableChange::Replaced, {}};
}
