/*
 * Builds the editor's main window and connects the parts that do the work. The constructor makes
 * the list, filter bar, status bar and menus first, then the controllers, which take the menu
 * actions and each other as arguments, and last the preview and the remembered settings. After
 * that, commands are passed on to the controllers, while the document's signals keep the list and
 * title up to date. The list, preview and panes get their text through callbacks into this window,
 * so those callbacks must not outlive it. The remaining code shares the window's height between
 * the list and the panes, and stores the layout when the window goes.
 */
#include "app/window/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "app/commands/CheckCommands.h"
#include "app/commands/CodePageCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/FileCommands.h"
#include "app/commands/GlossaryCommands.h"
#include "app/commands/MemoryCommands.h"
#include "app/commands/ReferenceCommands.h"
#include "app/commands/SearchCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/commands/TableTransfer.h"
#include "app/commands/WorkCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/FindingsPane.h"
#include "app/panes/ProgressViews.h"
#include "app/panes/TranslationPane.h"
#include "app/services/Settings.h"
#include "app/views/CodePageMenu.h"
#include "app/views/FilterBar.h"
#include "app/views/PreviewPane.h"
#include "app/views/StatusPanels.h"
#include "app/window/Recovery.h"
#include "forms/frmAbout.h"
#include "forms/frmCheckSettings.h"
#include "gui/ErrorText.h"
#include "gui/FileDialog.h"
#include "gui/Modal.h"
#include "journal/Journal.h"

TfrmMain *frmMain = nullptr;
// The name also names the program's data folder, which tlktool looks in too.
const char *const ProgramTitle = tlk::EditorDataName;

namespace {
// The menu owns the action, and the order of calls is the order shown. An empty shortcut list
// leaves the item without a key. Nothing is connected here: the caller keeps the pointer and
// passes it to whatever handles the command.
QAction *AddItem(QMenu *menu, const char *name, const char *caption,
                 const QList<QKeySequence> &shortcuts) {
    QAction *action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(shortcuts);
    return action;
}
}  // namespace

// Tlk is taken from Document->Table(), and C++ initialises members in the order of their
// declaration, so Document must stay declared before Tlk. FormCreate comes second because it uses
// the status panels and controllers that CreateComponents makes.
TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), Document(new TTableDocument(this)), Tlk(Document->Table()) {
    CreateComponents();
    FormCreate();
}

// Runs while the child widgets still exist: Qt deletes them only afterwards, in the base class
// destructor. That is why the settings can still be read from them here, and why their ways back
// into this object have to be cut first.
TfrmMain::~TfrmMain() {
    StoreSettings();
    // The list must not ask a table that is going away for its rows, nor the dock,
    // hidden as the window goes, tell a menu of a window that is no more.
    ListView1->Model()->SetCellSource(nullptr);
    // Drops the dock's visibilityChanged connection to this window, whose handler would otherwise
    // uncheck Findings1 while the children are being deleted.
    FindingsDock->disconnect(this);
    TranslationDock->disconnect(this);
}

// The order matters. The filter bar needs the list, the controllers need the status panels and the
// menu actions, and CreateDesktopComponents needs the controllers and the default size that its
// restored settings may replace.
void TfrmMain::CreateComponents() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(ProgramTitle));

    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->Model()->SetCellSource(
        [this](int row, int column) { return ListView1Data(row, column); });
    ListView1->Model()->Follow(Document);
    // Mouse events of a Qt scroll area go to its viewport, so eventFilter has to watch the
    // viewport, not the list itself, to see a double click.
    ListView1->viewport()->installEventFilter(this);
    // The filter bar above the list, which fills the rest.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FilterBar1 = new TFilterBar(*Document, ListView1, central);
    column->addWidget(FilterBar1);
    column->addWidget(ListView1, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    Status = new TStatusPanels(StatusBar1, *Document);
    setStatusBar(StatusBar1);

    CreateMenus();
    CreateControllers();

    // Client area 607 x 398 below the menu bar.
    move(222, 117);
    // The menu bar takes its height from the window's, so it is added on top: with a size hint of
    // 22 the window becomes 607 x 420. The menus must be filled before this, or the hint would be
    // that of an empty bar.
    resize(607, 398 + MainMenu1->sizeHint().height());
    // Never so narrow that the filter box loses its room.
    setMinimumWidth(std::max(150, FilterBar1->minimumSizeHint().width()));

    CreateDesktopComponents();
}

