#pragma once
// The undoable changes to a table document. Each makes its change on its first redo,
// keeps only what it needs to go back and forth (the entries it took out, or the other
// values of the entries it changed in place) and swaps them with the table's on undo
// and redo. A step that changed nothing marks itself obsolete and is not kept.
#include <QByteArray>
#include <QUndoCommand>
#include <functional>
#include <memory>
#include <vector>

#include "app/document/TableChange.h"
#include "tlk/TTLK.h"
#include "translation/TranslationState.h"

class TTableDocument;

class TTableCommand : public QUndoCommand {
public:
    TTableCommand(TTableDocument &document, const QString &text);
    void undo() final;
    void redo() final;

protected:
    // Makes the change the first time. Says in `change` which entries it changes before
    // it changes them, and sets touched_ once the table may have changed: a failure
    // before that leaves no step, and one after it still announces what may have
    // changed.
    virtual void Do(TTableChange &change) = 0;
    // Moves the table one way afterwards; returns what changed.
    virtual TTableChange Apply(bool undoing) = 0;
    // After Do: whether the table holds anything other than before.
    virtual bool ChangedAnything() { return true; }

    TTableDocument &document_;
    TTLK &table_;
    bool touched_ = false;

private:
    void Announce(const TTableChange &change);

    TLKChangeFlags before_{};
    TLKChangeFlags after_{};
    bool done_ = false;
    // The states of entries this step took out, put back when they come back.
    std::vector<tlk::EntryState> removedStates_;
};

// A change of the per-entry state alone ("needs review", an original confirmed): it swaps
// the states it replaced with the document's on undo and redo.
class TStateCommand : public QUndoCommand {
public:
    using Change = std::function<std::vector<tlk::EntryState>(tlk::TranslationState &)>;
    TStateCommand(TTableDocument &document, const QString &text, Change change);
    void undo() override;
    void redo() override;

private:
    TTableDocument &document_;
    Change change_;
    std::vector<tlk::EntryState> other_;
    bool done_ = false;
};

// Entries changed in place: the entry editor's Ok, Clear, Replace, Replace All.
class TChangeEntriesCommand : public TTableCommand {
public:
    // With checkUnchanged a change that leaves every byte as it was leaves no step
    // (worth the second copy for a single entry, not for Replace All).
    TChangeEntriesCommand(TTableDocument &document, const QString &text,
                          std::vector<TLKRange> ranges, std::function<void(TTLK &)> change,
                          bool checkUnchanged);

protected:
    void Do(TTableChange &change) override;
    TTableChange Apply(bool undoing) override;
    bool ChangedAnything() override;

private:
    std::vector<TLKRange> ranges_;
    std::function<void(TTLK &)> change_;
    bool checkUnchanged_;
    TLKSavedEntries other_;  // what the other way needs
};

// Entries taken out of the table: Delete.
class TRemoveEntriesCommand : public TTableCommand {
public:
    TRemoveEntriesCommand(TTableDocument &document, const QString &text,
                          std::vector<TLKRange> ranges);

protected:
    void Do(TTableChange &change) override;
    TTableChange Apply(bool undoing) override;

private:
    std::vector<TLKRange> ranges_;
    TLKSavedEntries removed_;
};

// A new empty entry: Add (at the end) and Insert (before `index`).
class TInsertEntryCommand : public TTableCommand {
public:
    TInsertEntryCommand(TTableDocument &document, const QString &text, std::uint32_t index,
                        bool append);

protected:
    void Do(TTableChange &change) override;
    TTableChange Apply(bool undoing) override;

private:
    std::uint32_t index_;
    bool append_;
    TLKSavedEntries taken_;  // while undone
};

// The whole table replaced by another (Import): the other one is kept here with the
// name it was attached to.
class TReplaceTableCommand : public TTableCommand {
public:
    // keepName: the table takes the place of the one before under its file name (a
    // recovered table); otherwise it comes with no name (an import).
    TReplaceTableCommand(TTableDocument &document, const QString &text, std::unique_ptr<TTLK> other,
                         bool keepName);

protected:
    void Do(TTableChange &change) override;
    TTableChange Apply(bool undoing) override;

private:
    std::unique_ptr<TTLK> other_;
    QByteArray otherName_;
    bool keepName_;
    std::uint64_t id_;
};
