// Unsaved changes outlive a killed editor: a child editor makes changes and is killed
// with SIGKILL; the next start offers them in the bar above the list, and Restore gives
// the table those changes would have saved. The journal goes on save, on "No" and on
// undo back to the saved state.
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUndoStack>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

#include "EditorFixture.h"
#include "app/document/TableDocument.h"
#include "app/window/Recovery.h"

namespace {

class RecoveryTest : public EditorTest {
protected:
    // One change of each kind: edit (Clear), Add, Insert, Delete.
    void MakeChanges() {
        ClickRow(1);
        Press(Qt::Key_Backspace);
        Press(Qt::Key_Return, Qt::ControlModifier);
        ClickRow(3);
        Press(Qt::Key_Insert);
        ClickRow(0);
        Press(Qt::Key_Delete);
    }
    // Needs review on two entries, then the first of them deleted and put back by undo,
    // and an entry before both deleted: the states move and come back with their entries.
    void MakeStateChanges() {
        ClickRow(2);
        Press(Qt::Key_U, Qt::ControlModifier);
        ClickRow(4);
        Press(Qt::Key_U, Qt::ControlModifier);
        ClickRow(2);
        Press(Qt::Key_Delete);
        Press(Qt::Key_Z, Qt::ControlModifier);
        ClickRow(0);
        Press(Qt::Key_Delete);
    }
    // t.tlk of six entries, and in *expected what `changes` made on a copy of it give once
    // saved; returns the path of t.tlk.
    std::string TableAndSaved(const std::function<void()> &changes, std::string *expected) {
        const std::string path = WriteTable("t.tlk", NumberedEntries(6));
        WriteBytes(Path("copy.tlk"), ReadBytes(path));
        Open(Path("copy.tlk"));
        changes();
        *expected = SaveAsBytes("expected.tlk");
        Trigger("Close1");
        return path;
    }
    std::string SaveAsBytes(const std::string &name) {
        files_.QueueFile(QString::fromStdString(Path(name)));
        Trigger("SaveAs1");
        return ReadBytes(Path(name));
    }
    std::vector<std::string> Journals() const {
        std::vector<std::string> names;
        for (const QString &name : QDir(TRecovery::Folder()).entryList(QDir::Files))
            names.push_back(name.toStdString());
        return names;
    }
    // This test program run as an editor that makes the changes on table and dies.
    void KilledEditor(const std::string &table, const char *scenario) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TLK_RECOVERY_CHILD", QString::fromStdString(table));
        env.insert("TLK_RECOVERY_SCENARIO", scenario);
        env.insert("TLK_TEST_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=RecoveryTest.ChildMakesChangesAndIsKilled"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << child.readAllStandardOutput().toStdString();
    }
};

TEST_F(RecoveryTest, ChildMakesChangesAndIsKilled) {
    const QString table = qEnvironmentVariable("TLK_RECOVERY_CHILD");
    if (table.isEmpty()) GTEST_SKIP() << "the editor a test kills";
    if (qEnvironmentVariable("TLK_RECOVERY_SCENARIO") == "import") {
        files_.QueueFile(table);
        Trigger("Import1");
    } else {
        Open(table.toStdString());
    }
    if (qEnvironmentVariable("TLK_RECOVERY_SCENARIO") == "state")
        MakeStateChanges();
    else
        MakeChanges();
#ifdef _WIN32
    // Ended from outside as a kill ends it: no handler, no flush, the code Qt reads as
    // a killed process.
    TerminateProcess(GetCurrentProcess(), 0xf291);
#else
    std::raise(SIGKILL);
#endif
}

TEST_F(RecoveryTest, TheChangesOfAKilledEditorAreRestoredExactly) {
    std::string expected;
    const std::string path = TableAndSaved([this] { MakeChanges(); }, &expected);

    KilledEditor(path, "open");
    ASSERT_EQ(Journals().size(), 1u);
    Restart();
    QApplication::processEvents();
    TRecovery *recovery = main_->Recovery;
    ASSERT_TRUE(recovery->Bar->isVisible());
    EXPECT_TRUE(recovery->BarText->text().startsWith("Unsaved changes to t.tlk from "))
        << recovery->BarText->text().toStdString();
    EXPECT_TRUE(recovery->BarText->text().endsWith("(4 changes)"));
    QTest::mouseClick(recovery->RestoreButton, Qt::LeftButton);
    EXPECT_FALSE(recovery->Bar->isVisible());
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + path));
    EXPECT_TRUE(main_->HasUnsavedChanges());
    EXPECT_EQ(main_->UndoStack->undoText(), "Restore unsaved changes");
    EXPECT_EQ(ReadBytes(path), BuildTlk(NumberedEntries(6)));  // never saved by itself
    EXPECT_EQ(SaveAsBytes("restored.tlk"), expected);
}

