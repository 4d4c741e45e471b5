#include "app/commands/ReferenceCommands.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <exception>
#include <string>
#include <thread>

#include "app/document/ReferenceTable.h"
#include "app/document/TableDocument.h"
#include "app/views/CodePageMenu.h"
#include "app/views/EntryList.h"
#include "app/views/FilterBar.h"
#include "gui/ErrorText.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"
#include "tlk/CodePageGuess.h"

namespace {

// Reads the reference, and guesses its page from its bytes, on a thread of its own while
// the window goes on painting and running its timers (a million entries take about half
// a second); what is typed or clicked meanwhile waits until the table is read, so nothing
// else starts in between.
bool LoadAside(const QString &path, TReferenceTable::Loaded *loaded, std::string *guessed) {
    std::exception_ptr failure;
    QEventLoop wait;
    std::thread reader([&] {
        try {
            *loaded = TReferenceTable::Load(path);
            *guessed = tlk::SuggestCodePage(*loaded->table);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &wait, [&wait] { wait.quit(); }, Qt::QueuedConnection);
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    reader.join();
    return gui::Guarded([&] {
        if (failure) std::rethrow_exception(failure);
    });
}

}  // namespace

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

TReferenceCommands::~TReferenceCommands() {
    // Whoever reads the reference on another thread (the memory's build) lets go of it
    // before it is freed with the window.
    if (reference_->IsOpen()) Q_EMIT referenceLeaving();
}

void TReferenceCommands::SetEnabled(bool enabled) {
    compareWith_->setEnabled(enabled);
}

QString TReferenceCommands::Text(std::uint32_t entry) const {
    return reference_->Text(entry);
}

const TTLK *TReferenceCommands::Table() const {
    return reference_->Table();
}

const tlk::ReferenceCompare *TReferenceCommands::Compare() const {
    return reference_->Compare();
}

const platform::CodePage &TReferenceCommands::Page() const {
    return reference_->Page();
}

QString TReferenceCommands::OfferedPage(const QString &path, const std::string &guessed) const {
    // What the user said this file is in comes first; then what its bytes look like.
    const QString remembered = RememberedCodePage(path);
    platform::CodePage page;
    if (!remembered.isEmpty() && platform::CodePage::Load(remembered.toLatin1().constData(), &page))
        return remembered;
    if (!guessed.empty()) return QString::fromStdString(guessed);
    // Latin letters (an English original beside a Cyrillic translation, say): the
    // table's page only when it has Latin letters too, else the default page of new
    // files, else the most common Latin one.
    if (tlk::IsLatinPage(document_.Page())) return document_.PageName();
    const QString fallback = DefaultCodePage();
    if (platform::CodePage::Load(fallback.toLatin1().constData(), &page) && tlk::IsLatinPage(page))
        return fallback;
    return QStringLiteral("windows-1252");
}

void TReferenceCommands::CompareWith() {
    if (!ReferenceDialog.Execute()) return;
    // Read first: its bytes say which page to offer.
    TReferenceTable::Loaded loaded;
    std::string guessed;
    if (!LoadAside(ReferenceDialog.FileName, &loaded, &guessed)) return;
    // The window may have been closed while the reference was read (a close from the
    // window system is not input, which waits): then there is no table to compare.
    if (!document_.IsOpen()) return;
    const QString offered = OfferedPage(loaded.path, guessed);
    QInputDialog ask(window_);
    ask.setWindowTitle(QStringLiteral("Compare with"));
    ask.setLabelText(QStringLiteral("Code page of the reference:"));
    QStringList pages = ReferencePageNames();
    pages.removeAll(offered);
    pages.prepend(offered);
    ask.setComboBoxItems(pages);
    ask.setComboBoxEditable(false);
    if (gui::ShowModal(ask, window_) != QDialog::Accepted) return;
    const QString name = ask.textValue();
    platform::CodePage page;
    if (!platform::CodePage::Load(name.toLatin1().constData(), &page)) {
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Unknown code page: %1").arg(name)));
        return;
    }
    // The file is in that page, as far as the user knows: offered so next time, and
    // opened so in the editor.
    RememberCodePage(loaded.path, name);
    // The filter must not compare with a table that is going away.
    Q_EMIT referenceLeaving();
    filter_->SetReference(nullptr);
    reference_->Open(std::move(loaded), page, document_.Page());
    list_->Model()->SetReferenceColumn(true);
    ShareTextWidth();
    filter_->SetReference(reference_->Compare());
    closeReference_->setEnabled(true);
    Q_EMIT referenceChanged();
}

void TReferenceCommands::ShareTextWidth() {
    // Both follow the window, each in half the room, whatever width the text column had.
    list_->FollowWindow(TEntryListModel::TextColumn);
}

void TReferenceCommands::CloseReference() {
    filter_->SetReference(nullptr);
    list_->Model()->SetReferenceColumn(false);
    const bool wasOpen = reference_->IsOpen();
    if (wasOpen) Q_EMIT referenceLeaving();
    reference_->Close();
    closeReference_->setEnabled(false);
    if (wasOpen) Q_EMIT referenceChanged();
}
