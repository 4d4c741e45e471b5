#include "app/commands/ReferenceCommands.h"

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>

#include "app/document/ReferenceTable.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/FilterBar.h"
#include "gui/ErrorText.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"

TReferenceCommands::TReferenceCommands(TTableDocument &document, TListView *list,
                                       TFilterBar *filter, QAction *compareWith,
                                       QAction *closeReference, QWidget *window)
    : QObject(window),
      document_(document),
      list_(list),
      filter_(filter),
      compareWith_(compareWith),
      closeReference_(closeReference),
      window_(window),
      reference_(std::make_unique<TReferenceTable>()) {
    closeReference->setEnabled(false);
    connect(compareWith, &QAction::triggered, this, [this] { CompareWith(); });
    connect(closeReference, &QAction::triggered, this, [this] { CloseReference(); });
    connect(&document, &TTableDocument::openChanged, this, &TReferenceCommands::SetEnabled);
    // The reference is read against the table: it goes when the table is closed. Opening
    // another table (a translation of the same original) keeps it.
    connect(&document, &TTableDocument::closed, this, [this] { CloseReference(); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] {
        if (!reference_->IsOpen()) return;
        // The compare follows the table's page; the filter starts over on it.
        reference_->SetTablePage(document_.Page());
        filter_->SetReference(reference_->Compare());
    });
}

TReferenceCommands::~TReferenceCommands() = default;

void TReferenceCommands::SetEnabled(bool enabled) {
    compareWith_->setEnabled(enabled);
}

QString TReferenceCommands::Text(std::uint32_t entry) const {
    return reference_->Text(entry);
}

const TTLK *TReferenceCommands::Table() const {
    return reference_->Table();
}

const platform::CodePage &TReferenceCommands::Page() const {
    return reference_->Page();
}

void TReferenceCommands::CompareWith() {
    if (!ReferenceDialog.Execute()) return;
    QInputDialog ask(window_);
    ask.setWindowTitle(QStringLiteral("Compare with"));
    ask.setLabelText(QStringLiteral("Code page of the reference:"));
    QStringList pages = ReferencePageNames();
    pages.removeAll(document_.PageName());
    pages.prepend(document_.PageName());
    ask.setComboBoxItems(pages);
    ask.setComboBoxEditable(false);
    if (gui::ShowModal(ask, window_) != QDialog::Accepted) return;
    const QString name = ask.textValue();
    platform::CodePage page;
    if (!platform::CodePage::Load(name.toLatin1().constData(), &page)) {
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Unknown code page: %1").arg(name)));
        return;
    }
    // The filter must not compare with a table that is going away.
    filter_->SetReference(nullptr);
    if (!gui::Guarded(
            [&] { reference_->Open(ReferenceDialog.FileName, page, document_.Page()); })) {
        CloseReference();
        return;
    }
    list_->Model()->SetReferenceColumn(true);
    ShareTextWidth();
    filter_->SetReference(reference_->Compare());
    closeReference_->setEnabled(true);
    Q_EMIT referenceChanged();
}

void TReferenceCommands::ShareTextWidth() {
    QHeaderView *columns = list_->horizontalHeader();
    const int fixed = columns->sectionSize(TEntryListModel::IndexColumn) +
                      columns->sectionSize(TEntryListModel::MiscColumn);
    const int half = std::max(120, (list_->viewport()->width() - fixed) / 2);
    columns->resizeSection(TEntryListModel::TextColumn, half);
    columns->resizeSection(TEntryListModel::ReferenceColumn, half);
}

void TReferenceCommands::CloseReference() {
    filter_->SetReference(nullptr);
    list_->Model()->SetReferenceColumn(false);
    const bool wasOpen = reference_->IsOpen();
    reference_->Close();
    closeReference_->setEnabled(false);
    if (wasOpen) Q_EMIT referenceChanged();
}