// Makes the actions and stores them in members. About1 is the only one connected here, and undo
// and redo come from the stack ready to work; the others get their effect from the controllers and
// connections made later.
void TfrmMain::CreateMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Search1 = MainMenu1->addMenu(QStringLiteral("&Search"));
    Search1->setObjectName(QStringLiteral("Search1"));
    // A command of its own on the menu bar, without a menu below it.
    About1 = MainMenu1->addAction(QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));
    // Menus of their own come after the specified ones.
    CodePage1 = MainMenu1->addMenu(QStringLiteral("&Code page"));
    CodePage1->setObjectName(QStringLiteral("CodePage1"));

    Open1 = AddItem(File1, "Open1", "Open", {QKeySequence(Qt::CTRL | Qt::Key_O)});
    Save1 = AddItem(File1, "Save1", "Save", {QKeySequence(Qt::CTRL | Qt::Key_S)});
    SaveAs1 = AddItem(File1, "SaveAs1", "Save As...", {});
    // Ctrl+C belongs to this command, so a copy command for the whole window would need another
    // key: Qt runs neither of two enabled actions that share a shortcut in the same context.
    Close1 = AddItem(File1, "Close1", "Close", {QKeySequence(Qt::CTRL | Qt::Key_C)});
    Exit1 = AddItem(File1, "Exit1", "Exit", {QKeySequence(Qt::ALT | Qt::Key_X)});

    // Enter is both the main Enter key and the one on the keypad.
    EditEntry1 = AddItem(Edit1, "EditEntry1", "Edit entry",
                         {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    // A key without a modifier works throughout the window, but Qt's own text boxes claim
    // Backspace and Delete while they have the focus, so typing there edits the text and leaves
    // the entry alone.
    ClearEntry1 = AddItem(Edit1, "ClearEntry1", "Clear entry", {QKeySequence(Qt::Key_Backspace)});
    AddEntry1 =
        AddItem(Edit1, "AddEntry1", "Add Entry",
                {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    InsertEntry1 = AddItem(Edit1, "InsertEntry1", "Insert Entry", {QKeySequence(Qt::Key_Insert)});
    DeleteEntry1 =
        AddItem(Edit1, "DeleteEntry1", "Delete Entry(s)", {QKeySequence(Qt::Key_Delete)});

    // Added after the items above, which stay as they are.
    Edit1->addSeparator();
    UndoStack = Document->UndoStack();
    // The stack enables and disables this action and adds the name of the next command to its
    // caption. DisableCommands therefore has no need to touch undo or redo.
    Undo1 = UndoStack->createUndoAction(this, QStringLiteral("Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Redo1 = UndoStack->createRedoAction(this, QStringLiteral("Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    Edit1->addAction(Undo1);
    Edit1->addAction(Redo1);
    Edit1->addSeparator();
    NeedsReview1 =
        AddItem(Edit1, "NeedsReview1", "Needs review", {QKeySequence(Qt::CTRL | Qt::Key_U)});
    MarkTranslated1 = AddItem(Edit1, "MarkTranslated1", "Mark as translated",
                              {QKeySequence(Qt::CTRL | Qt::Key_M)});
    MarkAllTranslated1 =
        AddItem(Edit1, "MarkAllTranslated1",
                "Mark all translated entries as translated from this reference", {});

    Find1 = AddItem(Search1, "Find1", "Find", {QKeySequence(Qt::Key_F7)});
    FindNext1 = AddItem(Search1, "FindNext1", "Find Next", {QKeySequence(Qt::Key_F3)});
    Goto1 = AddItem(Search1, "Goto1", "Go to...", {QKeySequence(Qt::Key_F5)});
    Search1->addSeparator();
    Replace1 = AddItem(Search1, "Replace1", "Replace...", {QKeySequence(Qt::CTRL | Qt::Key_H)});
    Filter1 = AddItem(Search1, "Filter1", "Filter entries", {QKeySequence(Qt::CTRL | Qt::Key_F)});
    NextNeedingWork1 = AddItem(Search1, "NextNeedingWork1", "Next entry that needs work",
                               {QKeySequence(Qt::Key_F8)});
    PreviousNeedingWork1 =
        AddItem(Search1, "PreviousNeedingWork1", "Previous entry that needs work",
                {QKeySequence(Qt::SHIFT | Qt::Key_F8)});

    // Appended after Exit, so these items appear below it.
    File1->addSeparator();
    Import1 = AddItem(File1, "Import1", "Import...", {});
    Export1 = AddItem(File1, "Export1", "Export...", {});
    File1->addSeparator();
    CompareWith1 = AddItem(File1, "CompareWith1", "Compare with...", {});
    CloseReference1 = AddItem(File1, "CloseReference1", "Close reference", {});
    TranslationMemory1 = AddItem(File1, "TranslationMemory1", "Translation memory...", {});
    File1->addSeparator();
    RecentFiles1 = File1->addMenu(QStringLiteral("Recent files"));
    RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));

    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    PreviewPane1 = View1->addAction(QStringLiteral("Preview pane"));
    PreviewPane1->setObjectName(QStringLiteral("PreviewPane1"));
    // The check mark decides whether the pane shows: toggled passes it to the preview, and
    // StoreSettings saves it.
    PreviewPane1->setCheckable(true);
    Findings1 = View1->addAction(QStringLiteral("Findings"));
    Findings1->setObjectName(QStringLiteral("Findings1"));
    Findings1->setCheckable(true);
    Findings1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    CheckSettings1 = View1->addAction(QStringLiteral("Translator check settings..."));
    CheckSettings1->setObjectName(QStringLiteral("CheckSettings1"));
    TranslationPane1 = View1->addAction(QStringLiteral("Translation pane"));
    TranslationPane1->setObjectName(QStringLiteral("TranslationPane1"));
    TranslationPane1->setCheckable(true);
    TranslateInPane1 =
        AddItem(View1, "TranslateInPane1", "Translate in the pane", {QKeySequence(Qt::Key_F2)});
    Progress1 = AddItem(View1, "Progress1", "Progress", {});
    Glossary1 = AddItem(View1, "Glossary1", "Glossary...", {});
    Spelling1 = MainMenu1->addMenu(QStringLiteral("S&pelling"));
    Spelling1->setObjectName(QStringLiteral("Spelling1"));

    connect(About1, &QAction::triggered, this, [this] { About1Click(); });
}

// Each controller is made after those it takes by reference: Entries before Searches, References
// before the checks and the spelling, Checks before the translation pane. Moving one up would
// dereference a pointer that is not set yet.
void TfrmMain::CreateControllers() {
    Files = new TFileCommands(*Document, *Status,
                              {Open1, Save1, SaveAs1, Close1, Exit1, Import1, Export1},
                              RecentFiles1, this);
    Entries =
        new TEntryCommands(*Document, ListView1, FilterBar1, *Status,
                           {EditEntry1, ClearEntry1, AddEntry1, InsertEntry1, DeleteEntry1}, this);
    Searches = new TSearchCommands(*Document, ListView1, FilterBar1, *Entries, *Status,
                                   {Find1, FindNext1, Goto1, Replace1, Filter1}, this);
    References = new TReferenceCommands(*Document, ListView1, FilterBar1, CompareWith1,
                                        CloseReference1, this);
    CodePages = new TCodePageCommands(*Document, CodePage1, *Status, this);
    // These four are short ways to parts the controllers hold. Transfer is a bare pointer taken
    // out of a smart pointer, so it is good only as long as Files keeps that object.
    Replacer = Searches->Replacer;
    Transfer = Files->Transfer.get();
    Recent = Files->Recent;
    CodePageMenu = CodePages->Menu;

    CreateChecks();
    Spelling = new TSpellCommands(*Document, *References, FilterBar1, Spelling1, this);
    // Unknown words are findings too, so one pane shows everything to fix. Only another
    // dictionary spells the table anew; a word learned only takes that word away.
    connect(Spelling, &TSpellCommands::dictionaryChanged, Checks, [this] {
        if (Checks->Speller() != Spelling->Checker()) Checks->SetSpelling(Spelling->Checker());
    });
    connect(Spelling, &TSpellCommands::wordLearned, Checks,
            [this](const QString &word) { Checks->WordLearned(word.toStdString()); });
    FindingsPane1->SetWordLearner([this](const QString &word) { return Spelling->AddWord(word); });
    CreateTranslationPane();
    Recovery = new TRecovery(*Document, *Files, *Status, this);
    // The recovery bar and the dictionary's above the filter bar and the list.
    if (auto *column = qobject_cast<QVBoxLayout *>(centralWidget()->layout())) {
        // The column holds the filter bar at 0 and the list at 1. Inserting at 0 and then at 1
        // gives recovery bar, dictionary bar, filter bar, list; the list keeps its stretch and
        // still takes the spare height.
        column->insertWidget(0, Recovery->Bar);
        column->insertWidget(1, Spelling->LanguageBar);
    }
    // The signal's argument goes straight to setEnabled, so the list that DisableCommands turned
    // off at the start comes back when a table opens and is turned off again when it closes.
    connect(Document, &TTableDocument::openChanged, ListView1, &QWidget::setEnabled);
    connect(Document, &TTableDocument::fileNameChanged, this, [this] { ShowTitle(); });
    connect(Document, &TTableDocument::failed, this, &gui::ShowErrorText);
}

// Needs Entries and References, made earlier. Entries was built before Checks existed, so it gets
// callbacks instead of a reference; they read the Checks and References members when called.
void TfrmMain::CreateChecks() {
    Checks = new TCheckCommands(*Document, *References, this);
    FindingsPane1 = new TFindingsPane(*Document, *Checks, *Entries, ListView1, FilterBar1, *Status);
    FindingsDock = new QDockWidget(QStringLiteral("Findings"), this);
    // saveState and restoreState recognise a dock by its object name. Another name here, or for
    // the translation dock, would lose the place stored for it.
    FindingsDock->setObjectName(QStringLiteral("FindingsDock"));
    FindingsDock->setWidget(FindingsPane1);
    addDockWidget(Qt::BottomDockWidgetArea, FindingsDock);
    FindingsDock->setVisible(false);
    connect(Findings1, &QAction::toggled, FindingsDock, &QWidget::setVisible);
    connect(Findings1, &QAction::toggled, this, [this] { GiveListRoomLater(); });
    // Qt also sends false when a dock is merely covered by another tab. It still counts as visible
    // then, so the second test keeps the menu item checked in that case.
    connect(FindingsDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Closed by its own button: the menu item follows.
        if (!visible && !FindingsDock->isVisible()) Findings1->setChecked(false);
    });
    connect(CheckSettings1, &QAction::triggered, this, [this] {
        TfrmCheckSettings dialog(this);
        dialog.SetOptions(Checks->Options());
        if (gui::ShowModal(dialog, this) != QDialog::Accepted) return;
        // The glossary is the table's, not the dialog's.
        tlk::CheckOptions options = dialog.Options();
        options.glossary = Checks->Options().glossary;
        Checks->SetOptions(options);
    });
    Entries->SetFindingsSource(
        [this](std::uint32_t entry, const QByteArray &text, const QByteArray &misc) {
            return Checks->FindingsFor(entry, text, misc);
        });
    // Gives three different answers: nullopt when no reference is open, a null string when the
    // open reference has no such entry, and otherwise the text, which may be empty.
    Entries->SetReferenceSource([this](std::uint32_t entry) -> std::optional<QString> {
        if (References->Table() == nullptr) return std::nullopt;
        return ReferenceText(entry);
    });
    connect(Checks, &TCheckCommands::findingsChanged, Entries, &TEntryCommands::FindingsChanged);
    Entries->SetFindingsIgnorer(
        [this](std::uint32_t entry, const QByteArray &text, const QByteArray &misc, bool ignore) {
            if (ignore)
                Checks->IgnoreFor(entry, text, misc);
            else
                Checks->UnignoreEntry(entry);
        });
    // The filter offers the findings while the checks run, and follows them.
    connect(Checks, &TCheckCommands::findingsChanged, this, [this] {
        // Built once, on the first signal. The numbers the filter passes back start at 1: choice 1
        // is "has findings" and choice 2 the first check, so choice 5 becomes CheckId 3, the
        // fourth name from AllChecks. That list must therefore stay in the order of the CheckId
        // values, starting at 0.
        static const auto choices = [] {
            QStringList names{QStringLiteral("has findings")};
            for (const tlk::CheckInfo &info : tlk::AllChecks())
                names << QStringLiteral("%1 (%2)").arg(QLatin1String(info.name),
                                                       QLatin1String(info.key));
            return names;
        }();
        // The choices are set or removed only when the checks have started or stopped since the
        // last signal. Findings that change in between leave the choices alone and only refresh
        // the filter below.
        if (Checks->IsRunning() != FilterBar1->HasFindingChoices()) {
            if (!Checks->IsRunning())
                FilterBar1->SetFindingChoices({}, nullptr);
            else
                FilterBar1->SetFindingChoices(choices, [this](std::uint32_t entry, int choice) {
                    if (choice == 1) return Checks->EntryHas(entry, nullptr);
                    const auto check = static_cast<tlk::CheckId>(choice - 2);
                    return Checks->EntryHas(entry, &check);
                });
        }
        FilterBar1->FindingsChanged();
    });
}

// Needs what CreateChecks made, the findings dock included, since the translation dock is split
// off beside it. Work comes first because the pane and the progress views take it.
void TfrmMain::CreateTranslationPane() {
    Work = new TWorkCommands(*Document, *References, *Checks, *Entries, *Status, ListView1,
                             NextNeedingWork1, PreviousNeedingWork1, this);
    Work->SetStateActions(NeedsReview1, MarkTranslated1, MarkAllTranslated1);
    Translation = new TTranslationPane(*Document, *Checks, *Entries, *Work, ListView1);
    // Done and next: the translation confirmed from the original it shows.
    connect(Translation, &TTranslationPane::confirmed, Work,
            [this](std::uint32_t entry) { Work->MarkTranslated({entry}); });
    Translation->SetSpelling(Spelling);
    Glossary = new TGlossaryCommands(*Document, *Checks, Glossary1, this);
    Memory = new TMemoryCommands(*Document, *References, *Status, TranslationMemory1, this);
    Translation->SetMemory(Memory);
    TranslationDock = new QDockWidget(QStringLiteral("Translation"), this);
    TranslationDock->setObjectName(QStringLiteral("TranslationDock"));
    TranslationDock->setWidget(Translation);
    addDockWidget(Qt::BottomDockWidgetArea, TranslationDock);
    TranslationDock->setVisible(false);
    // Qt calls handlers in the order they were connected, so the typed text is committed before
    // the next connection hides the dock.
    connect(TranslationPane1, &QAction::toggled, this, [this](bool shown) {
        if (!shown) Translation->Commit();
    });
    connect(TranslationPane1, &QAction::toggled, TranslationDock, &QWidget::setVisible);
    connect(TranslationPane1, &QAction::toggled, this, [this] { GiveListRoomLater(); });
    // The translation beside the findings, not under them: both keep their height.
    splitDockWidget(FindingsDock, TranslationDock, Qt::Horizontal);
    // Chosen by the user while a reference is open: remembered, and shown or not with the
    // next reference accordingly.
    connect(TranslationPane1, &QAction::triggered, this, [this](bool shown) {
        // triggered comes only from the user, not from setChecked, so showing the pane from code
        // does not overwrite the choice. The value is stored inverted: unchecking the item writes
        // true.
        if (References->Table() != nullptr)
            settings::Open()->setValue(QStringLiteral("view/translationPaneHidden"), !shown);
    });
    // Unchecking the item runs the toggled handlers above, so text typed in the pane is committed
    // when the dock is closed by its own button too. No triggered signal comes of it, so the
    // remembered choice stays as it was.
    connect(TranslationDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && !TranslationDock->isVisible()) TranslationPane1->setChecked(false);
    });
    connect(References, &TReferenceCommands::referenceChanged, this, [this] {
        const bool open = References->Table() != nullptr;
        if (!open)
            Translation->SetReference(nullptr);
        else
            Translation->SetReference([this](std::uint32_t entry) { return ReferenceText(entry); });
        // A setting never written reads as false, so the pane appears with the first reference.
        // Closing the reference takes the original away but leaves the pane as it is.
        const bool hidden =
            settings::Open()->value(QStringLiteral("view/translationPaneHidden")).toBool();
        if (open && !hidden) TranslationPane1->setChecked(true);
    });
    connect(TranslateInPane1, &QAction::triggered, this, [this] {
        // Does nothing when the pane already shows; otherwise the dock is made visible before its
        // box gets the focus.
        TranslationPane1->setChecked(true);
        Translation->TextBox->setFocus();
    });
    // The typed text is stored before the table is saved, closed or replaced.
    Files->SetPendingEdits([this] { return Translation->Commit(); });
    Progress = new TProgressCommands(*Document, *References, *Checks, *Work, *Status, this);
    ProgressStrip = new TProgressStrip(*Progress, *Work, *Entries, ListView1);
    ProgressWindow = new TProgressWindow(*Progress, *Checks, this);
    connect(Progress1, &QAction::triggered, ProgressWindow, &TProgressWindow::ShowWindow);
}

