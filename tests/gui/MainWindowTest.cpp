// Start-up, the menus and their shortcuts, opening files, the list's rows and the
// About box.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "EditorFixture.h"
#include "forms/frmAbout.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"

namespace {

// Records every text panel 0 is painted with.
class PaintedTexts : public QObject {
public:
    // Installs itself as an event filter, so it sees each event before the label handles it. The
    // label is not changed and no subclass is needed. Qt drops the filter when this object is
    // destroyed, so it can be a local of a test.
    explicit PaintedTexts(QLabel *panel) : panel_(panel) { panel->installEventFilter(this); }
    // One text per paint event, oldest first, repeats included. A text that was set and replaced
    // between two paints never gets in here.
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The text is read when the paint event arrives, just before the label draws it. Returning
        // false passes the event on, so the label still paints itself.
        if (watched == panel_ && event->type() == QEvent::Paint) texts << panel_->text();
        return false;
    }

private:
    // Not owned: the label belongs to the window.
    QLabel *panel_;
};

TEST_F(EditorTest, StartsWithNoTableAndOnlyOpenExitAboutAtWork) {
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a");
    EXPECT_EQ(QApplication::applicationName(), "Vardelm TLK editor v0.03a");
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_TRUE(TableCommandsEnabled(false));
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    EXPECT_TRUE(main_->Open1->isEnabled());
    EXPECT_TRUE(main_->Exit1->isEnabled());
    EXPECT_TRUE(main_->About1->isEnabled());

    // The shortcuts of the disabled commands do nothing: no box, no dialog, no
    // request to end (a dialog would be caught by the tear-down's check).
    for (QKeySequence key : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_C),
                             QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Backspace),
                             QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::Key_Insert),
                             QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F7),
                             QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_F5)}) {
        // A key sequence can hold several chords. Each one here has a single chord, and key[0]
        // splits it into the key and the modifiers that Press takes apart.
        const QKeyCombination combination = key[0];
        Press(combination.key(), combination.keyboardModifiers());
    }
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(files_.shown.empty());
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a");

    // Open, Exit and About work.
    Press(Qt::Key_O, Qt::ControlModifier);  // the open dialog, cancelled
    // An ASSERT, not an EXPECT, because the next two lines index shown[0], which would be out of
    // range if no dialog had come up.
    ASSERT_EQ(files_.shown.size(), 1u);
    EXPECT_EQ(files_.shown[0].kind, gui::FileDialog::Kind::Open);
    EXPECT_EQ(files_.shown[0].filter, "Vardelm TLK files (*.tlk)|*.tlk");
    EXPECT_EQ(Panel(0), "Ready");
    Press(Qt::Key_X, Qt::AltModifier);
    // Exit is counted as a request and the test process runs on. The count covers the whole test,
    // so exactly 1 also shows that none of the disabled shortcuts above asked to end. With no
    // table open, Exit asks no save question either.
    EXPECT_EQ(loop_.requests, 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(EditorTest, MenusCarryTheirCaptionsAndShortcutsInOrder) {
    const QList<QAction *> bar = main_->menuBar()->actions();
    // Menus of the editor's own come after these four.
    ASSERT_EQ(bar.size(), 7);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    EXPECT_EQ(bar[2]->text(), "&Search");
    EXPECT_EQ(bar[3]->text(), "&About");
    EXPECT_EQ(bar[3]->menu(), nullptr);  // a command of its own
    EXPECT_EQ(bar[4]->text(), "&Code page");
    EXPECT_EQ(bar[5]->text(), "&View");
    EXPECT_EQ(bar[6]->text(), "S&pelling");

    struct Item {
        const char *caption, *shortcut;
    };
    // Lists a menu as pairs of caption and shortcut. A separator has neither and comes out as a
    // pair of empty strings, which is how the expected lists mark it. PortableText keeps the key
    // names the same on every platform and in every language. QAction::shortcut() gives only the
    // primary shortcut, so further keys of a command do not show here.
    auto items = [](QMenu *menu) {
        std::vector<std::pair<QString, QString>> out;
        for (QAction *a : menu->actions())
            out.emplace_back(a->text(), a->shortcut().toString(QKeySequence::PortableText));
        return out;
    };
    using Items = std::vector<std::pair<QString, QString>>;
    // The lists are compared whole, so a command that is added, moved or renamed fails the test
    // until the expected list follows.
    EXPECT_EQ(items(main_->File1), (Items{{"Open", "Ctrl+O"},
                                          {"Save", "Ctrl+S"},
                                          {"Save As...", ""},
                                          {"Close", "Ctrl+C"},
                                          {"Exit", "Alt+X"},
                                          {"", ""},
                                          {"Import...", ""},
                                          {"Export...", ""},
                                          {"", ""},
                                          {"Compare with...", ""},
                                          {"Close reference", ""},
                                          {"Translation memory...", ""},
                                          {"", ""},
                                          {"Recent files", ""}}));
    // New commands come after the specified ones, behind a separator.
    EXPECT_EQ(items(main_->Edit1), (Items{{"Edit entry", "Enter"},
                                          {"Clear entry", "Backspace"},
                                          {"Add Entry", "Ctrl+Enter"},
                                          {"Insert Entry", "Ins"},
                                          {"Delete Entry(s)", "Del"},
                                          {"", ""},
                                          {"Undo", "Ctrl+Z"},
                                          {"Redo", "Ctrl+Y"},
                                          {"", ""},
                                          {"Needs review", "Ctrl+U"},
                                          {"Mark as translated", "Ctrl+M"},
                                          {"Mark all translated entries as translated from "
                                           "this reference",
                                           ""}}));
    EXPECT_EQ(items(main_->Search1), (Items{{"Find", "F7"},
                                            {"Find Next", "F3"},
                                            {"Go to...", "F5"},
                                            {"", ""},
                                            {"Replace...", "Ctrl+H"},
                                            {"Filter entries", "Ctrl+F"},
                                            {"Next entry that needs work", "F8"},
                                            {"Previous entry that needs work", "Shift+F8"}}));
}

TEST_F(EditorTest, OpenShowsEveryEntryFromTheTableInItsRow) {
    // Bytes above 127 in Windows-1252, a line break shown as it is, a Misc. of the
    // full 22 characters, an entry without text and one without anything.
    const std::string path = WriteTable("game.tlk", {{"Hello there", "GREETING", 5},
                                                     {"line one\nline two", "two\xe9lines"},
                                                     {"", "exactly22characters..."},
                                                     {"", ""},
                                                     {"caf\xe9 \x80 \x9f", ""}});
    // Has to be in place before Open, or the paint made during the load would be missed.
    PaintedTexts painted(main_->findChild<QLabel *>("Panel0"));
    Open(path);

    // value(0) gives an empty string when nothing was painted, so a missing paint fails this check
    // instead of reading past the end of the list.
    EXPECT_EQ(painted.texts.value(0), "Loading...");  // drawn before the load
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + path));
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Panel(1), "Total entries: 5");
    EXPECT_TRUE(TableCommandsEnabled(true));
    EXPECT_TRUE(boxes_.shown.empty());
    // A Row holds index, Misc. and text, while the entries above are written text first: {"Hello
    // there", "GREETING", 5} becomes {"0", "GREETING", "Hello there"}, and the 5 does not appear.
    // The last row shows the code page at work: byte E9 becomes U+00E9, 80 becomes U+20AC and 9F
    // becomes U+0178.
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"0", "GREETING", "Hello there"},
                          {"1", QString::fromUtf8("two\u00e9lines"), "line one\nline two"},
                          {"2", "exactly22characters...", ""},
                          {"3", "", ""},
                          {"4", "", QString::fromUtf8("caf\u00e9 \u20ac \u0178")},
                      }));
    EXPECT_TRUE(SelectedRows().empty());

    // Opening a second table replaces the first.
    Open(WriteTable("other.tlk", NumberedEntries(3)));
    // All rows are compared at once, so any of the five earlier rows left behind would fail this.
    EXPECT_EQ(Rows(), (std::vector<Row>{NumberedRow(0), NumberedRow(1), NumberedRow(2)}));
    EXPECT_EQ(Panel(1), "Total entries: 3");
    // The dialog offers the name chosen last.
    EXPECT_EQ(files_.shown.back().offeredName, QString::fromStdString(path));
}

