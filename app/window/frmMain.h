#pragma once
// The main window: the layout, the menus and the status bar over one table document.
// The commands live in controllers by concern (file, entries, search, reference, code
// page), each owning what its actions do and when they are enabled; the handlers the
// window has always had forward to them.
#include <QMainWindow>
#include <QVariant>
#include <cstdint>

#include "app/views/EntryList.h"
#include "tlk/TTLK.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QUndoStack;
class QDockWidget;
class TCheckCommands;
class TCodePageCommands;
class TFindingsPane;
class TRecovery;
class TSpellCommands;
class TCodePageMenu;
class TEntryCommands;
class TFileCommands;
class TFilterBar;
class TPreviewPane;
class TRecentFiles;
class TReferenceCommands;
class TReplaceCommands;
class TSearchCommands;
class TStatusPanels;
class TTableDocument;
class TTableTransfer;
class TTranslationPane;
class TWorkCommands;
class TMemoryCommands;
class TGlossaryCommands;
class TProgressCommands;
class TProgressStrip;
class TProgressWindow;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The open table, its history and its code page.
    TTableDocument *Document = nullptr;
    // The document's talk table.
    TTLK &Tlk;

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

    // Undo and Redo (Edit menu, after the items above), over the document's history.
    QUndoStack *UndoStack = nullptr;
    QAction *Undo1 = nullptr;
    QAction *Redo1 = nullptr;
    // The table differs from what was last opened or saved.
    bool HasUnsavedChanges() const;

    // Opens path as File, Open opens the file chosen in its dialog.
    void OpenFile(const QString &path);

    // Menus and items of their own, after the ones above.
    QMenu *CodePage1 = nullptr;
    QAction *Replace1 = nullptr;
    QAction *Filter1 = nullptr;
    QAction *CompareWith1 = nullptr;
    QAction *CloseReference1 = nullptr;
    QAction *Import1 = nullptr;
    QAction *Export1 = nullptr;
    QMenu *RecentFiles1 = nullptr;  // File, Recent files
    QMenu *View1 = nullptr;
    QAction *PreviewPane1 = nullptr;  // View, Preview pane (checkable)
    QAction *Findings1 = nullptr;     // View, Findings (checkable): the translator checks
    QAction *CheckSettings1 = nullptr;
    QDockWidget *FindingsDock = nullptr;
    QAction *TranslationPane1 = nullptr;      // View, Translation pane (checkable)
    QAction *TranslateInPane1 = nullptr;      // View, Translate in the pane (F2)
    QAction *NextNeedingWork1 = nullptr;      // Search, Next entry that needs work
    QAction *PreviousNeedingWork1 = nullptr;  // Search, Previous entry that needs work
    QDockWidget *TranslationDock = nullptr;
    TTranslationPane *Translation = nullptr;
    TFindingsPane *FindingsPane1 = nullptr;
    TFilterBar *FilterBar1 = nullptr;
    TPreviewPane *Preview = nullptr;
    TStatusPanels *Status = nullptr;

    // The controllers.
    TFileCommands *Files = nullptr;
    TEntryCommands *Entries = nullptr;
    TSearchCommands *Searches = nullptr;
    TReferenceCommands *References = nullptr;
    TCodePageCommands *CodePages = nullptr;
    TCheckCommands *Checks = nullptr;
    TRecovery *Recovery = nullptr;
    QMenu *Spelling1 = nullptr;
    TSpellCommands *Spelling = nullptr;
    TWorkCommands *Work = nullptr;
    TMemoryCommands *Memory = nullptr;
    TGlossaryCommands *Glossary = nullptr;
    QAction *Glossary1 = nullptr;           // View, Glossary...
    QAction *TranslationMemory1 = nullptr;  // File, Translation memory...
    QAction *NeedsReview1 = nullptr;        // Edit, Needs review (Ctrl+U)
    QAction *MarkTranslated1 = nullptr;     // Edit, Mark as translated
    QAction *MarkAllTranslated1 = nullptr;  // Edit, Mark all translated entries ...
    QAction *Progress1 = nullptr;           // View, Progress
    TProgressCommands *Progress = nullptr;
    TProgressStrip *ProgressStrip = nullptr;
    TProgressWindow *ProgressWindow = nullptr;
    // Shortcuts to what the controllers hold.
    TReplaceCommands *Replacer = nullptr;
    TTableTransfer *Transfer = nullptr;
    TRecentFiles *Recent = nullptr;
    TCodePageMenu *CodePageMenu = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateComponents();
    void CreateMenus();
    void CreateControllers();
    void CreateDesktopComponents();
    void CreateChecks();
    void CreateTranslationPane();
    void StoreSettings();
    void DisableCommands();
    void ShowTitle();
    void SetTitleFor(const QString &path);
    // The panes give up height, down to their least, while the list has less than its
    // comfortable height: the preview first, then the findings and the translation.
    void GiveListRoom();
    void GiveListRoomLater();
    // The open reference's text of an entry: a null string where it has no such entry,
    // an empty one where its text is empty.
    QString ReferenceText(std::uint32_t entry) const;

    // Errors met while the list draws are shown after the drawing, one at a time.
    bool ListErrorPending = false;
};

extern TfrmMain *frmMain;

// The program's name, as the title bar shows it.
extern const char *const ProgramTitle;
