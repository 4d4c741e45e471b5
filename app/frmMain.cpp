#include "app/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/CodePageMenu.h"
#include "app/FileDrop.h"
#include "app/FilterBar.h"
#include "app/PreviewPane.h"
#include "app/RecentFiles.h"
#include "app/ReferenceTable.h"
#include "app/ReplaceCommands.h"
#include "app/Settings.h"
#include "app/TableCommands.h"
#include "app/TableTransfer.h"
#include "forms/frmAbout.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"
#include "gui/AppLoop.h"
#include "gui/CodePageText.h"
#include "gui/Convert.h"
#include "gui/MessageBox.h"
#include "gui/Modal.h"
#include "platform/CodePage.h"

using GlobalExceptions::Exception;

TfrmMain *frmMain = nullptr;
const char *const ProgramTitle = "Vardelm TLK editor v0.03a";

namespace {
QAction *AddItem(QMenu *menu, const char *name, const char *caption,
                 const QList<QKeySequence> &shortcuts) {
    QAction *action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(shortcuts);
    return action;
}
}  // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent) {
    CreateComponents();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    StoreSettings();
    // The stack, a child like the status bar, says it emptied as it goes: by then
    // the panels it would update are gone.
    UndoStack->disconnect(this);
    // The list must not ask a table that is going away for its rows.
    ListView1->Model()->SetCellSource(nullptr);
}