TEST_F(RecoveryTest, TheEntriesStatesOfAKilledEditorAreRestoredWithTheTable) {
    std::string expected;
    const std::string path = TableAndSaved([this] { MakeStateChanges(); }, &expected);
    const std::string expectedState = ReadBytes(Path("expected.tlk.state.jsonl"));
    ASSERT_NE(expectedState.find("\"index\":3"), std::string::npos) << expectedState;

    KilledEditor(path, "state");
    Restart();
    QApplication::processEvents();
    ASSERT_TRUE(main_->Recovery->Bar->isVisible());
    QTest::mouseClick(main_->Recovery->RestoreButton, Qt::LeftButton);
    EXPECT_EQ(main_->UndoStack->undoText(), "Restore unsaved changes");
    EXPECT_TRUE(main_->Document->State().NeedsReview(1));
    EXPECT_TRUE(main_->Document->State().NeedsReview(3));
    EXPECT_EQ(main_->Document->State().Size(), 2u);
    EXPECT_EQ(SaveAsBytes("restored.tlk"), expected);
    EXPECT_EQ(ReadBytes(Path("restored.tlk.state.jsonl")), expectedState);
    // One step: its undo leaves the table and its states as the files have them.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(main_->Document->State().Empty());
}

TEST_F(RecoveryTest, AnUnnamedImportIsRestoredToo) {
    Open(WriteTable("t.tlk", NumberedEntries(4)));
    files_.QueueFile(QString::fromStdString(Path("t.jsonl")));
    Trigger("Export1");
    Trigger("Close1");
    files_.QueueFile(QString::fromStdString(Path("t.jsonl")));
    Trigger("Import1");
    MakeChanges();
    const std::string expected = SaveAsBytes("expected.tlk");
    Trigger("Close1");

    KilledEditor(Path("t.jsonl"), "import");
    Restart();
    QApplication::processEvents();
    ASSERT_TRUE(main_->Recovery->Bar->isVisible());
    EXPECT_TRUE(main_->Recovery->BarText->text().startsWith("Unsaved changes to an unnamed table"));
    QTest::mouseClick(main_->Recovery->RestoreButton, Qt::LeftButton);
    EXPECT_EQ(SaveAsBytes("restored.tlk"), expected);
}

TEST_F(RecoveryTest, AChangedTableIsNotRestoredOntoButItsEntriesCanBeExported) {
    const std::string path = WriteTable("t.tlk", NumberedEntries(6));
    KilledEditor(path, "open");
    WriteTable("t.tlk", NumberedEntries(7));  // changed on disk since
    Restart();
    QApplication::processEvents();
    TRecovery *recovery = main_->Recovery;
    ASSERT_TRUE(recovery->Bar->isVisible());
    EXPECT_NE(recovery->BarText->text().indexOf("cannot be restored"), -1);
    EXPECT_FALSE(recovery->RestoreButton->isEnabled());
    ASSERT_TRUE(recovery->ExportButton->isVisibleTo(recovery->Bar));
    files_.QueueFile(QString::fromStdString(Path("saved.jsonl")));
    QTest::mouseClick(recovery->ExportButton, Qt::LeftButton);
    EXPECT_NE(ReadBytes(Path("saved.jsonl")).find("\"index\""), std::string::npos);
    QTest::mouseClick(recovery->DiscardButton, Qt::LeftButton);
    EXPECT_FALSE(recovery->Bar->isVisible());
    EXPECT_TRUE(Journals().empty());
}

TEST_F(RecoveryTest, TheJournalGoesWhenNothingIsLeftUnsaved) {
    const std::string path = WriteTable("t.tlk", NumberedEntries(4));
    struct Case {
        const char *name;
        std::function<void()> settle;
    };
    const Case cases[] = {
        {"undo", [&] { Press(Qt::Key_Z, Qt::ControlModifier); }},
        {"save",
         [&] {
             boxes_.QueueAnswer(gui::MsgResult::Yes);
             Trigger("Save1");
         }},
        {"no",
         [&] {
             boxes_.QueueAnswer(gui::MsgResult::No);
             Trigger("Close1");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(path);
        ClickRow(1);
        Press(Qt::Key_Backspace);
        EXPECT_EQ(Journals().size(), 1u);
        // The running editor's own journal is never offered.
        main_->Recovery->OfferJournals();
        EXPECT_FALSE(main_->Recovery->Bar->isVisible());
        c.settle();
        EXPECT_TRUE(Journals().empty());
    }
}

}  // namespace
