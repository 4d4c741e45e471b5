// The ways a user could lose work or be surprised: real question boxes that must be
// answered, Exit through the real event loop, errors that escape an event handler,
// and the texts that windows show as typed.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <new>

#include "EditorFixture.h"
#include "app/window/Application.h"
#include "forms/frmAbout.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"
#include "gui/MessageBox.h"

namespace {

using gui::MsgResult;

// A three-entry table in dir.
std::string WriteSmallTable(const QTemporaryDir &dir) {
    const std::string path = dir.filePath("t.tlk").toStdString();
    WriteBytes(path, BuildTlk(NumberedEntries(3)));
    return path;
}

// Clears entry 1 of the open table by its key, as a user would.
void MakeAChange() {
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    TListView *list = frmMain->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->Model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Backspace);
    ASSERT_TRUE(frmMain->Tlk.IsModified());
}

// The forms created as at start-up, path opened through File, Open, and one change.
void StartWithAChangedTable(gui::FileDialogSeam &files, const std::string &path) {
    CreateForms();
    frmMain->show();
    files.QueueFile(QString::fromStdString(path));
    frmMain->Open1->trigger();
    MakeAChange();
}

// Tries every way out of a question box but its buttons, then presses answer.
void RefuseToBeDismissedThenAnswer(QMessageBox *box, QMessageBox::StandardButton answer) {
    EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible()) << "Escape answered the question";
    box->close();
    EXPECT_TRUE(box->isVisible()) << "closing the window answered the question";
    box->button(answer)->click();
}

// The save question as the user meets it: no seam for the boxes.
TEST(SaveQuestion, CannotBeDismissedUnansweredByOpenCloseExitOrClosingTheWindow) {
    QTemporaryDir dir;
    const std::string path = WriteSmallTable(dir);
    gui::FileDialogSeam files;
    gui::EndMessageLoopSeam loop;

    struct Case {
        const char *name;
        std::function<void()> command;
        std::function<bool()> wentOn;  // the command's own steps after the answer
    };
    const Case cases[] = {
        {"Open", [] { frmMain->Open1->trigger(); },
         [&] { return files.shown.back().kind == gui::FileDialog::Kind::Open; }},
        {"Close", [] { frmMain->Close1->trigger(); },
         [] { return frmMain->ListView1->ItemCount() == 0; }},
        {"Exit", [] { frmMain->Exit1->trigger(); }, [&] { return loop.requests == 1; }},
        {"closing the window", [] { frmMain->close(); }, [] { return !frmMain->isVisible(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loop.requests = 0;
        StartWithAChangedTable(files, path);

        if (std::string(c.name) == "Open") files.QueueCancel();
        WhenModal<QMessageBox> question([](QMessageBox *box) {
            EXPECT_EQ(box->text(), "Do you whant to save changes?");
            RefuseToBeDismissedThenAnswer(box, QMessageBox::No);
        });
        c.command();
        EXPECT_TRUE(question.done());
        EXPECT_TRUE(c.wentOn());
        DestroyForms();
    }
}

TEST(MessageBoxes, ShowTheirTextAsPlainTextAndTheirWholeCaption) {
    gui::Message message;
    message.text = "<b>x</b>";
    message.caption = "String not found!";
    WhenModal<QMessageBox> look([](QMessageBox *box) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        const auto labels = box->findChildren<QLabel *>();
        const bool shownAsTyped = std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text() == "<b>x</b>" && label->textFormat() == Qt::PlainText;
        });
        EXPECT_TRUE(shownAsTyped);
        QFont title = box->font();
        title.setBold(true);
        EXPECT_GT(box->width(), QFontMetrics(title).horizontalAdvance(box->windowTitle()));
        box->button(QMessageBox::Ok)->click();
    });
    gui::ShowMessage(message);
}

TEST(ExitThroughTheEventLoop, AsksOnceThenEndsTheProgram) {
    QTemporaryDir dir;
    gui::FileDialogSeam files;
    gui::MessageBoxSeam boxes;
    StartWithAChangedTable(files, WriteSmallTable(dir));

    boxes.QueueAnswer(MsgResult::No);
    // The timers go with the test: a watchdog still pending after it would end the event
    // loops of whichever test runs when it fires, and every modal dialog after that.
    QObject scope;
    QTimer::singleShot(0, &scope,
                       [] { QTest::keyClick(frmMain->ListView1, Qt::Key_X, Qt::AltModifier); });
    // A second request would leave this loop too; a missing one would hang it, so a
    // watchdog ends it with a distinct code.
    QTimer::singleShot(5000, &scope, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(frmMain->isVisible()) << "Exit ends the loop without closing the window";
    DestroyForms();
}

// An object whose event handler throws, as a table call inside a handler would.
class Thrower : public QObject {
public:
    std::function<void()> raise;
    bool event(QEvent *) override {
        raise();
        return true;
    }
};

TEST(ErrorsInEventHandlers, AreShownAndTheProgramGoesOn) {
    gui::MessageBoxSeam boxes;
    Thrower thrower;
    thrower.raise = [] {
        GlobalExceptions::RaiseTLKError("TTLK::GetText", "index out of bounds!");
    };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &event);
    thrower.raise = [] { throw std::bad_alloc(); };
    QCoreApplication::sendEvent(&thrower, &event);

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_TRUE(boxes.shown[0].text.contains("index out of bounds!"));
    EXPECT_EQ(boxes.shown[1].caption, "Error");
    EXPECT_TRUE(boxes.shown[1].text.startsWith("EMemAllocError"));
}

TEST_F(EditorTest, DialogsBelongToTheMainWindowAndBoxesToNone) {
    for (QDialog *dialog : std::initializer_list<QDialog *>{frmAbout, frmEdit, frmFind, frmGoTo}) {
        EXPECT_EQ(dialog->parentWidget(), main_) << dialog->objectName().toStdString();
        EXPECT_TRUE(dialog->isWindow());
    }
}

TEST_F(EditorTest, APathHoldingTheModifiedMarkerShowsInTheTitleAsTyped) {
    // Windows allows no '*' in a name: nothing there can hold the marker.
    if (!QDir(dir_.path()).mkpath("a[*]b")) GTEST_SKIP() << "no '*' in file names here";
    const std::string path = WriteTable("a[*]b/t.tlk", NumberedEntries(1));
    Open(path);
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + path));
}

TEST_F(EditorTest, TypingInTheListSelectsNothing) {
    Open(WriteTable("t.tlk", NumberedEntries(20)));
    ClickRow(2);
    for (int key : {Qt::Key_T, Qt::Key_1, Qt::Key_M}) Press(key);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(FocusedRow(), 2);
    Press(Qt::Key_Delete);  // acts on the row the user picked
    EXPECT_EQ(RowAt(2), (Row{"2", "misc 3", "text 3"}));
}

}  // namespace
