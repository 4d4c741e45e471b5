#include "app/commands/EntryCommands.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "forms/frmEdit.h"
#include "gui/Convert.h"
#include "gui/ErrorText.h"
#include "gui/Modal.h"

TEntryCommands::TEntryCommands(TTableDocument &document, TListView *list, TFilterBar *filter,
                               TStatusPanels &status, const Actions &actions, QWidget *window)
    : QObject(window),
      document_(document),
      list_(list),
      filter_(filter),
      status_(status),
      actions_(actions),
      window_(window) {
    connect(actions.edit, &QAction::triggered, this, [this] { EditFocusedEntry(list_); });
    connect(actions.clear, &QAction::triggered, this, [this] { ClearFocusedEntry(list_); });
    connect(actions.add, &QAction::triggered, this, [this] { AddNewEntry(list_); });
    connect(actions.insert, &QAction::triggered, this, [this] { InsertNewEntry(list_); });
    connect(actions.remove, &QAction::triggered, this, [this] { DeleteSelectedEntries(list_); });
    connect(&document, &TTableDocument::openChanged, this, &TEntryCommands::SetEnabled);
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.replayed) ShowStep(change);
    });
}

void TEntryCommands::SetEnabled(bool enabled) {
    for (QAction *command :
         {actions_.clear, actions_.edit, actions_.add, actions_.insert, actions_.remove})
        command->setEnabled(enabled);
}

void TEntryCommands::EditFocusedEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0) return;
    const auto i = static_cast<std::uint32_t>(row);
    TTLK &table = document_.Table();
    frmEdit->EntryIndex = row;
    frmEdit->Page = &document_.Page();
    frmEdit->FindingsOf = nullptr;
    frmEdit->IgnoreFindings = nullptr;
    if (ignorer_)
        frmEdit->IgnoreFindings = [this, i](const QString &text, const QString &misc, bool on) {
            QByteArray textBytes, miscBytes;
            if (TypedBytes(text, misc, &textBytes, &miscBytes))
                ignorer_(i, textBytes, miscBytes, on);
        };
    if (findings_)
        frmEdit->FindingsOf = [this, i](const QString &text, const QString &misc) {
            QByteArray textBytes, miscBytes;
            if (!TypedBytes(text, misc, &textBytes, &miscBytes))
                return std::optional(QStringList());
            return findings_(i, textBytes, miscBytes);
        };
    frmEdit->Reference = reference_ ? reference_(i) : std::nullopt;
    TEntryValues values;
    bool accepted = false;
    gui::Guarded([&] {
        frmEdit->SetEntryText(document_.ToText(table.GetText(i)));
        frmEdit->SetMiscName(document_.ToText(table.GetMisc(i)));
        frmEdit->Unk2Value = table.GetUnk2(i);
        frmEdit->Unk1Value = table.GetUnk1(i);
        if (gui::ShowModal(*frmEdit, window_) != QDialog::Accepted) return;
        // Ok is refused while a character has no byte in the code page, so both
        // conversions succeed here.
        accepted =
            TypedBytes(frmEdit->GetEntryText(), frmEdit->GetMiscName(), &values.text, &values.misc);
        values.unk1 = frmEdit->Unk1Value;
        values.unk2 = frmEdit->Unk2Value;
    });
    if (accepted) document_.Edit(i, values);
}

void TEntryCommands::FindingsChanged() {
    if (frmEdit != nullptr && frmEdit->isVisible()) frmEdit->ShowFindings();
}

bool TEntryCommands::TypedBytes(const QString &text, const QString &misc, QByteArray *textBytes,
                                QByteArray *miscBytes) const {
    return document_.FromText(gui::ReplaceCrLf(text), textBytes) &&
           document_.FromText(misc, miscBytes);
}

void TEntryCommands::ClearFocusedEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0) return;
    document_.Clear(static_cast<std::uint32_t>(row));
}

void TEntryCommands::AddNewEntry(TListView *list) {
    document_.Add();
    const auto count = static_cast<int>(document_.Count());
    list->clearSelection();
    SelectEntry(count - 1, list);
}

void TEntryCommands::InsertNewEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0 || document_.Count() == 0) return;
    document_.Insert(static_cast<std::uint32_t>(row));
    list->viewport()->update();
}