// Entry numbers start at 0: with 100 entries loaded, 99 is the last that has a text and 100 gives
// the null string. The preview, the translation pane and Entries all get the original through
// here.
QString TfrmMain::ReferenceText(std::uint32_t entry) const {
    const TTLK *reference = References->Table();
    if (reference == nullptr || entry >= reference->LoadedCount()) return QString();
    // An empty text is there all the same: not the null string of a missing entry.
    QString text = References->Text(entry);
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString TfrmMain::PanelText(int panel) const {
    return Status->Text(panel);
}

void TfrmMain::FormCreate() {
    // Qt draws every widget through a back buffer: the list needs no switch against
    // flicker.
    DisableCommands();
    Status->SetText(0, QStringLiteral("Ready"));
}

// Sets the state for no open table. It calls into the controllers, so it can run only after
// CreateControllers.
void TfrmMain::DisableCommands() {
    ListView1->setEnabled(false);
    Files->SetEnabled(false);
    Entries->SetEnabled(false);
    Searches->SetEnabled(false);
    References->SetEnabled(false);
}

// Runs on each fileNameChanged and tells three cases apart: no table, a table without a path yet,
// and a table with one.
void TfrmMain::ShowTitle() {
    if (!Document->IsOpen())
        setWindowTitle(QString::fromLatin1(ProgramTitle));
    else if (Document->FilePath().isEmpty())
        setWindowTitle(QStringLiteral("%1 - Untitled").arg(QString::fromLatin1(ProgramTitle)));
    else
        SetTitleFor(Document->FilePath());
}

void TfrmMain::SetTitleFor(const QString &path) {
    // "[*]" in a title is Qt's modified marker; doubled, a path's own "[*]" shows as
    // typed.
    QString shown = path;
    // For example "a[*].tlk" becomes "a[*][*].tlk", which Qt shows as "a[*].tlk".
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // Both values go into one arg call, which replaces the markers in a single pass. With two
    // chained calls, a "%1" or "%2" in the first value could be taken for a marker.
    setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromLatin1(ProgramTitle), shown));
}

