// Save, Save As with the tlk extension rule, Close, Exit, closing the window, and
// the save question in front of them. What lands on disk is read back byte by byte.
#include <QFileInfo>
#include <QLabel>

#include "EditorFixture.h"

namespace {

using gui::MsgResult;

// Drives saving and leaving a table through the window's own commands, then compares what is on
// disk with the bytes BuildTlk gives for the expected entries. Message boxes and file dialogs are
// answered from boxes_ and files_, so an answer has to be queued before the command that will ask
// for it. Both also record what was shown, which lets the tests count questions and notice a
// dialog that should not have appeared. Most tests start from OpenAndChange, and Changed gives the
// content that its edit should lead to.
class DocumentTest : public EditorTest {
protected:
    // A loaded table with entry 1 cleared: modified.
    void OpenAndChange() {
        // Written afresh on each call, so a test can call this repeatedly and start each time from
        // the unchanged three entries on disk.
        original_ = WriteTable("orig.tlk", NumberedEntries(3));
        Open(original_);
        ClickRow(1);
        Press(Qt::Key_Backspace);
        // A failed ASSERT in a helper returns only from the helper; the calling test runs on.
        ASSERT_TRUE(main_->Tlk.IsModified());
        // Only the records are emptied, so counts and indexes in the test start at zero after each
        // call.
        boxes_.shown.clear();
        files_.shown.clear();
    }
    std::vector<TlkEntry> Changed() const {
        std::vector<TlkEntry> entries = NumberedEntries(3);
        // Clearing an entry leaves an empty record in its place: the table still has three
        // entries, and entries 0 and 2 keep their numbers.
        entries[1] = TlkEntry{};
        return entries;
    }
    QString PanelMessage() const { return main_->findChild<QLabel *>("PanelMessage")->text(); }
    std::string original_;
};

TEST_F(DocumentTest, SaveAsksEveryTimeWithNoPreselectedAndWritesTheOpenedFile) {
    const std::string path = WriteTable("t.tlk", NumberedEntries(3));
    const std::string before = ReadBytes(path);
    Open(path);

    // Right after opening, the question is asked; No (the default) writes nothing.
    Trigger("Save1");
    // The table is unmodified here, so the question does not depend on there being changes.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const gui::Message box = boxes_.shown[0];
    EXPECT_EQ(box.text, "A you sure to overwrite existed tlk file?");
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.icon, gui::MsgIcon::Information);
    EXPECT_EQ(box.buttons, gui::MsgButtons::YesNo);
    EXPECT_EQ(box.defaultButton, MsgResult::No);
    // Now there is a real change to lose: No must leave both the file and the modified mark as
    // they were.
    ClickRow(0);
    Press(Qt::Key_Backspace);
    boxes_.QueueAnswer(MsgResult::No);
    Trigger("Save1");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(main_->Tlk.IsModified());

    boxes_.QueueAnswer(MsgResult::Yes);
    Trigger("Save1");
    std::vector<TlkEntry> expected = NumberedEntries(3);
    expected[0] = TlkEntry{};
    EXPECT_EQ(ReadBytes(path), BuildTlk(expected));
    EXPECT_FALSE(main_->Tlk.IsModified());
    EXPECT_EQ(Panel(0), "Ready");
}

