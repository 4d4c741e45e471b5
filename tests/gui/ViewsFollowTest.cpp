// The views follow the table document: the preview pane, the filter, the reference
// column, the code page panel, the status bar and Undo show what the document holds,
// whatever the command that changed it and wherever the focus was.
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUndoStack>

#include "EditorFixture.h"
#include "app/commands/ReplaceCommands.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "forms/frmEdit.h"
#include "forms/frmReplace.h"

namespace {

// "Дракон" in windows-1251; "Äðàêîí" in windows-1252.
const std::string Drakon = "\xC4\xF0\xE0\xEA\xEE\xED";

class ViewsFollowTest : public EditorTest {
protected:
    QString PagePanel() const { return main_->findChild<QLabel *>("PanelCodePage")->text(); }
    void WaitForFilter() {
        for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
        ASSERT_FALSE(main_->FilterBar1->IsRunning());
    }
    void Filter(const QString &text) {
        Press(Qt::Key_F, Qt::ControlModifier);
        TypeText(main_->FilterBar1->FilterEdit, text);
        WaitForFilter();
    }
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (const Row &row : Rows()) shown.push_back(row.index.toInt());
        return shown;
    }
    void CompareWith(const std::string &path) {
        files_.QueueFile(QString::fromStdString(path));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
    }
    // Search > Replace..., Replace All, and the dialog closed again.
    void ReplaceAll(const QString &find, const QString &replace) {
        Press(Qt::Key_H, Qt::ControlModifier);
        TfrmReplace *dialog = main_->Replacer->Dialog();
        dialog->FindEdit->setText(find);
        dialog->ReplaceEdit->setText(replace);
        QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
        Press(Qt::Key_Escape);
        ASSERT_FALSE(dialog->isVisible());
        for (int i = 0; i < 500 && QApplication::focusWidget() != main_->ListView1; ++i)
            QTest::qWait(2);
    }
    QString StatusMessage() const { return main_->Status->PanelMessage->text(); }
};

TEST_F(ViewsFollowTest, PreviewPaneShowsTheEntryOfTheClickedRowUnderAFilter) {
    std::vector<TlkEntry> entries = NumberedEntries(10);
    for (int i : {3, 6, 9}) entries[i].text = "dragon " + std::to_string(i);
    Open(WriteTable("t.tlk", entries));
    Trigger("PreviewPane1");
    Filter("dragon");
    ASSERT_EQ(Shown(), (std::vector<int>{3, 6, 9}));
    ClickRow(1);
    EXPECT_EQ(main_->findChild<QPlainTextEdit *>("Preview1")->toPlainText(), "dragon 6");
}

TEST_F(ViewsFollowTest, TheFilterRunsAgainWhenTheCodePageChanges) {
    std::vector<TlkEntry> entries = NumberedEntries(4);
    entries[2].text = Drakon;
    Open(WriteTable("t.tlk", entries));
    ASSERT_EQ(PagePanel(), "windows-1252");
    Filter(QString::fromUtf8("Äð"));
    ASSERT_EQ(Shown(), std::vector<int>{2});
    Trigger("windows-1251");
    WaitForFilter();
    EXPECT_EQ(Shown(), std::vector<int>{});  // the bytes read "Др" now
    main_->FilterBar1->FilterEdit->setText(QString::fromUtf8("Др"));
    WaitForFilter();
    EXPECT_EQ(Shown(), std::vector<int>{2});
}

TEST_F(ViewsFollowTest, CtrlZUndoesTheTablesLastStepWhereverTheFocusIs) {
    Open(WriteTable("t.tlk", NumberedEntries(3)));
    // Something typed into the filter box and taken back: the box has history of its own.
    Filter("x");
    Press(Qt::Key_Backspace);
    WaitForFilter();
    Press(Qt::Key_H, Qt::ControlModifier);
    TfrmReplace *dialog = main_->Replacer->Dialog();
    dialog->FindEdit->setText("text");
    dialog->ReplaceEdit->setText("line");
    QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
    ASSERT_EQ(main_->Tlk.TextView(1), "line 1");
    Press(Qt::Key_Escape);  // closes the dialog
    ASSERT_FALSE(dialog->isVisible());
    // The window system hands the window back in its own time.
    for (int i = 0; i < 500 && QApplication::focusWidget() != main_->ListView1; ++i)
        QTest::qWait(2);
    EXPECT_EQ(QApplication::focusWidget(), main_->ListView1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main_->Tlk.TextView(1), "text 1");

    // Even from the filter box.
    Press(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(main_->Tlk.TextView(1), "line 1");
    main_->FilterBar1->FilterEdit->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main_->Tlk.TextView(1), "text 1");
    EXPECT_EQ(main_->FilterBar1->FilterEdit->text(), "");
}

TEST_F(ViewsFollowTest, TheReferenceHasADialogOfItsOwnAndItsColumnIsInView) {
    const std::string table = WriteTable("t.tlk", NumberedEntries(3));
    const std::string reference = WriteTable("original.tlk", NumberedEntries(3));
    Open(table);
    CompareWith(reference);
    ASSERT_EQ(main_->ListView1->Model()->columnCount(), 4);
    const QHeaderView *header = main_->ListView1->horizontalHeader();
    for (int column : {2, 3}) {
        SCOPED_TRACE(column);
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  main_->ListView1->viewport()->width());
        EXPECT_GE(header->sectionSize(column), 100);
    }
    // Open offers the table, not the reference.
    files_.QueueCancel();
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(files_.shown.back().offeredName, QString::fromStdString(table));
}