void TfrmMain::CreateComponents() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(ProgramTitle));

    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->Model()->SetCellSource(
        [this](int row, int column) { return ListView1Data(row, column); });
    ListView1->viewport()->installEventFilter(this);
    // The filter bar above the list, which fills the rest.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FilterBar1 = new TFilterBar(Tlk, ListView1, central);
    column->addWidget(FilterBar1);
    column->addWidget(ListView1, 1);
    setCentralWidget(central);
    Reference = std::make_unique<TReferenceTable>();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    Panel0 = new QLabel(StatusBar1);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel0->setFixedWidth(100);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumWidth(50);
    for (QLabel *panel : {Panel0, Panel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setFixedHeight(16);  // the bar is 19 high, 3 of them above the panels
    }
    StatusBar1->setFixedHeight(19);
    StatusBar1->addWidget(Panel0);
    StatusBar1->addWidget(Panel1, 1);
    // Panels of their own after the two above.
    PanelModified = new QLabel(StatusBar1);
    PanelModified->setObjectName(QStringLiteral("PanelModified"));
    PanelModified->setFixedHeight(16);
    StatusBar1->addPermanentWidget(PanelModified);
    PanelCodePage = new QLabel(StatusBar1);
    PanelCodePage->setObjectName(QStringLiteral("PanelCodePage"));
    PanelCodePage->setFixedHeight(16);
    StatusBar1->addPermanentWidget(PanelCodePage);
    PanelMessage = new QLabel(StatusBar1);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->setFixedHeight(16);
    PanelMessage->setTextFormat(Qt::PlainText);
    StatusBar1->addPermanentWidget(PanelMessage);
    setStatusBar(StatusBar1);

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
    CodePageMenu = new TCodePageMenu(CodePage1, this);
    connect(CodePageMenu, &TCodePageMenu::Chosen, this,
            [this](const QString &name) { ChooseCodePage(name); });
    connect(CodePageMenu, &TCodePageMenu::DefaultChosen, this,
            [this] { SetDefaultCodePage(PageName); });

    Open1 = AddItem(File1, "Open1", "Open", {QKeySequence(Qt::CTRL | Qt::Key_O)});
    Save1 = AddItem(File1, "Save1", "Save", {QKeySequence(Qt::CTRL | Qt::Key_S)});
    SaveAs1 = AddItem(File1, "SaveAs1", "Save As...", {});
    Close1 = AddItem(File1, "Close1", "Close", {QKeySequence(Qt::CTRL | Qt::Key_C)});
    Exit1 = AddItem(File1, "Exit1", "Exit", {QKeySequence(Qt::ALT | Qt::Key_X)});

    // Enter is both the main Enter key and the one on the keypad.
    EditEntry1 = AddItem(Edit1, "EditEntry1", "Edit entry",
                         {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    ClearEntry1 = AddItem(Edit1, "ClearEntry1", "Clear entry", {QKeySequence(Qt::Key_Backspace)});
    AddEntry1 =
        AddItem(Edit1, "AddEntry1", "Add Entry",
                {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    InsertEntry1 = AddItem(Edit1, "InsertEntry1", "Insert Entry", {QKeySequence(Qt::Key_Insert)});
    DeleteEntry1 =
        AddItem(Edit1, "DeleteEntry1", "Delete Entry(s)", {QKeySequence(Qt::Key_Delete)});

    // Added after the items above, which stay as they are.
    Edit1->addSeparator();
    UndoStack = new QUndoStack(this);
    Undo1 = UndoStack->createUndoAction(this, QStringLiteral("Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Redo1 = UndoStack->createRedoAction(this, QStringLiteral("Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    Edit1->addAction(Undo1);
    Edit1->addAction(Redo1);
    connect(UndoStack, &QUndoStack::cleanChanged, this, [this] { UpdateModifiedMark(); });
    connect(UndoStack, &QUndoStack::indexChanged, this, [this] { UpdateModifiedMark(); });

    Find1 = AddItem(Search1, "Find1", "Find", {QKeySequence(Qt::Key_F7)});
    FindNext1 = AddItem(Search1, "FindNext1", "Find Next", {QKeySequence(Qt::Key_F3)});
    Goto1 = AddItem(Search1, "Goto1", "Go to...", {QKeySequence(Qt::Key_F5)});
    Search1->addSeparator();
    Replace1 = AddItem(Search1, "Replace1", "Replace...", {QKeySequence(Qt::CTRL | Qt::Key_H)});
    Replacer = new TReplaceCommands(*this);
    connect(Replace1, &QAction::triggered, this, [this] { Replacer->Show(); });
    Filter1 = AddItem(Search1, "Filter1", "Filter entries", {QKeySequence(Qt::CTRL | Qt::Key_F)});
    connect(Filter1, &QAction::triggered, this, [this] {
        FilterBar1->FilterEdit->setFocus();
        FilterBar1->FilterEdit->selectAll();
    });
    File1->addSeparator();
    Import1 = AddItem(File1, "Import1", "Import...", {});
    Export1 = AddItem(File1, "Export1", "Export...", {});
    Transfer = std::make_unique<TTableTransfer>(*this);
    connect(Import1, &QAction::triggered, this, [this] { Transfer->Import(); });
    connect(Export1, &QAction::triggered, this, [this] { Transfer->Export(); });
    File1->addSeparator();
    CompareWith1 = AddItem(File1, "CompareWith1", "Compare with...", {});
    CloseReference1 = AddItem(File1, "CloseReference1", "Close reference", {});
    CloseReference1->setEnabled(false);
    connect(CompareWith1, &QAction::triggered, this, [this] { CompareWith(); });
    connect(CloseReference1, &QAction::triggered, this, [this] { CloseReference(); });

    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(EditEntry1, &QAction::triggered, this, [this] { EditEntry1Click(); });
    connect(ClearEntry1, &QAction::triggered, this, [this] { ClearEntry1Click(); });
    connect(AddEntry1, &QAction::triggered, this, [this] { AddEntry1Click(); });
    connect(InsertEntry1, &QAction::triggered, this, [this] { InsertEntry1Click(); });
    connect(DeleteEntry1, &QAction::triggered, this, [this] { DeleteEntry1Click(); });
    connect(Find1, &QAction::triggered, this, [this] { Find1Click(); });
    connect(FindNext1, &QAction::triggered, this, [this] { FindNext1Click(); });
    connect(Goto1, &QAction::triggered, this, [this] { Goto1Click(); });
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });

    // Client area 607 x 398 below the menu bar.
    move(222, 117);
    resize(607, 398 + MainMenu1->sizeHint().height());
    setMinimumWidth(150);

    CreateDesktopComponents();
}

QString TfrmMain::PanelText(int panel) const {
    return panel == 0 ? Panel0->text() : Panel1->text();
}

void TfrmMain::SetPanel(int panel, const QString &text) {
    (panel == 0 ? Panel0 : Panel1)->setText(text);
}

void TfrmMain::ShowTotal(std::uint32_t count) {
    SetPanel(1, QStringLiteral("Total entries: %1").arg(count));
}

bool TfrmMain::UseCodePage(const QString &name) {
    const QByteArray latin = name.toLatin1();
    if (!platform::CodePage::Select(latin.constData())) {
        gui::ShowMessage(
            gui::ErrorBox(QStringLiteral("\"%1\" is not a single-byte code page.").arg(name)));
        CodePageMenu->ShowChosen(PageName);
        return false;
    }
    // The search's case folding and word test follow the page.
    BuildLowerCaseTable();
    PageName = name;
    CodePageMenu->ShowChosen(name);
    PanelCodePage->setText(name);
    if (Reference->IsOpen()) {
        // Rebuilt in place between two of the filter's slices, which starts over.
        Reference->SetTablePage(platform::CodePage::Active());
        FilterBar1->SetReference(Reference->Compare());
    }
    if (ListView1->ItemCount() > 0) ListView1->RedrawRows(0, ListView1->ItemCount() - 1);
    return true;
}

void TfrmMain::ChooseCodePage(const QString &name) {
    if (UseCodePage(name) && !FileNameBytes.isEmpty())
        RememberCodePage(QFile::decodeName(FileNameBytes), name);
}

void TfrmMain::FormCreate() {
    // Qt draws every widget through a back buffer: the list needs no switch against
    // flicker.
    DisableCommands();
    SetPanel(0, QStringLiteral("Ready"));
    ShowTotal(0);
    if (!UseCodePage(DefaultCodePage())) UseCodePage(QStringLiteral("windows-1252"));
}

void TfrmMain::DisableCommands() {
    SetTableCommandsEnabled(false);
}

void TfrmMain::EnableCommands() {
    SetTableCommandsEnabled(true);
}

// The list and every command that needs a table, in one order for both switches.
void TfrmMain::SetTableCommandsEnabled(bool enabled) {
    ListView1->setEnabled(enabled);
    for (QAction *command : {Save1, SaveAs1, Find1, FindNext1, Goto1, Close1, ClearEntry1,
                             EditEntry1, AddEntry1, InsertEntry1, DeleteEntry1})
        command->setEnabled(enabled);
    for (QAction *command : {Replace1, Filter1, CompareWith1, Export1})
        command->setEnabled(enabled);
    FilterBar1->setEnabled(enabled);
}

void TfrmMain::ShowError(Exception *error) {
    const QString text = error != nullptr ? gui::ToQString(error->GetErrorText()) : QString();
    gui::ShowMessage(gui::ErrorBox(text, /*topMost=*/true));
    delete error;
}

void TfrmMain::ShowOutOfMemory() {
    // The pre-made object: nothing new can be had to describe the failure.
    gui::ShowMessage(gui::ErrorBox(
        gui::ToQString(GlobalExceptions::StaticMemAllocError.GetErrorText()), /*topMost=*/true));
}

void TfrmMain::ShowTitle() {
    if (!Tlk.IsDataLoaded())
        setWindowTitle(QString::fromLatin1(ProgramTitle));
    else if (FileNameBytes.isEmpty())
        setWindowTitle(QStringLiteral("%1 - Untitled").arg(QString::fromLatin1(ProgramTitle)));
    else
        SetTitleFor(QFile::decodeName(FileNameBytes));
}

void TfrmMain::SetTitleFor(const QString &path) {
    // "[*]" in a title is Qt's modified marker; doubled, a path's own "[*]" shows as
    // typed.
    QString shown = path;
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromLatin1(ProgramTitle), shown));
}

void TfrmMain::TableChanged(const TTableChange &change) {
    Replacer->TableChanged();
    FilterBar1->TableChanged();
    TEntryListModel *model = ListView1->Model();
    const std::vector<TLKRange> &runs = change.rows;
    if (change.kind == TTableChange::Changed) {
        // One span: only its rows in view are drawn again.
        if (!runs.empty()) model->EntriesChanged(runs.front().First, runs.back().Last);
        return;
    }
    // The rows moved: an earlier hit no longer names the entry it found.
    LastFoundEntry = -1;
    const auto count = static_cast<int>(EntryCount());
    std::uint32_t moved = 0;
    for (const TLKRange &r : runs) moved += r.Last - r.First + 1;
    const std::uint32_t expected = change.kind == TTableChange::Inserted
                                       ? model->TableCount() + moved
                                       : model->TableCount() - moved;
    // A change that did not happen (a failed command) leaves the filter alone only
    // when the counts agree; otherwise every entry shows again.
    if (model->IsFiltered() && change.kind != TTableChange::Replaced && !runs.empty() &&
        expected == static_cast<std::uint32_t>(count)) {
        // The filtered rows keep naming their entries; new entries show.
        if (change.kind == TTableChange::Inserted) {
            for (const TLKRange &r : runs) model->EntriesInserted(r.First, r.Last - r.First + 1);
        } else {
            for (auto r = runs.rbegin(); r != runs.rend(); ++r)
                model->EntriesRemoved(r->First, r->Last - r->First + 1);
        }
    } else {
        ListView1->SetItemCount(count);
    }
    ShowTotal(static_cast<std::uint32_t>(count));
}

// ---- The entry list -------------------------------------------------------

// `row` is the entry the row shows: a filtered list shows entries under their own
// indices.
QVariant TfrmMain::ListView1Data(int row, int column) {
    if (ListView1->ItemCount() == 0) return QVariant();
    const auto i = static_cast<std::uint32_t>(row);
    try {
        switch (column) {
            case TEntryListModel::ReferenceColumn:
                return Reference->Text(i);
            case TEntryListModel::IndexColumn:
                return QString::number(i);
            case TEntryListModel::MiscColumn:
                return gui::ToQString(Tlk.GetMisc(i));
            case TEntryListModel::TextColumn:
                return gui::ToQString(Tlk.GetText(i));
        }
    } catch (Exception *error) {
        // A box cannot open inside the list's painting: show it right after, and
        // only one while it is up.
        if (ListErrorPending) {
            delete error;
        } else {
            ListErrorPending = true;
            QMetaObject::invokeMethod(
                this,
                [this, error] {
                    ShowError(error);
                    ListErrorPending = false;
                },
                Qt::QueuedConnection);
        }
    }
    return QVariant();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListView1DblClick();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::SelectEntry(int index, TListView *list) {
    TEntryListModel *model = list->Model();
    int row = index < 0 ? -1 : model->RowOf(static_cast<std::uint32_t>(index));
    if (row < 0 && index >= 0 && model->IsFiltered() &&
        static_cast<std::uint32_t>(index) < Tlk.LoadedCount()) {
        // The filter hides the entry: every entry shows again.
        FilterBar1->Clear();
        row = model->RowOf(static_cast<std::uint32_t>(index));
    }
    SelectRow(row, list);
}

void TfrmMain::SelectRow(int index, TListView *list) {
    list->ClearSelectionNow();
    if (index < 0 || index >= list->ItemCount()) {
        list->setFocus();
        return;
    }
    const QModelIndex target = list->Model()->index(index, 0);
    list->LayOutNow();
    list->scrollTo(target, QAbstractItemView::PositionAtTop);
    list->horizontalScrollBar()->setValue(0);
    list->setFocus();
    list->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- File menu ------------------------------------------------------------

bool TfrmMain::HasUnsavedChanges() const {
    // Modified keeps its own meaning (changed since loaded or saved); undoing back to
    // the state last saved or opened makes the table what is on disk again.
    return Tlk.IsModified() && !UndoStack->isClean();
}

void TfrmMain::UpdateModifiedMark() {
    // In a panel of its own: the title keeps exactly the file's path.
    const bool unsaved = HasUnsavedChanges();
    PanelModified->setText(unsaved ? QStringLiteral("Modified") : QString());
}

void TfrmMain::ForgetHistory(bool saved) {
    // A table opened, closed or written: what it holds is what is on disk.
    // The stack's signals bring the Modified panel in step.
    if (saved)
        UndoStack->setClean();
    else
        UndoStack->clear();
}

void TfrmMain::PushStep(QUndoCommand *step) {
    UndoStack->push(step);
}

void TfrmMain::UndoFailed() {
    // The table stayed as it was, so the history no longer fits it: drop it, once the
    // stack has finished the step it is in. What is unsaved stays unsaved.
    QMetaObject::invokeMethod(
        this,
        [this] {
            UndoStack->clear();
            if (Tlk.IsModified()) UndoStack->resetClean();
        },
        Qt::QueuedConnection);
}

void TfrmMain::SwapFileName(QByteArray &other) {
    // The table keeps a pointer to these bytes; swapping moves the buffers, not them.
    FileNameBytes.swap(other);
}

void TfrmMain::ShowStep(const TTableChange &step) {
    TListView *list = ListView1;
    switch (step.kind) {
        case TTableChange::Changed:
        case TTableChange::Inserted:
        case TTableChange::Removed:
            TableChanged(step);
            break;
        case TTableChange::Replaced:
            ShowTitle();
            if (!Tlk.IsDataLoaded()) {
                // An import undone where no table was open: none is again, as after
                // Close (asking its count would read the last file again).
                DisableCommands();
                ListView1->SetItemCount(0);
                LastFoundEntry = -1;
                ShowTotal(0);
                return;
            }
            EnableCommands();
            TableChanged(step);
            break;
    }
    const int count = list->ItemCount();
    if (count == 0) return;
    if (step.kind == TTableChange::Removed || step.kind == TTableChange::Replaced) {
        // Nothing of the step is left to show: the row that took its place.
        const int row =
            step.rows.empty() ? 0 : list->Model()->RowAtOrAfter(step.rows.front().First);
        SelectRow(std::min(row, count - 1), list);
        return;
    }
    SelectRows(step.rows);
}

void TfrmMain::SelectRows(const std::vector<TLKRange> &rows) {
    TListView *list = ListView1;
    TEntryListModel *model = list->Model();
    QItemSelection selection;
    // Beyond a few thousand separate blocks, selecting them all would stall the view;
    // the first of them is enough to show where the step was. Entries the filter
    // hides are not shown.
    const std::size_t shown = rows.size() <= 5000 ? rows.size() : 1;
    int firstRow = -1;
    for (std::size_t k = 0; k < shown; ++k) {
        const int top = model->RowAtOrAfter(rows[k].First);
        const int bottom = model->RowAtOrAfter(rows[k].Last + 1) - 1;
        if (top > bottom) continue;
        if (firstRow < 0) firstRow = top;
        selection.append(QItemSelectionRange(
            model->index(top, 0), model->index(bottom, TEntryListModel::ColumnCount - 1)));
    }
    if (firstRow < 0) return;
    const QModelIndex first = model->index(firstRow, 0);
    list->setFocus();
    list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(first);
}

bool TfrmMain::QuerySave() {
    if (!HasUnsavedChanges()) return true;
    const gui::MsgResult answer = gui::ShowMessage(
        gui::QuestionBox(QStringLiteral("Do you whant to save changes?"), gui::MsgResult::Yes));
    if (answer != gui::MsgResult::Yes) return true;  // No: the changes are given up
    return SaveAs();
}

void TfrmMain::Open1Click() {
    if (!QuerySave()) return;
    if (!OpenDialog1.Execute()) return;
    LoadFile(OpenDialog1.FileName);
}

void TfrmMain::LoadFile(const QString &path) {
    DisableCommands();
    SetPanel(0, QStringLiteral("Loading..."));
    ShowTotal(0);
    repaint();
    ListView1->SetItemCount(0);
    LastFoundEntry = -1;
    Guarded([&] {
        FileNameBytes = QFile::encodeName(path);
        Tlk.SetFileName(FileNameBytes.constData());
        Tlk.LoadData();
        ListView1->SetItemCount(static_cast<int>(Tlk.GetCount()));
        EnableCommands();
        SetTitleFor(path);
        ShowTotal(Tlk.GetCount());
        Recent->Add(path);
        // The page this file was last read in, or the default with a suggestion from
        // its bytes; the bytes themselves are never changed.
        const QString remembered = RememberedCodePage(path);
        if (!remembered.isEmpty() && UseCodePage(remembered)) return;
        UseCodePage(DefaultCodePage());
        const QString suggested = SuggestCodePage(Tlk);
        if (!suggested.isEmpty() && suggested != PageName)
            PanelCodePage->setText(QStringLiteral("%1 (looks like %2)").arg(PageName, suggested));
    });
    ForgetHistory(false);  // the table before is gone, loaded or not
    SetPanel(0, QStringLiteral("Ready"));
}

void TfrmMain::Save1Click() {
    // An imported table has no file to overwrite yet.
    if (FileNameBytes.isEmpty()) {
        SaveAs();
        return;
    }
    const gui::MsgResult answer = gui::ShowMessage(gui::QuestionBox(
        QStringLiteral("A you sure to overwrite existed tlk file?"), gui::MsgResult::No));
    if (answer != gui::MsgResult::Yes) return;
    if (Guarded([&] { Tlk.SaveTable(); })) ForgetHistory(true);
}

void TfrmMain::SaveAs1Click() {
    SaveAs();
}

bool TfrmMain::SaveAs() {
    if (!SaveDialog1.Execute()) return false;
    SetPanel(0, QStringLiteral("Saving..."));
    repaint();
    const bool saved = SaveToTlkFile(SaveDialog1.FileName);
    SetPanel(0, QStringLiteral("Ready"));
    return saved;
}

bool TfrmMain::SaveToTlkFile(QString path) {
    path = gui::ChangeExtToTlk(path);
    const QByteArray name = QFile::encodeName(path);
    if (!Guarded([&] { Tlk.SaveTable(name.constData()); })) return false;
    if (FileNameBytes.isEmpty()) {
        // An imported table saved for the first time becomes that file: Save writes
        // there from now on, as after Open.
        FileNameBytes = name;
        Tlk.AttachFileName(FileNameBytes.constData());
        ShowTitle();
        Recent->Add(path);
    }
    ForgetHistory(true);
    return true;
}

void TfrmMain::Close1Click() {
    DisableCommands();
    if (!QuerySave()) {
        // The changes the user wanted kept were not saved: the table stays open.
        EnableCommands();
        return;
    }
    SetPanel(0, QStringLiteral("Clearing..."));
    Tlk.CloseTable();
    ForgetHistory(false);
    ListView1->SetItemCount(0);
    ListView1->viewport()->repaint();
    LastFoundEntry = -1;
    SetPanel(0, QStringLiteral("Ready"));
    ShowTotal(0);
    setWindowTitle(QString::fromLatin1(ProgramTitle));
    repaint();
}

void TfrmMain::Exit1Click() {
    if (!QuerySave()) return;
    gui::EndMessageLoop();
}

bool TfrmMain::FormClose() {
    return QuerySave();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

// ---- Edit menu ------------------------------------------------------------

void TfrmMain::ListView1DblClick() {
    EditFocusedEntry(ListView1);
}

void TfrmMain::EditEntry1Click() {
    EditFocusedEntry(ListView1);
}

void TfrmMain::EditFocusedEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0) return;
    const auto i = static_cast<std::uint32_t>(row);
    frmEdit->EntryIndex = row;
    const TLKRange entry{i, i};
    const TLKChangeFlags flags = Tlk.GetChangeFlags();
    TLKSavedEntries before;
    bool changing = false;
    Guarded([&] {
        frmEdit->SetEntryText(gui::ToQString(Tlk.GetText(i)));
        frmEdit->SetMiscName(gui::ToQString(Tlk.GetMisc(i)));
        frmEdit->Unk2Value = Tlk.GetUnk2(i);
        frmEdit->Unk1Value = Tlk.GetUnk1(i);
        if (gui::ShowModal(*frmEdit, this) == QDialog::Accepted) {
            // Ok is refused while a character has no byte in the code page, so both
            // conversions succeed here.
            QByteArray misc;
            QByteArray text;
            if (gui::FromQString(frmEdit->GetMiscName(), &misc) &&
                gui::FromQString(gui::ReplaceCrLf(frmEdit->GetEntryText()), &text)) {
                before = Tlk.CopyEntries({&entry, 1});
                // From here on the entry may change, even when a later setter fails.
                changing = true;
                Tlk.SetUnk2(i, frmEdit->Unk2Value);
                Tlk.SetMisc(i, misc.constData());
                Tlk.SetText(i, text.constData());
                Tlk.SetUnk1(i, frmEdit->Unk1Value);
            }
        }
    });
    if (changing)
        PushStep(new TChangeEntriesCommand(*this, QStringLiteral("Edit entry %1").arg(i),
                                           std::move(before), flags));
    TableChanged(TTableChange::Span(TTableChange::Changed, row, row));
}

void TfrmMain::ClearEntry1Click() {
    ClearFocusedEntry(ListView1);
}

void TfrmMain::ClearFocusedEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0) return;
    const auto i = static_cast<std::uint32_t>(row);
    const TLKRange entry{i, i};
    const TLKChangeFlags flags = Tlk.GetChangeFlags();
    TLKSavedEntries before;
    if (Guarded([&] {
            before = Tlk.CopyEntries({&entry, 1});
            Tlk.ClearEntry(i);
        }))
        PushStep(new TChangeEntriesCommand(*this, QStringLiteral("Clear entry %1").arg(i),
                                           std::move(before), flags));
    TableChanged(TTableChange::Span(TTableChange::Changed, row, row));
}

std::uint32_t TfrmMain::EntryCount() {
    std::uint32_t count = 0;
    Guarded([&] { count = Tlk.GetCount(); });
    return count;
}

void TfrmMain::AddEntry1Click() {
    AddNewEntry(ListView1);
    ShowTotal(EntryCount());
}

void TfrmMain::AddNewEntry(TListView *list) {
    const TLKChangeFlags flags = Tlk.GetChangeFlags();
    if (Guarded([&] { Tlk.AddEntry(nullptr, nullptr, 0, 0); })) {
        const std::uint32_t last = EntryCount() - 1;
        PushStep(new TInsertEntriesCommand(*this, QStringLiteral("Add entry %1").arg(last),
                                           {{last, last}}, flags));
    }
    const auto count = static_cast<int>(EntryCount());
    TableChanged(TTableChange::Span(TTableChange::Inserted, count - 1, count - 1));
    list->clearSelection();
    SelectEntry(count - 1, list);
}

void TfrmMain::InsertEntry1Click() {
    InsertNewEntry(ListView1);
    ShowTotal(EntryCount());
}

void TfrmMain::InsertNewEntry(TListView *list) {
    const int row = list->FocusedEntry();
    if (row < 0) return;
    if (EntryCount() == 0) return;
    const auto i = static_cast<std::uint32_t>(row);
    const TLKChangeFlags flags = Tlk.GetChangeFlags();
    if (Guarded([&] { Tlk.InsertEntry(i, nullptr, nullptr, 0, 0); }))
        PushStep(new TInsertEntriesCommand(*this, QStringLiteral("Insert entry %1").arg(i),
                                           {{i, i}}, flags));
    TableChanged(TTableChange::Span(TTableChange::Inserted, row, row));
    list->viewport()->update();
}

void TfrmMain::DeleteEntry1Click() {
    DeleteSelectedEntries(ListView1);
    ShowTotal(EntryCount());
}

void TfrmMain::DeleteSelectedEntries(TListView *list) {
    // Exactly the selected rows go, block by block. The selection is read range by
    // range: asking for the selected rows one by one is slow on large selections.
    std::vector<std::pair<int, int>> blocks;
    for (const QItemSelectionRange &range : list->selectionModel()->selection())
        blocks.emplace_back(range.top(), range.bottom());
    if (blocks.empty()) return;
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &block : blocks) {
        if (!merged.empty() && block.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, block.second);
        else
            merged.push_back(block);
    }
    const int first = merged.front().first;
    if (EntryCount() == 0) return;
    list->ClearSelectionNow();

    // The entries of the selected rows, which a filter may show apart.
    TEntryListModel *model = list->Model();
    std::vector<TLKRange> ranges;
    ranges.reserve(merged.size());
    for (const auto &[top, bottom] : merged) {
        if (!model->IsFiltered()) {
            ranges.push_back({static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(bottom)});
            continue;
        }
        for (int row = top; row <= bottom; ++row) {
            const std::uint32_t entry = model->EntryAt(row);
            if (!ranges.empty() && ranges.back().Last + 1 == entry)
                ranges.back().Last = entry;
            else
                ranges.push_back({entry, entry});
        }
    }
    // All blocks in one pass; the table checks them all before it changes anything,
    // so a failure leaves every entry in place.
    const TLKChangeFlags flags = Tlk.GetChangeFlags();
    TLKSavedEntries removed;
    if (Guarded([&] { removed = Tlk.TakeEntries(ranges); })) {
        const QString what = QStringLiteral("Delete %1").arg(EntriesText(removed.Count()));
        PushStep(new TRemoveEntriesCommand(*this, what, std::move(removed), flags));
    }
    TableChanged({TTableChange::Removed, ranges});
    const int count = list->ItemCount();
    list->clearSelection();
    if (count > first) {
        list->setFocus();
        // Selected where it stands, without scrolling to it.
        const bool autoScroll = list->hasAutoScroll();
        list->setAutoScroll(false);
        list->selectionModel()->setCurrentIndex(
            list->Model()->index(first, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->setAutoScroll(autoScroll);
    } else if (count > 0) {
        SelectRow(count - 1, list);
    } else {
        list->setFocus();
    }
    list->viewport()->update();
}

// ---- Search menu ----------------------------------------------------------

void TfrmMain::Find1Click() {
    FindEntry();
}

void TfrmMain::FindNext1Click() {
    FindNextEntry();
}

void TfrmMain::Goto1Click() {
    GoToEntry();
}

namespace {
void ShowNotFound(const QString &text) {
    gui::Message box;
    box.text = text;
    box.caption = QStringLiteral("String not found!");
    box.icon = gui::MsgIcon::Information;
    gui::ShowMessage(box);
}
}  // namespace

void TfrmMain::FindEntry() {
    if (gui::ShowModal(*frmFind, this) != QDialog::Accepted) return;
    SearchAndSelect(0);  // from the first entry, whatever the list shows
}

void TfrmMain::FindNextEntry() {
    const int topRow = ListView1->TopIndex();
    const std::uint32_t top = topRow < 0 ? NotFound : ListView1->Model()->EntryAt(topRow);
    std::uint32_t count = 0;
    if (!Guarded([&] { count = Tlk.GetCount(); }) || top >= count) return;
    // Go on below the entry found last while it is still the focused one: the list
    // cannot always scroll a hit to the top row.
    std::uint32_t start = top + 1;
    if (LastFoundEntry >= 0 && ListView1->FocusedEntry() == LastFoundEntry)
        start = static_cast<std::uint32_t>(LastFoundEntry) + 1;
    SearchAndSelect(start);
}

void TfrmMain::SearchAndSelect(std::uint32_t start) {
    const QString text = frmFind->GetSearchText();
    std::uint32_t found = NotFound;
    const bool searched = Guarded([&] {
        const std::uint8_t flags = frmFind->GetSearchFlags();
        QByteArray pattern;
        // A character the code page cannot hold occurs in no entry.
        if (gui::FromQString(text, &pattern))
            found = Tlk.FindText(start, pattern.constData(), flags);
    });
    if (!searched) return;
    if (found == NotFound) {
        ShowNotFound(text);
        return;
    }
    SelectEntry(static_cast<int>(found), ListView1);
    LastFoundEntry = static_cast<int>(found);
}

void TfrmMain::GoToEntry() {
    Guarded([&] {
        if (gui::ShowModal(*frmGoTo, this) != QDialog::Accepted) return;
        auto n = static_cast<std::uint32_t>(frmGoTo->EntryNumber);
        const std::uint32_t c = Tlk.GetCount();
        if (c == 0) return;
        if (n >= c) n = c - 1;
        SelectEntry(static_cast<int>(n), ListView1);
    });
}

std::int64_t TfrmMain::FocusedEntry() const {
    return ListView1->FocusedEntry();
}

// ---- The reference table --------------------------------------------------

void TfrmMain::CompareWith() {
    if (!OpenDialog1.Execute()) return;
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Compare with"));
    ask.setLabelText(QStringLiteral("Code page of the reference:"));
    ask.setComboBoxItems(ReferencePageNames());
    ask.setComboBoxEditable(false);
    if (gui::ShowModal(ask, this) != QDialog::Accepted) return;
    const QString name = ask.textValue();
    platform::CodePage page;
    if (!platform::CodePage::Load(name.toLatin1().constData(), &page)) {
        gui::ShowMessage(gui::ErrorBox(QStringLiteral("Unknown code page: %1").arg(name)));
        return;
    }
    // The filter must not compare with a table that is going away.
    FilterBar1->SetReference(nullptr);
    if (!Guarded(
            [&] { Reference->Open(OpenDialog1.FileName, page, platform::CodePage::Active()); })) {
        CloseReference();
        return;
    }
    ListView1->Model()->SetReferenceColumn(true);
    ListView1->horizontalHeader()->resizeSection(TEntryListModel::ReferenceColumn, 390);
    FilterBar1->SetReference(Reference->Compare());
    CloseReference1->setEnabled(true);
}

void TfrmMain::CloseReference() {
    FilterBar1->SetReference(nullptr);
    ListView1->Model()->SetReferenceColumn(false);
    Reference->Close();
    CloseReference1->setEnabled(false);
}

void TfrmMain::ShowEntry(std::uint32_t entry) {
    SelectEntry(static_cast<int>(entry), ListView1);
}

void TfrmMain::ShowMessagePanel(const QString &text) {
    PanelMessage->setText(text);
}

// ---- About ----------------------------------------------------------------

void TfrmMain::About1Click() {
    gui::ShowModal(*frmAbout, this);
}

// ---- Desktop --------------------------------------------------------------

void TfrmMain::CreateDesktopComponents() {
    // After the items and menus the window has always had, in their order.
    File1->addSeparator();
    RecentFiles1 = File1->addMenu(QStringLiteral("Recent files"));
    RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));
    Recent = new TRecentFiles(
        RecentFiles1, [this](const QString &path) { OpenRecentFile(path); }, this);

    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    PreviewPane1 = View1->addAction(QStringLiteral("Preview pane"));
    PreviewPane1->setObjectName(QStringLiteral("PreviewPane1"));
    PreviewPane1->setCheckable(true);

    Preview = new TPreviewPane(ListView1, [this](int row) {
        return ListView1Data(row, TEntryListModel::TextColumn).toString();
    });
    Preview->PlaceUnder(this);
    Preview->setVisible(false);
    connect(PreviewPane1, &QAction::toggled, Preview, &QWidget::setVisible);

    Drop = new TFileDrop(this, [this](const QString &path) { OpenFile(path); });

    // The first run keeps the start-up place and size set above.
    settings::RestoreWindow(*this, *ListView1->horizontalHeader());
    PreviewPane1->setChecked(settings::Open()->value(QStringLiteral("view/previewPane")).toBool());
    gui::FileDialog::LastFolder =
        settings::Open()->value(QStringLiteral("dialogs/lastFolder")).toString();
}

void TfrmMain::StoreSettings() {
    settings::StoreWindow(*this, *ListView1->horizontalHeader());
    const auto store = settings::Open();
    store->setValue(QStringLiteral("view/previewPane"), PreviewPane1->isChecked());
    store->setValue(QStringLiteral("dialogs/lastFolder"), gui::FileDialog::LastFolder);
}

void TfrmMain::OpenFile(const QString &path) {
    if (!QuerySave()) return;
    // As if chosen in the open dialog, which offers it next time.
    const QString full = QFileInfo(path).absoluteFilePath();
    OpenDialog1.FileName = full;
    gui::FileDialog::NoteFolderOf(full);
    LoadFile(full);
}

void TfrmMain::OpenRecentFile(const QString &path) {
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