void TEntryCommands::DeleteSelectedEntries(TListView *list) {
    // Exactly the selected rows go, block by block. The selection is read range by
    // range: asking for the selected rows one by one is slow on large selections.
    std::vector<std::pair<int, int>> blocks;
    for (const QItemSelectionRange &range : list->selectionModel()->selection())
        blocks.emplace_back(range.top(), range.bottom());
    if (blocks.empty()) return;
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &block : blocks) {
        if (!merged.empty() && block.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, block.second);
        else
            merged.push_back(block);
    }
    const int first = merged.front().first;
    if (document_.Count() == 0) return;
    list->ClearSelectionNow();

    // The entries of the selected rows, which a filter may show apart.
    TEntryListModel *model = list->Model();
    std::vector<TLKRange> ranges;
    ranges.reserve(merged.size());
    for (const auto &[top, bottom] : merged) {
        if (!model->IsFiltered()) {
            ranges.push_back({static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom)});
            continue;
        }
        for (int row = top; row <= bottom; ++row) {
            const std::uint32_t entry = model->EntryAt(row);
            if (!ranges.empty() && ranges.back().Last + 1 == entry)
                ranges.back().Last = entry;
            else
                ranges.push_back({entry, entry});
        }
    }
    // All blocks in one step; the table checks them all before it changes anything,
    // so a failure leaves every entry in place.
    document_.Delete(std::move(ranges));
    const int count = list->ItemCount();
    list->clearSelection();
    if (count > first) {
        list->setFocus();
        // Selected where it stands, without scrolling to it.
        const bool autoScroll = list->hasAutoScroll();
        list->setAutoScroll(false);
        list->selectionModel()->setCurrentIndex(
            list->Model()->index(first, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->setAutoScroll(autoScroll);
    } else if (count > 0) {
        SelectRow(count - 1, list);
    } else {
        list->setFocus();
    }
    list->viewport()->update();
}

void TEntryCommands::SelectEntry(int index, TListView *list) {
    TEntryListModel *model = list->Model();
    int row = index < 0 ? -1 : model->RowOf(static_cast<std::uint32_t>(index));
    if (row < 0 && index >= 0 && model->IsFiltered() &&
        static_cast<std::uint32_t>(index) < document_.Count()) {
        // The filter hides the entry: every entry shows again, and the user hears why.
        filter_->Clear();
        row = model->RowOf(static_cast<std::uint32_t>(index));
        status_.ShowMessage(
            QStringLiteral("The filter hid entry %1: it was cleared to show it.").arg(index));
    }
    SelectRow(row, list);
}

bool TEntryCommands::RevealEntry(std::uint32_t entry) {
    const int row = list_->Model()->RowOf(entry);
    if (row < 0) return false;
    ShowRow(row, false);
    return true;
}

void TEntryCommands::ShowRow(int row, bool takeFocus) {
    const QModelIndex target = list_->Model()->index(row, 0);
    list_->ClearSelectionNow();
    list_->LayOutNow();
    // Scrolled only as far as it takes to bring the row into view.
    list_->scrollTo(target);
    if (takeFocus) list_->setFocus();
    list_->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TEntryCommands::SelectRow(int index, TListView *list) {
    list->ClearSelectionNow();
    if (index < 0 || index >= list->ItemCount()) {
        list->setFocus();
        return;
    }
    const QModelIndex target = list->Model()->index(index, 0);
    list->LayOutNow();
    list->scrollTo(target, QAbstractItemView::PositionAtTop);
    list->horizontalScrollBar()->setValue(0);
    list->setFocus();
    list->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TEntryCommands::ShowStep(const TTableChange &step) {
    const int count = list_->ItemCount();
    if (count == 0) return;
    if (step.kind == TTableChange::Removed || step.kind == TTableChange::Replaced) {
        // Nothing of the step is left to show: the row that took its place.
        const int row =
            step.rows.empty() ? 0 : list_->Model()->RowAtOrAfter(step.rows.front().First);
        SelectRow(std::min(row, count - 1), list_);
        return;
    }
    // The step's first entry the list shows, alone: a selection of every entry the step
    // touched (all of a Replace All) would be the next Delete's, far out of view.
    for (const TLKRange &run : step.rows) {
        const int row = list_->Model()->RowAtOrAfter(run.First);
        if (row < count && list_->Model()->EntryAt(row) <= run.Last) {
            ShowRow(row, true);
            return;
        }
    }
}