// A table cut short opens as it always did, the missing bytes as zeros, and the status
// bar says once what is missing; a whole table says nothing there.
TEST_F(EditorTest, OpenSaysWhatACutTableIsMissing) {
    const std::string whole = WriteTable("whole.tlk", {{"0123456789"}, {"abcdefghij"}, {"ABCDE"}});
    Open(whole);
    const auto *message = main_->findChild<QLabel *>("PanelMessage");
    // The whole table is the control: the label starts out empty, so the message checked below can
    // only come from opening the cut one.
    EXPECT_EQ(message->text(), "");
    const std::string cut = Path("cut.tlk");
    WriteBytes(cut, ReadBytes(whole).substr(0, 155));
    Open(cut);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Panel(1), "Total entries: 3");
    // The cut falls inside the text of entry 1: its first five letters are still in the file,
    // while its end and the text of entry 2 lie past byte 155. Only the start is compared, which
    // leaves open how the zero bytes after it are shown.
    EXPECT_TRUE(RowAt(1).text.startsWith("abcde")) << RowAt(1).text.toStdString();
    EXPECT_EQ(message->text(), QString::fromUtf8("cut.tlk ends at byte 155: entries 1\u2013"
                                                 "2 have texts past the end, read as zero bytes"));
}

TEST_F(EditorTest, OpenThatFailsShowsTheErrorAndLeavesNoTable) {
    const std::string good = WriteTable("good.tlk", NumberedEntries(2));
    // Gives the first failure a table to clear, and the title a path to keep.
    Open(good);
    ASSERT_EQ(Panel(1), "Total entries: 2");

    struct Case {
        std::string file;
        // The marker for a file that is not written is "-"; the loop below writes any other value
        // as the file's content.
        std::string bytes;  // none: the file does not exist
        // Matched with startsWith, so what follows "Reason: " in the last case is not checked.
        QString error;      // the start of the box's text
    };
    const Case cases[] = {
        {"notes.tlk", "TLK V2.0 and some text",
         "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!"},
        {"empty.tlk", std::string(),
         "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!"},
        {"missing.tlk", "-",
         "EWin32Error raised by CreateFile in {91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}\nReason: "},
    };
    // Only the first case starts with a table open. Its failure leaves none, so the other two show
    // that a failure from the empty state ends the same way.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes != "-") WriteBytes(Path(c.file), c.bytes);
        // The file of this case is in place by now; the boxes of the case before must go, since
        // exactly one is expected per case.
        boxes_.shown.clear();
        QString panelDuringError;
        // Starts as the opposite of what is expected, like the empty panel text above, so the
        // checks below fail if the callback never runs.
        bool listDuringError = true;
        // Runs while the error box is up, which is the only moment to see the state between the
        // start of the load and the clean-up after it.
        boxes_.onShow = [&](const gui::Message &) {
            panelDuringError = Panel(0);
            listDuringError = main_->ListView1->isEnabled();
        };
        Open(Path(c.file));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        const gui::Message box = boxes_.shown[0];
        EXPECT_TRUE(box.text.startsWith(c.error)) << box.text.toStdString();
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, gui::MsgIcon::Error);
        EXPECT_EQ(box.buttons, gui::MsgButtons::Ok);
        EXPECT_TRUE(box.topMost);
        // The box comes before the clean-up: the panel still says "Loading..." and the list is
        // still disabled while the error is shown. Both are back to the empty state only after
        // Open returns.
        EXPECT_EQ(panelDuringError, "Loading...");
        EXPECT_FALSE(listDuringError);

        EXPECT_TRUE(TableCommandsEnabled(false));
        EXPECT_EQ(main_->ListView1->ItemCount(), 0);
        EXPECT_EQ(Panel(0), "Ready");
        EXPECT_EQ(Panel(1), "Total entries: 0");
        // The title still names the table opened last.
        EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + good));
    }
    // The callback holds references to variables that ended with the last pass of the loop. Left
    // in place, a later box would make it write to them.
    boxes_.onShow = nullptr;

    // Cancelling the open dialog changes nothing.
    Open(good);
    files_.QueueCancel();
    Press(Qt::Key_O, Qt::ControlModifier);
    // Unlike a failed load, which empties the window, a cancelled dialog leaves the open table as
    // it was.
    EXPECT_EQ(Panel(1), "Total entries: 2");
    EXPECT_TRUE(TableCommandsEnabled(true));
}

