// Undo and Redo of every kind of change, through the real window: the bytes a save
// writes afterwards, the steps' names, the rows shown, and the save question.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "forms/frmEdit.h"

namespace {

class UndoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::vector<TlkEntry> entries = NumberedEntries(12);
        // Flags no save would compute: kept only while nothing reshapes the table.
        entries[2].unk1 = 5;
        entries[7].text.clear();
        path_ = WriteTable("t.tlk", entries);
        original_ = ReadBytes(path_);
    }
    std::string SaveAsBytes(const std::string &name) {
        files_.QueueFile(QString::fromStdString(Path(name)));
        Trigger("SaveAs1");
        return ReadBytes(Path(name));
    }
    QString ModifiedPanel() const { return main_->findChild<QLabel *>("PanelModified")->text(); }
    std::string path_;
    std::string original_;
};

TEST_F(UndoTest, EachChangeUndoesToTheOpenedBytesAndRedoesToTheChange) {
    struct Case {
        const char *name;
        std::function<void()> change;
        QString step;
        std::vector<int> shownAfterUndo;
    };
    const Case cases[] = {
        {"edit",
         [&] {
             ClickRow(4);
             WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
                 TypeText(d->Memo1, "more");
                 d->Button1->click();
             });
             Press(Qt::Key_Return);
         },
         "Edit entry 4",
         {4}},
        {"clear",
         [&] {
             ClickRow(5);
             Press(Qt::Key_Backspace);
         },
         "Clear entry 5",
         {5}},
        {"add", [&] { Press(Qt::Key_Return, Qt::ControlModifier); }, "Add entry 12", {}},
        {"insert",
         [&] {
             ClickRow(3);
             Press(Qt::Key_Insert);
         },
         "Insert entry 3",
         {}},
        {"delete separate rows",
         [&] {
             ClickRow(1);
             ClickRow(3, Qt::ControlModifier);
             ClickRow(4, Qt::ControlModifier);
             ClickRow(9, Qt::ControlModifier);
             Press(Qt::Key_Delete);
         },
         "Delete 4 entries",
         {1}},  // the step's first entry alone: a Delete right after takes no more
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(path_);
        c.change();
        const std::string changed = SaveAsBytes("direct.tlk");
        ASSERT_NE(changed, original_);

        Open(path_);  // saved just now: no question
        c.change();
        EXPECT_EQ(main_->Undo1->text(), "Undo " + c.step);
        EXPECT_EQ(ModifiedPanel(), "Modified");
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(main_->HasUnsavedChanges());
        EXPECT_EQ(ModifiedPanel(), "");
        EXPECT_EQ(main_->Redo1->text(), "Redo " + c.step);
        if (!c.shownAfterUndo.empty()) {
            EXPECT_EQ(SelectedRows(), c.shownAfterUndo);
        }
        EXPECT_EQ(main_->ListView1->ItemCount(), 12);
        EXPECT_EQ(RowAt(4), NumberedRow(4));
        EXPECT_EQ(SaveAsBytes("undone.tlk"), original_);

        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo
        EXPECT_TRUE(main_->HasUnsavedChanges());
        EXPECT_EQ(SaveAsBytes("redone.tlk"), changed);
        Press(Qt::Key_Y, Qt::ControlModifier);  // nothing left to redo
        EXPECT_EQ(SaveAsBytes("redone2.tlk"), changed);
        EXPECT_TRUE(boxes_.shown.empty());
    }
}

TEST_F(UndoTest, TheSaveQuestionFollowsWhetherTheTableDiffersFromTheFile) {
    Open(path_);
    ClickRow(1);
    Press(Qt::Key_Backspace);
    ClickRow(2);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier);  // back where it was opened
    Trigger("Close1");
    EXPECT_TRUE(boxes_.shown.empty()) << "asked to save a table equal to its file";
    EXPECT_FALSE(main_->Undo1->isEnabled());  // a closed table has no history

    // Saved halfway: undoing past the save leaves the table different from the file.
    Open(path_);
    ClickRow(1);
    Press(Qt::Key_Backspace);
    SaveAsBytes("saved.tlk");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(main_->HasUnsavedChanges());
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(main_->HasUnsavedChanges());
    Press(Qt::Key_Z, Qt::ControlModifier);
    boxes_.QueueAnswer(gui::MsgResult::No);
    Trigger("Close1");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Do you whant to save changes?");
}

}  // namespace
