#pragma once
// The main window: the entry list, the menus and the status bar over the program's
// one talk table, and every command of the File, Edit, Search and About menus.
#include <QByteArray>
#include <QMainWindow>
#include <QVariant>
#include <memory>
#include <new>
#include <vector>

#include "app/EntryList.h"
#include "app/TableChange.h"
#include "gui/FileDialog.h"
#include "tlk/TTLK.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QUndoCommand;
class QUndoStack;
class TCodePageMenu;
class TReplaceCommands;
class TFilterBar;
class TReferenceTable;
class TTableTransfer;
class TFileDrop;
class TPreviewPane;
class TRecentFiles;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    TListView *ListView1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *File1 = nullptr;
    QMenu *Search1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Open1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *SaveAs1 = nullptr;
    QAction *Find1 = nullptr;
    QAction *FindNext1 = nullptr;
    QAction *Goto1 = nullptr;
    gui::FileDialog OpenDialog1{gui::FileDialog::Kind::Open,
                                QStringLiteral("Vardelm TLK files (*.tlk)|*.tlk")};
    gui::FileDialog SaveDialog1{gui::FileDialog::Kind::Save,
                                QStringLiteral("Vardelm TLK files|*.tlk")};
    QAction *Close1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Edit1 = nullptr;
    QAction *EditEntry1 = nullptr;
    QAction *ClearEntry1 = nullptr;
    QAction *AddEntry1 = nullptr;
    QAction *InsertEntry1 = nullptr;
    QAction *DeleteEntry1 = nullptr;

    // The status bar's two panels: 0 what the program is doing, 1 the entry count.
    QString PanelText(int panel) const;

    QVariant ListView1Data(int row, int column);
    void ListView1DblClick();
    void FormCreate();
    void Save1Click();
    void Open1Click();
    void SaveAs1Click();
    void Close1Click();
    void Find1Click();
    void FindNext1Click();
    void Goto1Click();
    void About1Click();
    void Exit1Click();
    void EditEntry1Click();
    void ClearEntry1Click();
    void AddEntry1Click();
    void InsertEntry1Click();
    void DeleteEntry1Click();
    // Returns whether the window may close.
    bool FormClose();

    // Undo and Redo (Edit menu, after the items above).
    QUndoStack *UndoStack = nullptr;
    QAction *Undo1 = nullptr;
    QAction *Redo1 = nullptr;
    // The table differs from what was last opened or saved.
    bool HasUnsavedChanges() const;

    // For the undo steps: bring the window in step with what one did, or drop the
    // history when one could not be carried out.
    void ShowStep(const TTableChange &step);
    void UndoFailed();
    // Runs one table operation; an error it raises is shown and false returned. No
    // error may leave a Qt event handler, which would end the program.
    template <class Operation>
    bool Guarded(Operation &&operation) {
        try {
            operation();
            return true;
        } catch (GlobalExceptions::Exception *error) {
            ShowError(error);
        } catch (const std::bad_alloc &) {
            ShowOutOfMemory();
        }
        return false;
    }

    void SwapFileName(QByteArray &other);

    // The code page the table's bytes are read and typed in (a menu after About).
    QMenu *CodePage1 = nullptr;
    TCodePageMenu *CodePageMenu = nullptr;
    // Selects the page by its name for the table, its search and its entry editor;
    // false (and an error box) for a name that is no single-byte page.
    bool UseCodePage(const QString &name);
    void ChooseCodePage(const QString &name);
    // Search › Replace... (after the items above) and what its commands need of the
    // window.
    QAction *Replace1 = nullptr;
    TReplaceCommands *Replacer = nullptr;
    // The entry of the focused row, or -1.
    std::int64_t FocusedEntry() const;
    // Selects the entry in the list and scrolls to it.
    void ShowEntry(std::uint32_t entry);
    // A result in the status bar's message panel, beside the two panels above.
    void ShowMessagePanel(const QString &text);

    // The live filter above the list (Search › Filter entries focuses it), and the
    // reference table (File › Compare with..., Close reference).
    TFilterBar *FilterBar1 = nullptr;
    QAction *Filter1 = nullptr;
    QAction *CompareWith1 = nullptr;
    QAction *CloseReference1 = nullptr;
    std::unique_ptr<TReferenceTable> Reference;
    // File › Import... and Export... (after Exit).
    QAction *Import1 = nullptr;
    QAction *Export1 = nullptr;
    std::unique_ptr<TTableTransfer> Transfer;

    // The program's talk table.
    TTLK Tlk;