TEST_F(DocumentTest, SaveAsWritesACopyUnderTheTlkExtension) {
    OpenAndChange();
    // A folder with a dot in its name, needed by the "v1.0/name" case below.
    QDir(QString::fromStdString(Path(""))).mkpath("v1.0");
    struct Case {
        std::string chosen, written;
    };
    // An extension is replaced, not added to: "notes.txt" gives "notes.tlk", and the bare dot of
    // "dot." counts as an empty extension. Only a dot in the last part of the path matters;
    // searching the whole path would turn "v1.0/name" into "v1.tlk".
    const Case cases[] = {
        {"copy", "copy.tlk"}, {"notes.txt", "notes.tlk"},     {"short.a", "short.tlk"},
        {"dot.", "dot.tlk"},  {"v1.0/name", "v1.0/name.tlk"}, {"same.tlk", "same.tlk"},
    };
    QLabel *panel0 = main_->findChild<QLabel *>("Panel0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Entry 1 is already empty, so clearing it again leaves Changed() the right expectation
        // for every case.
        ClickRow(1);
        Press(Qt::Key_Backspace);  // modified again
        files_.QueueFile(QString::fromStdString(Path(c.chosen)));
        QStringList painted;
        // "Saving..." has given way to "Ready" by the time Trigger returns, so the label's text is
        // noted at each paint event during the save.
        struct Spy : QObject {
            QLabel *label;
            QStringList *out;
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint) out->append(label->text());
                // False passes the event on, so the label still paints itself.
                return false;
            }
        } spy;
        spy.label = panel0;
        spy.out = &painted;
        panel0->installEventFilter(&spy);
        Trigger("SaveAs1");
        panel0->removeEventFilter(&spy);

        EXPECT_TRUE(painted.contains("Saving...")) << painted.join(", ").toStdString();
        EXPECT_EQ(ReadBytes(Path(c.written)), BuildTlk(Changed()));
        EXPECT_FALSE(main_->Tlk.IsModified());
        EXPECT_EQ(Panel(0), "Ready");
        EXPECT_EQ(files_.shown.back().kind, gui::FileDialog::Kind::Save);
        EXPECT_EQ(files_.shown.back().filter, "Vardelm TLK files|*.tlk");
        // Said plainly: the copy is written, the opened file is the one being edited.
        EXPECT_EQ(PanelMessage(), QString::fromStdString("Saved a copy as " + Path(c.written) +
                                                         "; still editing " + original_));
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("copy"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("notes.txt"))));

    // The table stays attached to the opened file: the title names it and Save
    // writes there.
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + original_));
    // Six copies later the opened file still holds its first content.
    EXPECT_EQ(ReadBytes(original_), BuildTlk(NumberedEntries(3)));
    boxes_.QueueAnswer(MsgResult::Yes);
    // The last copy cleared the modified mark, yet Save must still write the edited entries to the
    // opened file.
    Trigger("Save1");
    EXPECT_EQ(ReadBytes(original_), BuildTlk(Changed()));
    // The one box is Save's question; none of the copies raised any.
    EXPECT_TRUE(boxes_.shown.size() == 1u);
    // Saved onto itself, it is no copy; once the table is closed, nothing is edited.
    files_.QueueFile(QString::fromStdString(original_));
    Trigger("SaveAs1");
    EXPECT_EQ(PanelMessage(), QString::fromStdString("Saved as " + original_));
    // Puts a "still editing" message in the panel again, so that Close has something to clear.
    files_.QueueFile(QString::fromStdString(Path("copy.tlk")));
    Trigger("SaveAs1");
    Trigger("Close1");
    EXPECT_EQ(PanelMessage(), "");
}

TEST_F(DocumentTest, AFailedSaveShowsTheErrorAndKeepsTheChanges) {
    OpenAndChange();
    files_.QueueFile(QString::fromStdString(Path("no/such/folder/x.tlk")));
    Trigger("SaveAs1");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // Only the start is compared, as the reason after it comes from the system.
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(
        "EWin32Error raised by CreateFile in {261769DE-DC31-4972-BDFD-9BE836CEAF35}\nReason: "))
        << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(boxes_.shown[0].caption, "Error");
    EXPECT_TRUE(main_->Tlk.IsModified());
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Rows().size(), 3u);
}