TEST_F(EditorTest, ShortcutsReachTheirCommandsWithATableOpen) {
    Open(WriteTable("t.tlk", NumberedEntries(4)));
    ClickRow(1);

    {  // Enter, the keypad's Enter, and a double click edit the focused entry.
        // Set up before the key is pressed, because the dialog is modal and Press does not return
        // until it is closed. The braces keep each handler to its own dialog.
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) { d->Button2->click(); });
        Press(Qt::Key_Return);
    }
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) { d->Button2->click(); });
        Press(Qt::Key_Enter, Qt::KeypadModifier);
    }
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
            // Entry numbers count from 0 like the rows. Row 1 had the focus until now, so "Entry
            // 2" proves that the double click edits the row under the mouse and not the one
            // focused before.
            EXPECT_EQ(d->windowTitle(), "Entry 2");
            d->Button2->click();
        });
        TListView *list = main_->ListView1;
        // visualRect gives viewport coordinates, so the clicks below are sent to the viewport and
        // not to the list itself.
        const QPoint at = list->visualRect(list->Model()->index(2, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    {
        WhenModal<TfrmFind> find([](TfrmFind *d) { d->Button2->click(); });
        Press(Qt::Key_F7);
    }
    {
        WhenModal<TfrmGoTo> go([](TfrmGoTo *d) { d->Button2->click(); });
        Press(Qt::Key_F5);
    }
    Press(Qt::Key_S, Qt::ControlModifier);  // Save asks first; No is the default
    EXPECT_EQ(LastBox().text, "A you sure to overwrite existed tlk file?");

    // Backspace clears, Ctrl+Enter adds, Ins inserts, Del deletes.
    ClickRow(0);
    Press(Qt::Key_Backspace);
    // Clearing empties Misc. and text but keeps the row, so the count is still 4 for the steps
    // that follow.
    EXPECT_EQ(RowAt(0), (Row{"0", "", ""}));
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Panel(1), "Total entries: 5");
    // Return and the keypad's Enter are different keys to Qt, so each is tried. The count goes
    // from 4 to 5 and 6 with the two adds, to 7 with the insert, and back to 6 with the delete.
    Press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Panel(1), "Total entries: 6");
    ClickRow(1);
    Press(Qt::Key_Insert);
    EXPECT_EQ(Panel(1), "Total entries: 7");
    Press(Qt::Key_Delete);
    EXPECT_EQ(Panel(1), "Total entries: 6");

    // Ctrl+C closes the table (after the save question, answered No); it copies nothing.
    boxes_.QueueAnswer(gui::MsgResult::No);
    Press(Qt::Key_C, Qt::ControlModifier);
    // The question comes up because the edits above are unsaved: the earlier Save was answered No.
    // Answering No here too still closes the table.
    EXPECT_EQ(LastBox().text, "Do you whant to save changes?");
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    // Closing takes the path out of the title, whereas a failed open leaves the last one there.
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a");
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_TRUE(TableCommandsEnabled(false));
}