bool TfrmMain::HasUnsavedChanges() const {
    return Document->IsModified();
}

// ---- The entry list -------------------------------------------------------

// `row` is the entry the row shows: a filtered list shows entries under their own
// indices.
QVariant TfrmMain::ListView1Data(int row, int column) {
    // Without items there is no entry to read, and the invalid value shows as a blank cell.
    if (ListView1->ItemCount() == 0) return QVariant();
    const auto i = static_cast<std::uint32_t>(row);
    QVariant value;
    QString error;
    // A failed read puts its message in error and makes read false. The cell then stays blank, and
    // no exception passes into Qt's painting code.
    const bool read = gui::Catch(
        [&] {
            switch (column) {
                case TEntryListModel::ReferenceColumn:
                    value = References->Text(i);
                    break;
                case TEntryListModel::IndexColumn:
                    value = QString::number(i);
                    break;
                case TEntryListModel::MiscColumn:
                    value = Document->ToText(Tlk.GetMisc(i));
                    break;
                case TEntryListModel::TextColumn:
                    value = Document->ToText(Tlk.GetText(i));
                    break;
            }
        },
        &error);
    // A box cannot open inside the list's painting: show it right after, and only
    // one while it is up. Only its text waits, so nothing is left over should the
    // window go first.
    if (!read && !ListErrorPending) {
        // Set before the box is queued: if one painting meets 30 unreadable cells, the first
        // queues a box and the other 29 find the flag set. It is cleared only once ShowErrorText
        // has returned.
        ListErrorPending = true;
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                gui::ShowErrorText(error);
                ListErrorPending = false;
            },
            Qt::QueuedConnection);
    }
    return value;
}

