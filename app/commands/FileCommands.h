#pragma once
// The File menu's commands on the document: Open, Save, Save As, Close and Exit with
// the save question, recent files, tables dropped on the window or named on the
// command line, and Import and Export.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "gui/FileDialog.h"

class QAction;
class QMenu;
class QWidget;
class TRecentFiles;
class TStatusPanels;
class TTableDocument;
class TTableTransfer;

class TFileCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction *open, *save, *saveAs, *close, *exit, *import, *exportTo;
    };
    TFileCommands(TTableDocument &document, TStatusPanels &status, const Actions &actions,
                  QMenu *recentMenu, QWidget *window);
    ~TFileCommands() override;

    void SetEnabled(bool enabled);

    void OpenTable();
    void SaveTable();
    bool SaveTableAs();
    void CloseTable();
    void Exit();
    // Opens path as Open opens the file chosen in its dialog: the save question first,
    // then the same steps, status texts and error boxes.
    void OpenFile(const QString &path);
    // Asks to save unsaved changes. False when the user wanted them saved and they were
    // not (save dialog cancelled, or the write failed): the asking command stops.
    bool QuerySave();
    // Stores what is typed but not yet stored (the translation pane's text) before the
    // table is saved or goes; false stops the command.
    void SetPendingEdits(std::function<bool()> commit) { pending_ = std::move(commit); }

    gui::FileDialog OpenDialog1{gui::FileDialog::Kind::Open,
                                QStringLiteral("Vardelm TLK files (*.tlk)|*.tlk")};
    gui::FileDialog SaveDialog1{gui::FileDialog::Kind::Save,
                                QStringLiteral("Vardelm TLK files|*.tlk")};
    TRecentFiles *Recent = nullptr;
    std::unique_ptr<TTableTransfer> Transfer;

private:
    void LoadFile(const QString &path);
    void OpenRecentFile(const QString &path);
    bool SaveToTlkFile(QString path);
    // Says in the status bar where Save As wrote and which file is being edited now.
    void ShowSavedAs(const QString &path);

    TTableDocument &document_;
    TStatusPanels &status_;
    Actions actions_;
    QWidget *window_;
    QString savedNote_;  // what ShowSavedAs last said
    std::function<bool()> pending_;
};
