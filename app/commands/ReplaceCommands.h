#pragma once
// Search › Replace...: the replace dialog's Find Next, Replace and Replace All carried
// out on the document's table. Each change is one step that can be undone.
#include <QObject>
#include <optional>
#include <vector>

#include "tlk/TableSearch.h"

class QWidget;
class TEntryCommands;
class TListView;
class TStatusPanels;
class TTableDocument;
class TfrmReplace;

class TReplaceCommands : public QObject {
    Q_OBJECT
public:
    TReplaceCommands(TTableDocument &document, TListView &list, TEntryCommands &entries,
                     TStatusPanels &status, QWidget *window);

    // Shows the dialog, created on first use.
    void Show();
    TfrmReplace *Dialog() const { return dialog_; }

private:
    // The matcher for the dialog's find text, or nothing with the error shown.
    std::optional<tlk::TextMatcher> Matcher();
    // The replace text in the table's bytes, or false with the error shown.
    bool Replacement(QByteArray *out);
    bool TableOpen();

    void FindNext();
    void Replace();
    void ReplaceAll();
    // Searches from `start` (or after `after`) and selects the hit, wrapping to the
    // first entry once.
    void FindAndShow(const tlk::TextMatcher &matcher, std::uint32_t entry, std::size_t from,
                     const std::optional<tlk::EntryHit> &after);
    void ShowSearchError(const tlk::SearchError &error);
    void ShowEntry(std::uint32_t entry);

    TTableDocument &document_;
    TListView &list_;
    TEntryCommands &entries_;
    TStatusPanels &status_;
    QWidget *window_;
    TfrmReplace *dialog_ = nullptr;
    // The hit the dialog found last, which Replace replaces while its entry is the
    // focused one.
    std::optional<tlk::EntryHit> hit_;
    bool applying_ = false;
};
