#pragma once
// Unsaved changes survive a crash: while the document has unsaved changes, each step's
// effect is appended to a journal in the program's data folder (never beside the table)
// and reaches the disk within about a second; the journal goes when the table is saved,
// its changes given up, or undone back to the saved state. On start, and when a table
// with a journal is opened, a bar above the list offers what a crashed editor left:
// Restore (one undo step, modified and not saved), Show changes, Discard, and, when the
// table has changed on disk since, Export as JSON lines instead.
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>

#include "app/document/TableChange.h"
#include "journal/Journal.h"

class QLabel;
class QPushButton;
class QWidget;
class TFileCommands;
class TStatusPanels;
class TTableDocument;

class TRecovery : public QObject {
    Q_OBJECT
public:
    TRecovery(TTableDocument &document, TFileCommands &files, TStatusPanels &status,
              QWidget *window);
    ~TRecovery() override;

    // Where the journals are: the program's data folder, "recovery" in it.
    static QString Folder();
    // Journals kept in another folder (tests: Windows has no variable that moves the
    // program's data folder).
    static void SetFolder(const QString &folder);

    // The bar, to be placed above the list.
    QWidget *Bar = nullptr;
    QLabel *BarText = nullptr;
    QPushButton *RestoreButton = nullptr;
    QPushButton *ShowButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *DiscardButton = nullptr;

    // Looks for journals left by editors that are gone, and offers the first; with a
    // path, only a journal of that table.
    void OfferJournals(const QString &tablePath = QString());
    // The journal being written for the document, if any.
    const tlk::JournalWriter &Writer() const { return writer_; }

    void Restore();
    void ShowChanges();
    void ExportEntries();
    void Discard();

private:
    void Follow(const TTableChange &change);
    void FollowStates(const std::vector<std::uint32_t> &entries, bool undo);
    // The journal is open, begun now if it was not; false (and said) when it cannot be.
    bool Begun();
    void NewBase();
    void Offer();
    void Failed(const std::string &error);

    TTableDocument &document_;
    TFileCommands &files_;
    TStatusPanels &status_;
    QWidget *window_;
    tlk::JournalBase base_;
    tlk::JournalWriter writer_;
    QTimer sync_;
    std::deque<tlk::JournalInfo> offered_;
    std::unique_ptr<tlk::JournalReader> reader_;
};
