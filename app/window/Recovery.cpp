/*
 * Keeps unsaved changes in a journal on disk while a table is edited, and offers the journals that
 * ended editors left behind. Document signals drive the writing side: changes to entries and
 * states go through Begun, which starts a journal on base_ when none is open, and a timer syncs
 * it. The other side is the queue offered_: its front is shown in the bar, with reader_ open on it
 * when it can be read, and Restore and Discard move on to the next. base_ must describe the table
 * the changes start from, so NewBase has to run after an open, close or save and before the next
 * change.
 */
#include "app/window/Recovery.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/commands/FileCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/StatusPanels.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"

namespace {

// Journal paths, page names and entry texts cross into the tlk calls as std::string; toStdString
// encodes them as UTF-8 whatever the locale, and FromUtf8 is its inverse.
std::string Utf8(const QString &text) {
    return text.toStdString();
}

QString FromUtf8(const std::string &text) {
    return QString::fromStdString(text);
}

}  // namespace

TRecovery::TRecovery(TTableDocument &document, TFileCommands &files, TStatusPanels &status,
                     QWidget *window)
    : QObject(window), document_(document), files_(files), status_(status), window_(window) {
    // No parent is given and the destructor does not delete it, so the bar belongs to whoever
    // takes it into a window or layout.
    Bar = new QWidget;
    Bar->setObjectName(QStringLiteral("RecoveryBar"));
    BarText = new QLabel(Bar);
    BarText->setObjectName(QStringLiteral("RecoveryText"));
    // File names and error texts end up in this label; as plain text, a name such as "<b>.tlk"
    // shows as it is written.
    BarText->setTextFormat(Qt::PlainText);
    BarText->setWordWrap(true);
    RestoreButton = new QPushButton(QStringLiteral("Restore"), Bar);
    RestoreButton->setObjectName(QStringLiteral("RecoveryRestore"));
    ShowButton = new QPushButton(QStringLiteral("Show changes"), Bar);
    ShowButton->setObjectName(QStringLiteral("RecoveryShow"));
    ExportButton = new QPushButton(QStringLiteral("Export as JSON lines..."), Bar);
    ExportButton->setObjectName(QStringLiteral("RecoveryExport"));
    DiscardButton = new QPushButton(QStringLiteral("Discard"), Bar);
    DiscardButton->setObjectName(QStringLiteral("RecoveryDiscard"));
    auto *row = new QHBoxLayout(Bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(BarText, 1);
    for (QPushButton *button : {RestoreButton, ShowButton, ExportButton, DiscardButton}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    // The selector names the bar's object name, so the colour stays off the label and the buttons
    // inside. It stops matching if the name set above changes.
    Bar->setStyleSheet(QStringLiteral("#RecoveryBar { background: #fff3c4; }"));
    Bar->setVisible(false);
    connect(RestoreButton, &QPushButton::clicked, this, [this] { Restore(); });
    connect(ShowButton, &QPushButton::clicked, this, [this] { ShowChanges(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportEntries(); });
    connect(DiscardButton, &QPushButton::clicked, this, [this] { Discard(); });

    connect(&document, &TTableDocument::changed, this,
            [this](const TTableChange &change) { Follow(change); });
    connect(&document, &TTableDocument::stateChanged, this,
            [this](const std::vector<std::uint32_t> &entries, bool undo) {
                FollowStates(entries, undo);
            });
    // base_ stays as it is here, so a later change begins a fresh journal on the same base.
    connect(&document, &TTableDocument::modifiedChanged, this, [this](bool modified) {
        // Saved, given up, or undone back to what is on disk: nothing to keep.
        if (!modified) writer_.Discard();
    });
    connect(&document, &TTableDocument::saved, this, [this] { NewBase(); });
    // Begin is handed base_, so the page in it has to be current before the next journal starts.
    connect(&document, &TTableDocument::codePageChanged, this,
            [this] { base_.codePage = Utf8(document_.PageName()); });
    connect(&document, &TTableDocument::opened, this,
            [this](const QString &path) { OfferJournals(path); });
    // A change reaches the disk within about a second.
    sync_.setInterval(1000);
    // The timer also runs while no journal is open; the first check then ends the tick. Only a
    // sync that was due and went wrong reaches Failed.
    connect(&sync_, &QTimer::timeout, this, [this] {
        std::string error;
        if (writer_.IsOpen() && writer_.SyncDue() && !writer_.Sync(&error)) Failed(error);
    });
    sync_.start();
    // The document is not asked to signal its present state, so the base is taken once by hand;
    // the first change needs it.
    NewBase();
    // Once the window is up: what editors that are gone left behind.
    QTimer::singleShot(0, this, [this] { OfferJournals(); });
}

TRecovery::~TRecovery() {
    // An orderly end keeps nothing: the window asked about unsaved changes before.
    writer_.Discard();
}

namespace {
// A static inside a function, made at the first call and shared by all recovery objects. Empty
// means that no folder was set.
QString &FolderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

// Tried in order: the folder given to SetFolder, the library's default, and last a folder under
// Qt's generic data location when the library names none.
QString TRecovery::Folder() {
    if (!FolderOverride().isEmpty()) return FolderOverride();
    // The same folder tlktool looks in.
    const std::string folder = tlk::DefaultJournalFolder();
    if (!folder.empty()) return QString::fromStdString(folder);
    return FromUtf8(tlk::JournalFolderIn(
        Utf8(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))));
}

void TRecovery::SetFolder(const QString &folder) {
    FolderOverride() = folder;
}

// The document is not touched: a change that could not be written stays in the table, and only its
// record for recovery is given up.
void TRecovery::Failed(const std::string &error) {
    writer_.Discard();
    status_.ShowMessage(
        QStringLiteral("Unsaved changes are not kept for recovery: %1").arg(FromUtf8(error)));
}

// The old journal goes first, since its steps build on the base being replaced. A table without a
// path gets an unnamed base.
void TRecovery::NewBase() {
    writer_.Discard();
    const std::string page = Utf8(document_.PageName());
    const QString path = document_.FilePath();
    base_ = tlk::JournalBase::Unnamed(page);
    std::string error;
    // OfFile was given base_ to fill, so after a failure it is set again rather than left with
    // whatever the call put there.
    if (!path.isEmpty() && !tlk::JournalBase::OfFile(Utf8(path), page, &base_, &error))
        base_ = tlk::JournalBase::Unnamed(page);
}

// Turns a change signal of the document into one journal step. The undo flag is passed along, so a
// step taken back is written as a further step and not cut out of the journal.
void TRecovery::Follow(const TTableChange &change) {
    if (change.kind == TTableChange::Replaced && change.tableId == 0) {
        // Opened or closed: a new base, and nothing unsaved yet.
        NewBase();
        return;
    }
    std::string error;
    // Begun has already reported its failure, so there is nothing more to say here.
    if (!Begun()) return;
    TTLK &table = document_.Table();
    const std::string name;
    bool written = true;
    switch (change.kind) {
        case TTableChange::Changed:
            written = writer_.Changed(table, change.rows, change.undo, name, &error);
            break;
        case TTableChange::Inserted:
            written = writer_.Inserted(table, change.rows, change.undo, name, &error);
            break;
        case TTableChange::Removed:
            written = writer_.Removed(table, change.rows, change.undo, name, &error);
            break;
        case TTableChange::Replaced:
            // tableId is not 0 here, as that case returned above: this is a table swapped in as an
            // edit, not one opened or closed.
            written = writer_.Replaced(table, change.tableId, change.undo, name, &error);
            break;
    }
    if (!written) Failed(error);
}

// Starts the journal only when there is something to write, so a table that is opened and never
// changed makes no journal file. With a journal open, the first test answers and Begin is not
// called.
bool TRecovery::Begun() {
    std::string error;
    if (writer_.IsOpen() || writer_.Begin(Utf8(Folder()), base_, &error)) return true;
    Failed(error);
    return false;
}

void TRecovery::FollowStates(const std::vector<std::uint32_t> &entries, bool undo) {
    // The order matters: with no table open, Begun is not reached and no journal is started.
    if (!document_.IsOpen() || !Begun()) return;
    std::vector<tlk::EntryState> states;
    states.reserve(entries.size());
    for (const std::uint32_t entry : entries) {
        // The signal gives only entry numbers, so the present state is looked up. An entry without
        // one is written as cleared; left out, it would keep its old state on recovery.
        const tlk::EntryState *now = document_.State().Find(entry);
        states.push_back(now != nullptr ? *now : tlk::EntryState::Cleared(entry));
    }
    std::string error;
    if (!writer_.StateChanged(document_.Table(), states, undo, std::string(), &error))
        Failed(error);
}

// ---- The bar ---------------------------------------------------------------

void TRecovery::OfferJournals(const QString &tablePath) {
    // The queue is built anew at each call. Journals of other tables that were waiting drop out of
    // the bar, but their files stay on disk.
    offered_.clear();
    for (tlk::JournalInfo &info : tlk::FindJournals(Utf8(Folder()))) {
        // Passed over are journals whose editor still runs, those that could not be read, and the
        // one this object is writing itself.
        if (info.writerAlive || !info.error.empty() || info.path == writer_.Path()) continue;
        // With a table path, only journals of that same file are offered, and one on an unnamed
        // table cannot match. Without a path, as at the start, the journals of all tables are.
        if (!tablePath.isEmpty() &&
            (!info.header.base.hasFile ||
             QFileInfo(FromUtf8(info.header.base.path)) != QFileInfo(tablePath)))
            continue;
        offered_.push_back(std::move(info));
    }
    Offer();
}

// Shows the front of the queue, or hides the bar when the queue is empty. Afterwards reader_ is
// either open on that front journal or null, and the button handlers rely on this.
void TRecovery::Offer() {
    reader_.reset();
    if (offered_.empty()) {
        Bar->setVisible(false);
        return;
    }
    const tlk::JournalInfo &info = offered_.front();
    const QString name = info.header.base.hasFile
                             ? QFileInfo(FromUtf8(info.header.base.path)).fileName()
                             : QStringLiteral("an unnamed table");
    // started counts nanoseconds and Qt takes milliseconds: 5000000000 becomes 5000, five seconds
    // after the epoch.
    const QString date =
        QDateTime::fromMSecsSinceEpoch(info.header.started / 1000000).toString(Qt::ISODate);
    QString text = QStringLiteral("Unsaved changes to %1 from %2 (%3 changes)")
                       .arg(name, date)
                       .arg(info.steps);
    if (info.tornBytes > 0) text += QStringLiteral("; the last change was cut off and is lost");
    reader_ = std::make_unique<tlk::JournalReader>();
    std::string error;
    std::string reason;
    if (!reader_->Open(info.path, &error)) {
        text += QStringLiteral(": %1").arg(FromUtf8(error));
        reader_.reset();
    } else if (!reader_->BaseUnchanged(&reason)) {
        text += QStringLiteral(". They cannot be restored: %1").arg(FromUtf8(reason));
    }
    // Three outcomes. Base unchanged: Restore and Show are enabled and Export is hidden. Base
    // changed: those two are greyed and Export appears. Journal not opened: all three are out of
    // use and Discard remains.
    const bool restorable = reader_ != nullptr && reader_->BaseUnchanged(&reason);
    RestoreButton->setEnabled(restorable);
    ShowButton->setEnabled(restorable);
    ExportButton->setVisible(reader_ != nullptr && !restorable);
    BarText->setText(text);
    Bar->setVisible(true);
}

void TRecovery::Restore() {
    // Restoring replaces the open table, so its own unsaved changes are asked about first; a
    // refusal leaves everything as it was.
    if (!reader_ || !files_.QuerySave()) return;
    // A copy, because it has to outlive reader_: the opened signal leads to OfferJournals, and
    // Offer resets the reader.
    const tlk::JournalHeader header = reader_->Header();
    auto table = std::make_unique<TTLK>();
    std::string error;
    // The states too, from the state file beside the base as the journal began on it.
    tlk::TranslationState state;
    const bool withState = reader_->HasStateSteps();
    if (withState && header.base.hasFile) {
        tlk::StateFileError stateError;
        if (!state.Load(tlk::TranslationState::PathFor(header.base.path), &stateError)) {
            gui::ShowMessage(gui::ErrorBox(FromUtf8(stateError.Describe())));
            return;
        }
    }
    // Rebuilt into a table of its own before the document is touched, so a failure up to here
    // leaves the open table in place. The null pointer tells Recover that no states are wanted.
    if (!reader_->Recover(*table, &error, withState ? &state : nullptr)) {
        gui::ShowMessage(gui::ErrorBox(FromUtf8(error)));
        return;
    }
    if (header.base.hasFile) {
        // The table itself first, then the changes on it as one step.
        if (!document_.Open(FromUtf8(header.base.path))) return;
    } else {
        document_.Close();
    }
    // Set after the open or close, which makes a new base, and before the changes go in, so that
    // the journal they start carries this page.
    document_.SetCodePage(FromUtf8(header.base.codePage));
    const QString step = QStringLiteral("Restore unsaved changes");
    // The table and its states come back as one step.
    if (withState) document_.UndoStack()->beginMacro(step);
    if (header.base.hasFile)
        document_.Restore(std::move(table), step);
    else
        document_.Replace(std::move(table), step);
    if (withState) {
        document_.PutStates(state, step);
        document_.UndoStack()->endMacro();
    }
    // What it held lives on in the document (and in a journal of its own).
    QFile::remove(FromUtf8(reader_->Path()));
    offered_.pop_front();
    Offer();
}

void TRecovery::ShowChanges() {
    if (!reader_) return;
    std::vector<tlk::JournalChange> changes;
    std::string error;
    // The list is complete before any window is built, so an error shows only its box and no
    // half-filled dialog.
    if (!reader_->ListChanges(&changes, &error)) {
        gui::ShowMessage(gui::ErrorBox(FromUtf8(error)));
        return;
    }
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("RecoveryChanges"));
    dialog.setWindowTitle(QStringLiteral("Unsaved changes"));
    auto *list = new QTableWidget(static_cast<int>(changes.size()), 4, &dialog);
    list->setObjectName(QStringLiteral("RecoveryChangeList"));
    list->setHorizontalHeaderLabels({QStringLiteral("Change"), QStringLiteral("Entry"),
                                     QStringLiteral("Old text"), QStringLiteral("New text")});
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int row = 0;
    for (const tlk::JournalChange &change : changes) {
        const QString kind = change.kind == tlk::JournalChange::Changed ? QStringLiteral("changed")
                             : change.kind == tlk::JournalChange::Removed
                                 ? QStringLiteral("removed")
                                 : QStringLiteral("added");
        // A removed entry has its place only in the old table, the others theirs in the new one:
        // an entry taken out at 7 is listed as 7.
        const std::uint32_t index =
            change.kind == tlk::JournalChange::Removed ? change.oldIndex : change.newIndex;
        const QStringList cells{kind, QString::number(index), FromUtf8(change.oldText),
                                FromUtf8(change.newText)};
        for (int c = 0; c < cells.size(); ++c)
            list->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    list->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role in a button box, so its click arrives as rejected and not as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *column = new QVBoxLayout(&dialog);
    column->addWidget(list);
    column->addWidget(buttons);
    dialog.resize(640, 360);
    gui::ShowModal(dialog, window_);
}

// For a journal whose base has changed: its entries are written out as text instead of being put
// into a table. The journal and the offer stay afterwards, until Discard.
void TRecovery::ExportEntries() {
    if (!reader_) return;
    gui::FileDialog save(gui::FileDialog::Kind::Save,
                         QStringLiteral("JSON lines (*.jsonl)|*.jsonl"));
    if (!save.Execute()) return;
    QString path = save.FileName;
    // "notes" becomes "notes.jsonl". The test minds case, so "notes.JSONL" becomes
    // "notes.JSONL.jsonl".
    if (!path.endsWith(QStringLiteral(".jsonl"))) path += QStringLiteral(".jsonl");
    platform::CodePage page;
    // The texts are read in the page the journal was begun with; the document's present page
    // stands in only when that one cannot be loaded.
    if (!platform::CodePage::Load(reader_->Header().base.codePage.c_str(), &page))
        page = document_.Page();
    std::string lines;
    std::string error;
    if (!reader_->ExportEntries(page, &lines, &error)) {
        gui::ShowMessage(gui::ErrorBox(FromUtf8(error)));
        return;
    }
    // Written whole or not at all, as every file the program writes.
    QSaveFile out(path);
    // The tests run in order, so commit is reached only after a full write. On a short write the
    // QSaveFile is dropped without it, and a file already at the path keeps its content.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(lines.data(), static_cast<qint64>(lines.size())) !=
            static_cast<qint64>(lines.size()) ||
        !out.commit()) {
        gui::ShowMessage(
            gui::ErrorBox(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString())));
        return;
    }
    status_.ShowMessage(QStringLiteral("Recovered entries written to %1").arg(path));
}

void TRecovery::Discard() {
    // Without a reader the journal could not be opened; its file is then left on disk and only the
    // offer goes.
    if (reader_) QFile::remove(FromUtf8(reader_->Path()));
    if (!offered_.empty()) offered_.pop_front();
    Offer();
}
