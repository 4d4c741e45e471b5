#pragma once
// View › Glossary...: the team's glossary (CSV or TBX) chosen for the open table and
// remembered for it, checked in every entry by the glossary check, read again when its
// file changes on disk. A file that cannot be read is refused saying where (file, line,
// column), and the check goes on without it.
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QFileSystemWatcher;
class QWidget;
class TCheckCommands;
class TTableDocument;
namespace tlk {
class Glossary;
}

class TGlossaryCommands : public QObject {
    Q_OBJECT
public:
    TGlossaryCommands(TTableDocument &document, TCheckCommands &checks, QAction *choose,
                      QWidget *window);

    // The glossary file in use for the table, or empty.
    const QString &File() const { return file_; }
    // Uses the file for the open table (remembered); empty stops using one. False, after
    // saying why, when it cannot be read.
    bool Use(const QString &file);
    void Choose();

private:
    bool Load(bool tell);
    void Apply(std::shared_ptr<const tlk::Glossary> glossary);

    TTableDocument &document_;
    TCheckCommands &checks_;
    QWidget *window_;
    QFileSystemWatcher *watcher_;
    QString file_;
    QString language_;  // a TBX's target language, when it holds several
};
