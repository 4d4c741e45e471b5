/*
 * Runs the Search menu against the open table and moves the selection to what it finds. Find and
 * Find Next share one path, SearchAndSelect, and differ in the entry they start from; both take
 * text and flags from the find dialog, so Find Next repeats whatever was last entered there. The
 * member lastFound_ links successive searches: a hit sets it, and a change that may move rows
 * clears it. Go to skips the search and selects by number, while replacing is left to Replacer.
 */
#include "app/commands/SearchCommands.h"

#include <QAction>
#include <QLineEdit>

#include "app/commands/EntryCommands.h"
#include "app/commands/ReplaceCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/FilterBar.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"
#include "gui/ErrorText.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"

TSearchCommands::TSearchCommands(TTableDocument &document, TListView *list, TFilterBar *filter,
                                 TEntryCommands &entries, TStatusPanels &status,
                                 const Actions &actions, QWidget *window)
    : QObject(window),
      document_(document),
      list_(list),
      filter_(filter),
      entries_(entries),
      actions_(actions),
      window_(window) {
    Replacer = new TReplaceCommands(document, *list, entries, status, window);
    connect(actions.find, &QAction::triggered, this, [this] { FindEntry(); });
    connect(actions.findNext, &QAction::triggered, this, [this] { FindNextEntry(); });
    connect(actions.goTo, &QAction::triggered, this, [this] { GoToEntry(); });
    connect(actions.replace, &QAction::triggered, this, [this] { Replacer->Show(); });
    connect(actions.filter, &QAction::triggered, this, [this] {
        filter_->FilterEdit->setFocus();
        filter_->FilterEdit->selectAll();
    });
    connect(&document, &TTableDocument::openChanged, this, &TSearchCommands::SetEnabled);
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        // The rows moved: an earlier hit no longer names the entry it found.
        if (change.kind != TTableChange::Changed) lastFound_ = -1;
    });
}

void TSearchCommands::SetEnabled(bool enabled) {
    for (QAction *command :
         {actions_.find, actions_.findNext, actions_.goTo, actions_.replace, actions_.filter})
        command->setEnabled(enabled);
    filter_->setEnabled(enabled);
}

namespace {
void ShowNotFound(const QString &text) {
    gui::Message box;
    box.text = text;
    box.caption = QStringLiteral("String not found!");
    box.icon = gui::MsgIcon::Information;
    gui::ShowMessage(box);
}
}  // namespace

void TSearchCommands::FindEntry() {
    if (gui::ShowModal(*frmFind, window_) != QDialog::Accepted) return;
    SearchAndSelect(0);  // from the first entry, whatever the list shows
}

// Without a hit to continue from, the search starts below the top visible row. An empty list
// yields NotFound as top, and the early return for it relies on NotFound being no smaller than the
// entry count.
void TSearchCommands::FindNextEntry() {
    const int topRow = list_->TopIndex();
    const std::uint32_t top = topRow < 0 ? NotFound : list_->Model()->EntryAt(topRow);
    std::uint32_t count = 0;
    if (!gui::Guarded([&] { count = document_.Table().GetCount(); }) || top >= count) return;
    // Go on below the entry found last while it is still the focused one: the list
    // cannot always scroll a hit to the top row.
    std::uint32_t start = top + 1;
    // With entry 5 on the top row and the last hit at 8, starting at 6 would find 8 again;
    // starting at 9 moves on. If the user has focused another entry since, the top row decides
    // again.
    if (lastFound_ >= 0 && list_->FocusedEntry() == lastFound_)
        start = static_cast<std::uint32_t>(lastFound_) + 1;
    SearchAndSelect(start);
}

void TSearchCommands::SearchAndSelect(std::uint32_t start) {
    const QString text = frmFind->GetSearchText();
    std::uint32_t found = NotFound;
    const bool searched = gui::Guarded([&] {
        const std::uint8_t flags = frmFind->GetSearchFlags();
        QByteArray pattern;
        // A character the code page cannot hold occurs in no entry.
        if (document_.FromText(text, &pattern))
            found = document_.Table().FindText(start, pattern.constData(), flags, document_.Page());
    });
    // A search that failed ends here, so that it is not also reported as a string that was not
    // found.
    if (!searched) return;
    if (found == NotFound) {
        ShowNotFound(text);
        return;
    }
    entries_.SelectEntry(static_cast<int>(found), list_);
    lastFound_ = static_cast<int>(found);
}

void TSearchCommands::GoToEntry() {
    gui::Guarded([&] {
        if (gui::ShowModal(*frmGoTo, window_) != QDialog::Accepted) return;
        // The number is clamped to the table: 500 in a table of 120 entries selects 119. The test
        // for an empty table has to come before the clamp, because c - 1 would wrap around at
        // zero.
        auto n = static_cast<std::uint32_t>(frmGoTo->EntryNumber);
        const std::uint32_t c = document_.Table().GetCount();
        if (c == 0) return;
        if (n >= c) n = c - 1;
        entries_.SelectEntry(static_cast<int>(n), list_);
    });
}
