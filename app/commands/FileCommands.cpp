/*
 * Carries out the commands that open, save, close and leave a table. Opening, closing and exiting
 * first go through QuerySave, and a false from it ends the command there. Chosen, dropped and
 * recent files all end in LoadFile, and Save falls back on Save As while the table has no path.
 * The commands that need a table follow the document's openChanged, and the note left by
 * ShowSavedAs is withdrawn once the document's file name changes.
 */
#include "app/commands/FileCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include "app/commands/TableTransfer.h"
#include "app/document/TableDocument.h"
#include "app/services/FileDrop.h"
#include "app/services/RecentFiles.h"
#include "app/views/StatusPanels.h"
#include "gui/AppLoop.h"
#include "gui/Convert.h"
#include "gui/MessageBox.h"

TFileCommands::TFileCommands(TTableDocument &document, TStatusPanels &status,
                             const Actions &actions, QMenu *recentMenu, QWidget *window)
    : QObject(window), document_(document), status_(status), actions_(actions), window_(window) {
    Transfer = std::make_unique<TTableTransfer>(document, status, *this, window);
    Recent = new TRecentFiles(
        recentMenu, [this](const QString &path) { OpenRecentFile(path); }, this);
    new TFileDrop(window, [this](const QString &path) { OpenFile(path); });
    connect(actions.open, &QAction::triggered, this, [this] { OpenTable(); });
    connect(actions.save, &QAction::triggered, this, [this] { SaveTable(); });
    connect(actions.saveAs, &QAction::triggered, this, [this] { SaveTableAs(); });
    connect(actions.close, &QAction::triggered, this, [this] { CloseTable(); });
    connect(actions.exit, &QAction::triggered, this, [this] { Exit(); });
    connect(actions.import, &QAction::triggered, this, [this] { Transfer->Import(); });
    connect(actions.exportTo, &QAction::triggered, this, [this] { Transfer->Export(); });
    connect(&document, &TTableDocument::openChanged, this, &TFileCommands::SetEnabled);
    // Which file is being edited is news no longer once another one is (or none).
    connect(&document, &TTableDocument::fileNameChanged, this, [this] {
        // The note is taken down only while the panel still shows it, so a message that has
        // replaced it since stays.
        if (!savedNote_.isEmpty() && status_.PanelMessage->text() == savedNote_)
            status_.ShowMessage(QString());
        savedNote_.clear();
    });
    // An import saved for the first time joins the recent files (a copy saved
    // elsewhere does not: the table stays the file it was).
    connect(&document, &TTableDocument::saved, this, [this](const QString &path) {
        if (!path.isEmpty() && path == document_.FilePath()) Recent->Add(path);
    });
}

// Defined here, where TTableTransfer is a complete type: the header only forward declares it, and
// the unique_ptr's deleter needs the full class.
TFileCommands::~TFileCommands() = default;

void TFileCommands::SetEnabled(bool enabled) {
    for (QAction *command : {actions_.save, actions_.saveAs, actions_.close, actions_.exportTo})
        command->setEnabled(enabled);
}

bool TFileCommands::QuerySave() {
    // What is typed is stored first, because storing it can be what makes the document modified;
    // in the other order IsModified could miss it and the text would go without a question.
    if (pending_ && !pending_()) return false;
    if (!document_.IsModified()) return true;
    const gui::MsgResult answer = gui::ShowMessage(
        gui::QuestionBox(QStringLiteral("Do you whant to save changes?"), gui::MsgResult::Yes));
    if (answer != gui::MsgResult::Yes) return true;  // No: the changes are given up
    // A yes goes through the Save As dialog, so cancelling there counts as not saved and returns
    // false.
    return SaveTableAs();
}

void TFileCommands::OpenTable() {
    if (!QuerySave()) return;
    if (!OpenDialog1.Execute()) return;
    LoadFile(OpenDialog1.FileName);
}