TEST_F(ViewsFollowTest, APageChosenBeforeAnImportIsRememberedForTheFileItIsSavedAs) {
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    files_.QueueFile(QString::fromStdString(Path("t.jsonl")));
    Trigger("Export1");
    Trigger("Close1");
    Trigger("windows-1251");
    files_.QueueFile(QString::fromStdString(Path("t.jsonl")));
    Trigger("Import1");
    files_.QueueFile(QString::fromStdString(Path("saved.tlk")));
    Trigger("SaveAs1");
    Trigger("Close1");
    Trigger("windows-1252");
    Open(Path("saved.tlk"));
    EXPECT_EQ(PagePanel(), "windows-1251");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ViewsFollowTest, ASuggestedPageIsUsedInOneClick) {
    std::vector<TlkEntry> entries = NumberedEntries(2);
    entries[1].text = Drakon;
    const std::string path = WriteTable("t.tlk", entries);
    Open(path);
    EXPECT_EQ(PagePanel(), "windows-1252 (looks like windows-1251)");
    auto *use = main_->findChild<QPushButton *>("UseSuggestedCodePage");
    ASSERT_TRUE(use->isVisible());
    EXPECT_EQ(use->text(), "Use windows-1251");
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(PagePanel(), "windows-1251");
    EXPECT_FALSE(use->isVisible());
    EXPECT_EQ(RowAt(1).text, QString::fromUtf8("Дракон"));
    EXPECT_EQ(ReadBytes(path), BuildTlk(entries));  // the bytes are never changed
    Trigger("Close1");
    Open(path);  // and the choice is remembered for the file
    EXPECT_EQ(PagePanel(), "windows-1251");
}

TEST_F(ViewsFollowTest, OkWithNothingChangedLeavesNoStep) {
    Open(WriteTable("t.tlk", NumberedEntries(3)));
    ClickRow(1);
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) { d->Button1->click(); });
        Press(Qt::Key_Return);
    }
    EXPECT_EQ(main_->UndoStack->count(), 0);
    EXPECT_FALSE(main_->HasUnsavedChanges());
    ClickRow(1);
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
            TypeText(d->Memo1, "!");
            d->Button1->click();
        });
        Press(Qt::Key_Return);
    }
    EXPECT_EQ(main_->UndoStack->count(), 1);
    EXPECT_EQ(main_->UndoStack->undoText(), "Edit entry 1");
}

TEST_F(ViewsFollowTest, AnErrorMetWhileTheListDrawsIsShownOnceAfterIt) {
    const std::string path = WriteTable("t.tlk", NumberedEntries(3));
    Open(path);
    // The table loses its records behind the list's back, and the file is gone.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    main_->Tlk.CloseTable();
    const QModelIndex cell = main_->ListView1->Model()->index(0, 1);
    EXPECT_EQ(cell.data().toString(), "");
    EXPECT_EQ(cell.data().toString(), "");
    EXPECT_TRUE(boxes_.shown.empty());
    QApplication::processEvents();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error");
    // Again, but the window goes before the box could be shown: nothing is left over
    // (the sanitizer run would see a leak).
    main_->ListView1->Model()->index(1, 1).data();
    Restart();
}

TEST_F(ViewsFollowTest, UndoAndRedoOfAStepOverManyEntriesSelectItsFirstEntryAlone) {
    std::vector<TlkEntry> entries = NumberedEntries(12);
    for (int i : {2, 5, 9}) entries[i].text = "a dragon " + std::to_string(i);
    Open(WriteTable("t.tlk", entries));
    ReplaceAll("dragon", "wyrm");
    ASSERT_EQ(StatusMessage(), "Replaced 3 in 3 entries.");
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(main_->Tlk.TextView(9), "a dragon 9");
    // A Delete now would take one entry, the one in focus and in view.
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(FocusedRow(), 2);
    EXPECT_EQ(StatusMessage(), "Undone: Replace All (3 entries)");
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(StatusMessage(), "Redone: Replace All (3 entries)");

    // The same for a Delete of rows apart, undone.
    ClickRow(5);
    ClickRow(9, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    ASSERT_EQ(main_->Tlk.GetCount(), 10u);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main_->Tlk.GetCount(), 12u);
    EXPECT_EQ(SelectedRows(), std::vector<int>{5});
    EXPECT_EQ(StatusMessage(), "Undone: Delete 2 entries");
}

TEST_F(ViewsFollowTest, CloseTakesTheReferenceAndTheLastResultWithTheTable) {
    const std::string table = WriteTable("t.tlk", NumberedEntries(3));
    Open(table);
    CompareWith(WriteTable("original.tlk", NumberedEntries(3)));
    ReplaceAll("text", "line");
    ASSERT_EQ(StatusMessage(), "Replaced 3 in 3 entries.");
    boxes_.QueueAnswer(gui::MsgResult::No);  // the changes are given up
    Trigger("Close1");
    EXPECT_EQ(LastBox().text, "Do you whant to save changes?");
    EXPECT_EQ(StatusMessage(), "");
    EXPECT_FALSE(main_->CloseReference1->isEnabled());
    EXPECT_EQ(main_->ListView1->Model()->columnCount(), 3);
    // The table opened next is compared with nothing until a reference is chosen.
    Open(table);
    EXPECT_EQ(main_->ListView1->Model()->columnCount(), 3);
    EXPECT_FALSE(main_->CloseReference1->isEnabled());
    EXPECT_FALSE(main_->FilterBar1->ReferenceBox->isVisibleTo(main_->FilterBar1));
}

}  // namespace
