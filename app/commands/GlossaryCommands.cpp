/*
 * Keeps the glossary in the check options in step with the open table. When a table opens, its
 * remembered file and language are read from the settings and loaded; choosing another goes
 * through Use, which loads first and remembers after. Apply hands the result, or null for none, to
 * the checks. file_ is empty while no glossary is in use, and the watcher leads changes on disk
 * back to Load.
 */
#include "app/commands/GlossaryCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QTimer>

#include "app/commands/CheckCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"
#include "translation/Glossary.h"

namespace {
// The path goes in as the hex of its UTF-8 bytes, since a slash in a QSettings key would open a
// subgroup: a/b gives glossary/612f62.
QString KeyFor(const QString &table) {
    // Per table: the path, made a key QSettings keeps as it is.
    return QStringLiteral("glossary/%1").arg(QString::fromLatin1(table.toUtf8().toHex()));
}
}  // namespace

TGlossaryCommands::TGlossaryCommands(TTableDocument &document, TCheckCommands &checks,
                                     QAction *choose, QWidget *window)
    : QObject(window),
      document_(document),
      checks_(checks),
      window_(window),
      watcher_(new QFileSystemWatcher(this)) {
    connect(choose, &QAction::triggered, this, [this] { Choose(); });
    connect(&document, &TTableDocument::openChanged, choose, &QAction::setEnabled);
    choose->setEnabled(document.IsOpen());
    connect(&document, &TTableDocument::opened, this, [this](const QString &path) {
        const QStringList remembered = settings::Open()->value(KeyFor(path)).toStringList();
        // value() past the end of a list gives an empty string, so a table with nothing remembered
        // is treated as having no glossary.
        file_ = remembered.value(0);
        language_ = remembered.value(1);
        if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
        if (file_.isEmpty()) {
            Apply(nullptr);
            return;
        }
        watcher_->addPath(file_);
        Load(true);
    });
    connect(&document, &TTableDocument::closed, this, [this] {
        file_.clear();
        if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
        Apply(nullptr);
    });
    // Saved by an editor that writes a new file and renames it: watched again, and read
    // once the writing is over.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        if (path != file_) return;
        QTimer::singleShot(200, this, [this] {
            // The table may have been closed in those 200 ms, which empties file_ and leaves
            // nothing to read.
            if (file_.isEmpty()) return;
            if (!watcher_->files().contains(file_) && QFileInfo::exists(file_))
                watcher_->addPath(file_);
            Load(true);
        });
    });
}

void TGlossaryCommands::Choose() {
    gui::FileDialog open(gui::FileDialog::Kind::Open,
                         QStringLiteral("Glossaries (*.csv *.tbx)|*.csv;*.tbx|All files (*)|*"));
    if (!open.Execute()) return;
    Use(open.FileName);
}

bool TGlossaryCommands::Use(const QString &file) {
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    file_ = file;
    language_.clear();
    if (!file_.isEmpty() && file_.endsWith(QStringLiteral(".tbx"), Qt::CaseInsensitive)) {
        // A file of several languages: which is the translation's is asked once.
        std::vector<std::string> languages;
        std::string error;
        // Up to two languages bring no question, so en and de pass while en, de and fr are asked
        // about. Without a question language_ stays empty and is handed to LoadGlossary like that.
        if (tlk::TbxLanguages(file_.toStdString(), &languages, &error) && languages.size() > 2) {
            QStringList choices;
            for (const std::string &language : languages)
                choices << QString::fromStdString(language);
            QInputDialog ask(window_);
            ask.setWindowTitle(QStringLiteral("Glossary"));
            ask.setLabelText(QStringLiteral("Language of the translations:"));
            ask.setComboBoxItems(choices);
            ask.setComboBoxEditable(false);
            if (gui::ShowModal(ask, window_) != QDialog::Accepted) return false;
            language_ = ask.textValue();
        }
    }
    // An empty name takes the comma expression: the glossary is dropped and that counts as
    // success.
    const bool loaded = file_.isEmpty() ? (Apply(nullptr), true) : Load(true);
    if (!loaded) {
        file_.clear();
        return false;
    }
    if (!file_.isEmpty()) watcher_->addPath(file_);
    // Reached only after success, so a refused file does not replace what the settings hold. A
    // table without a path uses the glossary but has no key to remember it under.
    if (!document_.FilePath().isEmpty())
        settings::Open()->setValue(KeyFor(document_.FilePath()), QStringList{file_, language_});
    return true;
}

bool TGlossaryCommands::Load(bool tell) {
    tlk::GlossaryOptions options;
    options.targetLanguage = language_.toStdString();
    std::string error;
    std::shared_ptr<const tlk::Glossary> glossary =
        tlk::LoadGlossary(file_.toStdString(), options, &error);
    if (!glossary) {
        if (tell)
            gui::ShowMessage(gui::ErrorBox(QStringLiteral("The glossary cannot be used:\n%1")
                                               .arg(QString::fromStdString(error))));
        Apply(nullptr);
        return false;
    }
    Apply(std::move(glossary));
    return true;
}

void TGlossaryCommands::Apply(std::shared_ptr<const tlk::Glossary> glossary) {
    tlk::CheckOptions options = checks_.Options();
    // Pointers are compared, not contents: null over null stops here, while a file read again is a
    // new object and goes on to SetOptions.
    if (options.glossary == glossary) return;
    options.glossary = std::move(glossary);
    checks_.SetOptions(options);
}