// The save question in front of Open, Close, Exit and closing the window.
TEST_F(DocumentTest, AnsweringNoGivesTheChangesUp) {
    // One entry against the three of orig.tlk, so the total in the panel tells which table is
    // open.
    const std::string next = WriteTable("next.tlk", NumberedEntries(1));
    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::No);
    Open(next);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const gui::Message box = boxes_.shown[0];
    EXPECT_EQ(box.text, "Do you whant to save changes?");
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.icon, gui::MsgIcon::Information);
    EXPECT_EQ(box.buttons, gui::MsgButtons::YesNo);
    // Yes is the default here, while the overwrite question defaults to No: in both, the default
    // loses nothing.
    EXPECT_EQ(box.defaultButton, MsgResult::Yes);
    EXPECT_EQ(Panel(1), "Total entries: 1");
    EXPECT_EQ(ReadBytes(original_), BuildTlk(NumberedEntries(3)));

    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::No);
    Trigger("Close1");
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    EXPECT_TRUE(TableCommandsEnabled(false));

    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::No);
    Trigger("Exit1");
    // The request to quit is only counted, so the test can go on after Exit.
    EXPECT_EQ(loop_.requests, 1);
    EXPECT_EQ(boxes_.shown.size(), 1u);  // asked once

    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::No);
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

TEST_F(DocumentTest, AnsweringYesSavesACopyFirstThenTheCommandGoesOn) {
    const std::string next = WriteTable("next.tlk", NumberedEntries(1));
    OpenAndChange();
    // Yes leads to the save dialog, so the changes go to a file chosen there and not straight over
    // the opened one.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueFile(QString::fromStdString(Path("kept")));
    Open(next);
    EXPECT_EQ(ReadBytes(Path("kept.tlk")), BuildTlk(Changed()));
    EXPECT_EQ(Panel(1), "Total entries: 1");

    // Saved, then the open dialog cancelled: the table stays.
    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::Yes);
    // Answers are used in order: the file goes to the save dialog, the cancel to the open dialog
    // after it.
    files_.QueueFile(QString::fromStdString(Path("kept2")));
    files_.QueueCancel();
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(ReadBytes(Path("kept2.tlk")), BuildTlk(Changed()));
    EXPECT_EQ(Panel(1), "Total entries: 3");
    EXPECT_TRUE(TableCommandsEnabled(true));

    OpenAndChange();
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueFile(QString::fromStdString(Path("kept3")));
    Trigger("Exit1");
    EXPECT_EQ(ReadBytes(Path("kept3.tlk")), BuildTlk(Changed()));
    EXPECT_EQ(loop_.requests, 1);
}

// When the save the user asked for does not happen, nothing is discarded.
TEST_F(DocumentTest, AnsweringYesAndNotSavingKeepsTheTableOpenAndModified) {
    OpenAndChange();
    // Run after every attempt below. The table is opened and changed just once, so each attempt
    // also relies on the one before having left everything in place.
    auto stillThere = [&] {
        EXPECT_TRUE(main_->Tlk.IsModified());
        EXPECT_EQ(Panel(1), "Total entries: 3");
        EXPECT_EQ(RowAt(1), (Row{"1", "", ""}));
        EXPECT_TRUE(TableCommandsEnabled(true));
        EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + original_));
    };

    // Open: the save dialog cancelled; the open dialog is not shown.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueCancel();
    Press(Qt::Key_O, Qt::ControlModifier);
    // An open dialog would have been a second record.
    EXPECT_EQ(files_.shown.size(), 1u);
    EXPECT_EQ(files_.shown[0].kind, gui::FileDialog::Kind::Save);
    stillThere();

    // Open: the save fails; the open dialog is not shown.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueFile(QString::fromStdString(Path("no/folder/x")));
    files_.shown.clear();
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(files_.shown.size(), 1u);
    // The last box is looked at because the save question was shown before the error.
    EXPECT_EQ(boxes_.shown.back().caption, "Error");
    stillThere();

    // Close.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueCancel();
    Trigger("Close1");
    stillThere();

    // Exit.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueCancel();
    Trigger("Exit1");
    EXPECT_EQ(loop_.requests, 0);
    stillThere();

    // Closing the window.
    boxes_.QueueAnswer(MsgResult::Yes);
    files_.QueueCancel();
    // QWidget::close returns false when the window refuses to close.
    EXPECT_FALSE(main_->close());
    EXPECT_TRUE(main_->isVisible());
    stillThere();
}

}  // namespace
