#pragma once
// The Edit menu's entry commands (Edit, Clear, Add, Insert, Delete) on the document,
// and where the list's selection goes after a change: the row a command worked on, or
// the first entry of an undone or redone step.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/document/TableChange.h"

class QAction;
class QWidget;
class TFilterBar;
class TListView;
class TStatusPanels;
class TTableDocument;

class TEntryCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction *edit, *clear, *add, *insert, *remove;
    };
    TEntryCommands(TTableDocument &document, TListView *list, TFilterBar *filter,
                   TStatusPanels &status, const Actions &actions, QWidget *window);

    void SetEnabled(bool enabled);
    // What the checks find in an entry's text and name as typed (in the table's bytes),
    // for the entry editor; nothing while no check runs.
    using FindingsSource = std::function<std::optional<QStringList>(
        std::uint32_t entry, const QByteArray &text, const QByteArray &misc)>;
    void SetFindingsSource(FindingsSource source) { findings_ = std::move(source); }
    // The reference's text of an entry for the entry editor (a null string when the
    // reference has no such entry); nothing while no reference is open.
    using ReferenceSource = std::function<std::optional<QString>(std::uint32_t entry)>;
    void SetReferenceSource(ReferenceSource source) { reference_ = std::move(source); }
    // The checks found something else (a word added to the dictionary, a finding set
    // aside, a dictionary loaded): an open entry editor lists its findings anew.
    void FindingsChanged();
    // Sets aside (or takes back) the findings of an entry from the entry editor.
    using FindingsIgnorer = std::function<void(std::uint32_t entry, const QByteArray &text,
                                               const QByteArray &misc, bool ignore)>;
    void SetFindingsIgnorer(FindingsIgnorer ignorer) { ignorer_ = std::move(ignorer); }

    void EditFocusedEntry(TListView *list);
    void ClearFocusedEntry(TListView *list);
    void AddNewEntry(TListView *list);
    void InsertNewEntry(TListView *list);
    void DeleteSelectedEntries(TListView *list);

    // Selects, focuses and scrolls to the entry (showing every entry again when the
    // filter hides it, and saying so in the status bar).
    void SelectEntry(int index, TListView *list);
    // Selects and scrolls to the entry where the list shows it, leaving the keyboard
    // focus where it is; false when the filter hides it.
    bool RevealEntry(std::uint32_t entry);
    // The same for a row of the list, which a filter may show for another entry.
    void SelectRow(int row, TListView *list);
    // Row alone selected and current, scrolled only as far as needed; the keyboard focus
    // goes to the list only with takeFocus.
    void ShowRow(int row, bool takeFocus);

private:
    // An undone or redone step: its first entry selected and focused, or the row that
    // took its place.
    void ShowStep(const TTableChange &step);
    // The entry editor's text (its line breaks made single LFs) and name in the table's
    // bytes; false when a character has no byte in the page.
    bool TypedBytes(const QString &text, const QString &misc, QByteArray *textBytes,
                    QByteArray *miscBytes) const;

    TTableDocument &document_;
    TListView *list_;
    TFilterBar *filter_;
    TStatusPanels &status_;
    Actions actions_;
    QWidget *window_;
    FindingsSource findings_;
    FindingsIgnorer ignorer_;
    ReferenceSource reference_;
};