TEST_F(EditorTest, AboutBoxShowsTheProgramAndClosesWithOk) {
    // With unsaved changes, which the About box does not touch.
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    ClickRow(0);
    Press(Qt::Key_Backspace);
    // The test depends on this: without unsaved changes, the check after the loop would prove
    // nothing.
    ASSERT_TRUE(main_->Tlk.IsModified());

    // The second round shows that the box can be opened again after it was closed.
    for (int round = 0; round < 2; ++round) {
        WhenModal<TfrmAbout> about([](TfrmAbout *d) {
            EXPECT_EQ(d->windowTitle(), "About");
            EXPECT_EQ(d->size(), QSize(425, 195));
            EXPECT_FALSE(d->windowFlags() & Qt::WindowSystemMenuHint);
            EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_EQ(d->Label1->text(), "Programed by:");
            EXPECT_EQ(d->Label2->text(), "version 0.03a ");
            EXPECT_EQ(d->Label3->text(), "build 3 (31 mar 2003)");
            EXPECT_EQ(d->Label4->text(), "bugs send to ");
            EXPECT_FALSE(d->Label5->text().isEmpty());
            EXPECT_TRUE(d->Label5->font().underline());
            EXPECT_EQ(d->Label5->palette().color(QPalette::WindowText), QColor(Qt::blue));
            EXPECT_EQ(d->palette().color(QPalette::Window), QColor(212, 208, 200));
            // The label's palette is checked apart from the dialog's because its text colour is
            // its own; its background must still match the dialog around it.
            EXPECT_EQ(d->Label5->palette().color(QPalette::Window), QColor(212, 208, 200));
            EXPECT_EQ(d->Image1->pixmap().size(), QSize(394, 76));
            // The same size as the pixmap, so the picture is shown unscaled.
            EXPECT_EQ(d->Image1->geometry(), QRect(16, 24, 394, 76));
            // With the focus on this button, Return closes the box without a click first; the next
            // lines press it and expect the box to be gone at once.
            EXPECT_EQ(d->focusWidget(), d->Button1);
            QTest::keyClick(d->Button1, Qt::Key_Return);
            EXPECT_FALSE(d->isVisible());
        });
        Trigger("About1");
    }
    // The changes are still pending, and no save question was asked on the way.
    EXPECT_TRUE(main_->Tlk.IsModified());
    EXPECT_EQ(Panel(1), "Total entries: 2");
    EXPECT_TRUE(boxes_.shown.empty());
}

}  // namespace