// Only a loss of height matters: going from 600 to 500 asks for room, while growing or a change of
// width does not. Before the first resize Qt gives the old height as -1, so that one never counts
// as a loss.
void TfrmMain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Made lower: the window's layout takes the height from the list first.
    if (event->size().height() < event->oldSize().height()) GiveListRoomLater();
}

// The queued call waits for the event loop, and each run measures the widgets afresh, so several
// requests in a row do no harm.
void TfrmMain::GiveListRoomLater() {
    // Once the layouts have placed everything at the new size.
    QMetaObject::invokeMethod(
        this, [this] { GiveListRoom(); }, Qt::QueuedConnection);
}

// Takes the height the list lacks from the preview, then the findings dock, then the translation
// dock, none below its minimum. Say the list has 120 of a comfortable 200, so 80 are wanted. A
// preview of 100 with a minimum of 60 gives 40, a findings dock of 150 with a minimum of 120 gives
// 30, and the translation dock is asked for the last 10.
void TfrmMain::GiveListRoom() {
    int wanted = ListView1->ComfortableHeight() - ListView1->height();
    auto *splitter = qobject_cast<QSplitter *>(Preview->parentWidget());
    if (wanted > 0 && splitter != nullptr && Preview->isVisible()) {
        const int given = std::min(wanted, Preview->height() - Preview->minimumSizeHint().height());
        if (given > 0) {
            // Sizes go by position in the splitter, the list first and the preview second. Their
            // sum stays the same, so only the boundary between them moves.
            splitter->setSizes({ListView1->height() + given, Preview->height() - given});
            wanted -= given;
        }
    }
    for (QDockWidget *dock : {FindingsDock, TranslationDock}) {
        if (wanted <= 0 || !dock->isVisible()) continue;
        const int given = std::min(wanted, dock->height() - dock->minimumSizeHint().height());
        if (given <= 0) continue;
        resizeDocks({dock}, {dock->height() - given}, Qt::Vertical);
        wanted -= given;
    }
}