protected:
    friend class TReplaceCommands;
    friend class TTableTransfer;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The one place that brings the list, the entry count and the search position
    // in step with a change.
    void TableChanged(const TTableChange &change);

private:
    void CreateComponents();
    void SetPanel(int panel, const QString &text);
    void ShowTotal(std::uint32_t count);
    // The entry count, an error shown (and 0 returned) should the table fail to load.
    std::uint32_t EntryCount();

    void DisableCommands();
    void EnableCommands();
    void SetTableCommandsEnabled(bool enabled);
    void ShowError(GlobalExceptions::Exception *error);
    void ShowOutOfMemory();
    void SetTitleFor(const QString &path);
    void ShowTitle();
    void PushStep(QUndoCommand *step);
    void ForgetHistory(bool saved);
    void UpdateModifiedMark();
    void SelectRows(const std::vector<TLKRange> &rows);
    // Asks to save unsaved changes. False when the user wanted them saved and they
    // were not (save dialog cancelled, or the write failed): the asking command stops.
    bool QuerySave();
    bool SaveAs();
    bool SaveToTlkFile(QString path);
    void SelectEntry(int index, TListView *list);
    // SelectEntry for a row of the list, which a filter may show for another entry.
    void SelectRow(int row, TListView *list);
    void CompareWith();
    void CloseReference();
    void ClearFocusedEntry(TListView *list);
    void AddNewEntry(TListView *list);
    void InsertNewEntry(TListView *list);
    void DeleteSelectedEntries(TListView *list);
    void EditFocusedEntry(TListView *list);
    void FindEntry();
    void FindNextEntry();
    // Searches the find dialog's text from `start` on and selects the hit, or says so.
    void SearchAndSelect(std::uint32_t start);
    void GoToEntry();

    // The attached file's name; the talk table keeps a pointer to these bytes.
    QByteArray FileNameBytes;
    QLabel *Panel0 = nullptr;
    QLabel *Panel1 = nullptr;
    QLabel *PanelModified = nullptr;
    QLabel *PanelCodePage = nullptr;
    QString PageName;
    QLabel *PanelMessage = nullptr;
    // The entry the last Find or Find Next selected, while nothing has reshaped the
    // table since; -1 otherwise.
    int LastFoundEntry = -1;
    // Errors met while the list draws are shown after the drawing, one at a time.
    bool ListErrorPending = false;

    // ---- Desktop: opening without the dialog, recent files, drops, the preview
    // pane and what is remembered between runs.
public:
    // Opens path as File, Open opens the file chosen in its dialog: the save question
    // first, then the same steps, status texts, title and error boxes.
    void OpenFile(const QString &path);

    QMenu *RecentFiles1 = nullptr;  // File, Recent files
    QMenu *View1 = nullptr;
    QAction *PreviewPane1 = nullptr;  // View, Preview pane (checkable)
    TRecentFiles *Recent = nullptr;
    TPreviewPane *Preview = nullptr;

private:
    void CreateDesktopComponents();
    // Open's steps after its dialog, for the file at path.
    void LoadFile(const QString &path);
    void OpenRecentFile(const QString &path);
    void StoreSettings();

    TFileDrop *Drop = nullptr;
};

extern TfrmMain *frmMain;

// The program's name, as the title bar shows it.
extern const char *const ProgramTitle;