// A relative path is resolved against the working directory, so x.tlk named in /games becomes
// /games/x.tlk before the dialog and the recent files get it.
void TFileCommands::OpenFile(const QString &path) {
    if (!QuerySave()) return;
    // As if chosen in the open dialog, which offers it next time.
    const QString full = QFileInfo(path).absoluteFilePath();
    OpenDialog1.FileName = full;
    gui::FileDialog::NoteFolderOf(full);
    LoadFile(full);
}

void TFileCommands::OpenRecentFile(const QString &path) {
    if (!QFileInfo::exists(path)) {
        Recent->Remove(path);
        gui::Message box;
        box.text = QStringLiteral("%1\nno longer exists. It has been taken off the recent files.")
                       .arg(path);
        box.caption = QStringLiteral("Message");
        box.icon = gui::MsgIcon::Information;
        gui::ShowMessage(box);
        return;
    }
    OpenFile(path);
}

void TFileCommands::LoadFile(const QString &path) {
    status_.SetText(0, QStringLiteral("Loading..."));
    // Open is called directly and holds up the event loop, so repaint shows the text at once; an
    // ordinary update would wait until the work is over.
    window_->repaint();
    if (document_.Open(path)) {
        Recent->Add(path);
        if (!document_.StateError().isEmpty())
            gui::ShowMessage(gui::ErrorBox(
                QStringLiteral("The state file beside the table cannot be read, so the table is "
                               "open without it and the file is left as it is:\n%1")
                    .arg(document_.StateError())));
    }
    status_.SetText(0, QStringLiteral("Ready"));
}

void TFileCommands::SaveTable() {
    if (pending_ && !pending_()) return;
    // An imported table has no file to overwrite yet.
    if (document_.FilePath().isEmpty()) {
        SaveTableAs();
        return;
    }
    const gui::MsgResult answer = gui::ShowMessage(gui::QuestionBox(
        QStringLiteral("A you sure to overwrite existed tlk file?"), gui::MsgResult::No));
    if (answer != gui::MsgResult::Yes) return;
    document_.Save();
}

bool TFileCommands::SaveTableAs() {
    if (pending_ && !pending_()) return false;
    if (!SaveDialog1.Execute()) return false;
    status_.SetText(0, QStringLiteral("Saving..."));
    window_->repaint();
    const bool saved = SaveToTlkFile(SaveDialog1.FileName);
    status_.SetText(0, QStringLiteral("Ready"));
    // The extension is changed here as in SaveToTlkFile, so the note names the file that was
    // written and not the name as typed.
    if (saved) ShowSavedAs(gui::ChangeExtToTlk(SaveDialog1.FileName));
    return saved;
}

void TFileCommands::ShowSavedAs(const QString &path) {
    // A copy leaves the table on the file it was opened from: said plainly, so that
    // nobody goes on editing believing to be in the copy.
    const QString editing = document_.FilePath();
    // Canonical paths are compared, with links and .. resolved, so /a/../b/x.tlk and /b/x.tlk
    // count as one file. This has to come after the write, because canonicalFilePath gives an
    // empty string for a file that does not exist.
    const bool copy = QFileInfo(path).canonicalFilePath() != QFileInfo(editing).canonicalFilePath();
    savedNote_ = copy ? QStringLiteral("Saved a copy as %1; still editing %2").arg(path, editing)
                      : QStringLiteral("Saved as %1").arg(path);
    status_.ShowMessage(savedNote_);
}

bool TFileCommands::SaveToTlkFile(QString path) {
    return document_.SaveAs(gui::ChangeExtToTlk(path));
}

void TFileCommands::CloseTable() {
    if (!QuerySave()) return;
    status_.SetText(0, QStringLiteral("Clearing..."));
    document_.Close();
    status_.SetText(0, QStringLiteral("Ready"));
    window_->repaint();
}

void TFileCommands::Exit() {
    if (!QuerySave()) return;
    gui::EndMessageLoop();
}
