#pragma once
// The undoable changes to the main window's table. Each keeps only what it needs to
// go back and forth (the entries it took out, or the other values of the entries it
// changed in place) and swaps them with the table's on undo and redo. The change
// itself is made by the command of the window that pushes the step, so the first
// redo does nothing.
#include <QByteArray>
#include <QUndoCommand>
#include <vector>

#include "app/TableChange.h"
#include "tlk/TTLK.h"

class TfrmMain;

class TTableCommand : public QUndoCommand {
public:
    TTableCommand(TfrmMain &window, const QString &text, const TLKChangeFlags &before);
    void undo() final;
    void redo() final;

protected:
    // Moves the table one way; returns what changed.
    virtual TTableChange Apply(bool undoing) = 0;
    TfrmMain &window_;

private:
    void Run(bool undoing);
    TLKChangeFlags before_;
    TLKChangeFlags after_;
    bool applied_ = true;  // the window made the change before pushing the step
};

// Entries changed in place: the entry editor's Ok, Clear, Replace All.
class TChangeEntriesCommand : public TTableCommand {
public:
    // `before` holds the entries as they were; the table holds them changed.
    TChangeEntriesCommand(TfrmMain &window, const QString &text, TLKSavedEntries before,
                          const TLKChangeFlags &flags);

protected:
    TTableChange Apply(bool undoing) override;

private:
    TLKSavedEntries other_;
};

// Entries taken out of the table: Delete.
class TRemoveEntriesCommand : public TTableCommand {
public:
    TRemoveEntriesCommand(TfrmMain &window, const QString &text, TLKSavedEntries removed,
                          const TLKChangeFlags &flags);

protected:
    TTableChange Apply(bool undoing) override;

private:
    TLKSavedEntries removed_;
    std::vector<TLKRange> ranges_;
};

// New entries: Add and Insert.
class TInsertEntriesCommand : public TTableCommand {
public:
    TInsertEntriesCommand(TfrmMain &window, const QString &text, std::vector<TLKRange> inserted,
                          const TLKChangeFlags &flags);

protected:
    TTableChange Apply(bool undoing) override;

private:
    std::vector<TLKRange> ranges_;
    TLKSavedEntries taken_;  // while undone
};

// The whole table replaced by another (Import): the other one is kept here with the
// name it was attached to.
class TReplaceTableCommand : public TTableCommand {
public:
    // `other` holds the table that was there before; the window holds the new one.
    TReplaceTableCommand(TfrmMain &window, const QString &text, const TLKChangeFlags &flags);
    TTLK &Other() { return other_; }
    QByteArray &OtherName() { return otherName_; }

protected:
    TTableChange Apply(bool undoing) override;

private:
    TTLK other_;
    QByteArray otherName_;
};

// "3 entries", "1 entry".
QString EntriesText(std::uint32_t count);