// The event is passed on after the edit command has run, so the double click is not swallowed
// here.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListView1DblClick();
    return QMainWindow::eventFilter(watched, event);
}

// ---- The handlers, forwarding to the controllers ---------------------------

void TfrmMain::Open1Click() {
    Files->OpenTable();
}

void TfrmMain::Save1Click() {
    Files->SaveTable();
}

void TfrmMain::SaveAs1Click() {
    Files->SaveTableAs();
}

void TfrmMain::Close1Click() {
    Files->CloseTable();
}

void TfrmMain::Exit1Click() {
    Files->Exit();
}

// True when the window may close. On false closeEvent ignores the event, and the window stays open
// with its table.
bool TfrmMain::FormClose() {
    return Files->QuerySave();
}

void TfrmMain::OpenFile(const QString &path) {
    Files->OpenFile(path);
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::ListView1DblClick() {
    Entries->EditFocusedEntry(ListView1);
}

void TfrmMain::EditEntry1Click() {
    Entries->EditFocusedEntry(ListView1);
}

void TfrmMain::ClearEntry1Click() {
    Entries->ClearFocusedEntry(ListView1);
}

void TfrmMain::AddEntry1Click() {
    Entries->AddNewEntry(ListView1);
}

void TfrmMain::InsertEntry1Click() {
    Entries->InsertNewEntry(ListView1);
}

void TfrmMain::DeleteEntry1Click() {
    Entries->DeleteSelectedEntries(ListView1);
}

void TfrmMain::Find1Click() {
    Searches->FindEntry();
}

void TfrmMain::FindNext1Click() {
    Searches->FindNextEntry();
}

void TfrmMain::Goto1Click() {
    Searches->GoToEntry();
}

void TfrmMain::About1Click() {
    // frmAbout is a shared form that is dereferenced here, so it must exist before the command can
    // be used.
    gui::ShowModal(*frmAbout, this);
}

// ---- What is remembered between runs and the preview pane ------------------

void TfrmMain::CreateDesktopComponents() {
    TEntryListModel *model = ListView1->Model();
    // The pane shows the entry of the focused row, which a filter may show under
    // another row number.
    Preview = new TPreviewPane(ListView1, [this, model](int row) {
        // ListView1Data expects an entry, not a row: if the filter leaves entries 5 and 9, row 1
        // must be turned into entry 9 first. A failed read gives an invalid value, which toString
        // turns into an empty text.
        return ListView1Data(static_cast<int>(model->EntryAt(row)), TEntryListModel::TextColumn)
            .toString();
    });
    Preview->PlaceUnder(this);
    // Needed although PreviewPane1 starts unchecked: setting an unchecked item to false emits no
    // toggled signal, so nothing else would hide the preview.
    Preview->setVisible(false);
    connect(PreviewPane1, &QAction::toggled, Preview, &QWidget::setVisible);
    connect(PreviewPane1, &QAction::toggled, this, [this] { GiveListRoomLater(); });
    // The original beside the translation while a reference is open.
    connect(References, &TReferenceCommands::referenceChanged, Preview, [this, model] {
        if (References->Table() == nullptr) {
            Preview->SetReference(nullptr);
            return;
        }
        Preview->SetReference(
            [this, model](int row) { return ReferenceText(model->EntryAt(row)); });
    });

    // The first run keeps the start-up place and size set above.
    QList<int> widths;
    settings::RestoreWindow(*this, &widths);
    ListView1->SetColumnWidths(widths);
    // Comes after the connections above, so that checking the item shows the preview. A missing
    // setting reads as false.
    PreviewPane1->setChecked(settings::Open()->value(QStringLiteral("view/previewPane")).toBool());
    // Where the panes were docked; whether they show is the menu's to say.
    restoreState(settings::Open()->value(QStringLiteral("view/docks")).toByteArray());
    // restoreState also brings back whether a dock was showing. The check marks of the two docks
    // are not stored, so a dock saved as visible is hidden again here unless its item has been
    // checked by now.
    FindingsDock->setVisible(Findings1->isChecked());
    TranslationDock->setVisible(TranslationPane1->isChecked());
    gui::FileDialog::LastFolder =
        settings::Open()->value(QStringLiteral("dialogs/lastFolder")).toString();
}

// The counterpart of CreateDesktopComponents, which reads the same keys; change a key in both. The
// choice to hide the translation pane is not written here, since it is stored the moment the user
// makes it.
void TfrmMain::StoreSettings() {
    settings::StoreWindow(*this, ListView1->ColumnWidths());
    const auto store = settings::Open();
    store->setValue(QStringLiteral("view/previewPane"), PreviewPane1->isChecked());
    store->setValue(QStringLiteral("view/docks"), saveState());
    store->setValue(QStringLiteral("dialogs/lastFolder"), gui::FileDialog::LastFolder);
}
