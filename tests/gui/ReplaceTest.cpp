// Search › Replace...: Replace All with and without regular expressions, one hit at a
// time, invalid patterns, and how the open dialog meets changes made in the window.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUndoStack>

#include "EditorFixture.h"
#include "app/commands/ReplaceCommands.h"
#include "forms/frmReplace.h"

namespace {

using Texts = std::vector<std::string>;

// Fixture for the replace tests: each one starts with the same six-entry table open and the
// Replace dialog showing beside the main window. Tests fill the dialog, press one of its buttons,
// then compare the table's texts, the dialog's message, the focused row and the undo stack.
class ReplaceTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::vector<TlkEntry> entries = NumberedEntries(6);
        // The loop runs over original_, so original_ must not grow past the six entries made
        // above. The Misc names keep their numbered values, which the Misc test relies on.
        for (std::size_t i = 0; i < original_.size(); ++i) entries[i].text = original_[i];
        Open(WriteTable("t.tlk", entries));
        Press(Qt::Key_H, Qt::ControlModifier);
        dialog_ = main_->Replacer->Dialog();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // null dialog_.
        ASSERT_NE(dialog_, nullptr);
        ASSERT_TRUE(dialog_->isVisible());
        // The dialog must not be modal, because tests click rows and trigger commands in the main
        // window while it stays open.
        EXPECT_FALSE(dialog_->isModal());
    }
    // The dialog filled in as the user would leave it. Options: c case, w whole words,
    // r regular expression, m in Misc names.
    void Fill(const QString &find, const QString &replace, const std::string &options = "") {
        // Every field and option is set on each call, so nothing carries over from an earlier
        // Fill: a letter missing from options unchecks its box, and without m the search goes back
        // to the texts.
        dialog_->FindEdit->setText(find);
        dialog_->ReplaceEdit->setText(replace);
        dialog_->CaseBox->setChecked(options.find('c') != std::string::npos);
        dialog_->WholeWordsBox->setChecked(options.find('w') != std::string::npos);
        dialog_->RegexBox->setChecked(options.find('r') != std::string::npos);
        (options.find('m') != std::string::npos ? dialog_->InMiscButton : dialog_->InTextsButton)
            ->setChecked(true);
    }
    void Click(QPushButton *button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets events queued by the click run before the caller reads messages, focus or texts.
        QApplication::processEvents();
    }
    // Every byte of every text, zero bytes included.
    Texts TableTexts() {
        Texts texts;
        for (std::uint32_t i = 0; i < main_->Tlk.GetCount(); ++i)
            texts.emplace_back(main_->Tlk.TextView(i));
        return texts;
    }
    QString Message() const { return dialog_->MessageLabel->text(); }
    QString StatusMessage() const { return main_->findChild<QLabel *>("PanelMessage")->text(); }

    // The lengths are given where a text holds zero bytes, since a plain literal would end at the
    // first one: 1 + 1 + 6 + 1 + 1 = 10 bytes. "dragon" occurs five times in four entries when
    // case is ignored, and the expected counts below build on that.
    const Texts original_ = {"the dragon sleeps",
                             "Dragon's lair",
                             "dragons and dragon",
                             "no beast here",
                             std::string("a\0dragon\0z", 10),
                             ""};
    TfrmReplace *dialog_ = nullptr;
};

// Runs Replace All on the same starting table for each case. The counts follow from original_:
// ignoring case gives 1 + 1 + 2 + 1 = 5 hits in 4 entries; matching case drops "Dragon's lair",
// leaving 4 in 3; whole words drops only "dragons", leaving 4 in 4, as a zero byte also bounds a
// word.
TEST_F(ReplaceTest, ReplaceAllIsOneStepThatUndoesToTheOriginal) {
    struct Case {
        QString find, replace;
        std::string options;
        Texts result;
        QString message;
    };
    // The length is needed: built from the literal alone, the string would be empty.
    const std::string zero("\0", 1);
    // clang-format off
    const Case cases[] = {
        {"dragon", "wyrm", "",
         {"the wyrm sleeps", "wyrm's lair", "wyrms and wyrm", "no beast here",
          "a" + zero + "wyrm" + zero + "z", ""},
         "Replaced 5 in 4 entries."},
        {"dragon", "wyrm", "c",
         {"the wyrm sleeps", "Dragon's lair", "wyrms and wyrm", "no beast here",
          "a" + zero + "wyrm" + zero + "z", ""},
         "Replaced 4 in 3 entries."},
        {"dragon", "wyrm", "w",
         {"the wyrm sleeps", "wyrm's lair", "dragons and wyrm", "no beast here",
          "a" + zero + "wyrm" + zero + "z", ""},
         "Replaced 4 in 4 entries."},
        // Without a regular expression "$1" is just text.
        {"dragon", "$1", "",
         {"the $1 sleeps", "$1's lair", "$1s and $1", "no beast here",
          "a" + zero + "$1" + zero + "z", ""},
         "Replaced 5 in 4 entries."},
        {"drag(on)s?", "<$1>", "r",
         {"the <on> sleeps", "<on>'s lair", "<on> and <on>", "no beast here",
          "a" + zero + "<on>" + zero + "z", ""},
         "Replaced 5 in 4 entries."},
        {"^(\\w+) (\\w+)", "$2 $1", "r",
         {"dragon the sleeps", "Dragon's lair", "and dragons dragon", "beast no here",
          "a" + zero + "dragon" + zero + "z", ""},
         "Replaced 3 in 3 entries."},
        {"(?<w>dragon)s", "${w}-pack", "rc",
         {"the dragon sleeps", "Dragon's lair", "dragon-pack and dragon", "no beast here",
          "a" + zero + "dragon" + zero + "z", ""},
         "Replaced 1 in 1 entry."},
        // An empty hit at the start of every text, the empty one included.
        {"^", "> ", "r",
         {"> the dragon sleeps", "> Dragon's lair", "> dragons and dragon", "> no beast here",
          "> a" + zero + "dragon" + zero + "z", "> "},
         "Replaced 6 in 6 entries."},
        {"nothing like it", "x", "", original_, "Replaced 0 in 0 entries."},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.find.toStdString() + " -> " + c.replace.toStdString() + " " + c.options);
        // The index is compared, not the count: an undone step stays on the stack for redo, so the
        // count would not fall back between cases.
        const int steps = main_->UndoStack->index();
        Fill(c.find, c.replace, c.options);
        Click(dialog_->ReplaceAllButton);
        EXPECT_EQ(TableTexts(), c.result);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(StatusMessage(), c.message);
        // A case that changes nothing must push no step, and the undo check below would then have
        // nothing to take back.
        if (c.result == original_) {
            EXPECT_EQ(main_->UndoStack->index(), steps);  // nothing to undo
            continue;
        }
        ASSERT_EQ(main_->UndoStack->index(), steps + 1);
        EXPECT_TRUE(main_->Undo1->text().startsWith("Undo Replace All"))
            << main_->Undo1->text().toStdString();
        // This undo also resets the table for the next case, whose expected texts start from
        // original_.
        Trigger("Undo1");
        EXPECT_EQ(TableTexts(), original_);
        EXPECT_FALSE(main_->HasUnsavedChanges());
    }
}

TEST_F(ReplaceTest, MiscNamesAreReplacedUpTo22Bytes) {
    Fill("misc ", "m", "m");
    Click(dialog_->ReplaceAllButton);
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(main_->Tlk.MiscView(i), "m" + std::to_string(i));
    EXPECT_EQ(TableTexts(), original_);
    // Brings back "misc 1", which the next search needs; after the first replacement the name is
    // "m1".
    Trigger("Undo1");

    // "misc 1" growing to 26 bytes: left alone and named, not cut.
    Fill("misc 1", "a name much too long for 1", "m");
    Click(dialog_->ReplaceAllButton);
    EXPECT_EQ(main_->Tlk.MiscView(1), "misc 1");
    EXPECT_EQ(Message(),
              "Replaced 0 in 0 entries. 1 entry left as they were: the name would grow past 22 "
              "characters (the first is entry 1).");
}

// Each bad pattern is tried with each button that reads it. The message counts characters from 1
// and the cursor from 0, so "character 8" in "drag(on" goes with cursor 7, the end of the text.
TEST_F(ReplaceTest, InvalidPatternsShowWhereAndChangeNothing) {
    struct Bad {
        QString find, replace;
        QString message;
        bool inReplacement;
        int cursor;
    };
    const Bad cases[] = {
        {"drag(on", "x",
         "The find text is not a valid regular expression (at character 8): missing closing "
         "parenthesis",
         false, 7},
        {"*dragon", "x",
         "The find text is not a valid regular expression (at character 1): quantifier does not "
         "follow a repeatable item",
         false, 0},
        {"drag(on)", "x${1",
         "The replace text is not valid (at character 5): expected closing curly bracket in "
         "replacement string",
         true, 4},
        {"drag(on)", "$2", "The replace text is not valid (at character 3): unknown substring",
         true, 2},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.find.toStdString() + " -> " + c.replace.toStdString());
        for (QPushButton *button :
             {dialog_->ReplaceAllButton, dialog_->FindNextButton, dialog_->ReplaceButton}) {
            // The find text is valid in these cases, so Find Next would simply find a hit.
            if (c.inReplacement && button == dialog_->FindNextButton) continue;
            // Moves the focus off any earlier hit, so that Replace has to search again; from entry
            // 3, which has no "dragon", the next hit is in entry 4.
            ClickRow(3);
            Fill(c.find, c.replace, "r");
            Click(button);
            if (c.inReplacement && button == dialog_->ReplaceButton) {
                // Replace finds a hit first; the replacement is read on the next click.
                EXPECT_EQ(FocusedRow(), 4);
                Click(button);
            }
            EXPECT_EQ(Message(), c.message) << button->text().toStdString();
            QLineEdit *edit = c.inReplacement ? dialog_->ReplaceEdit : dialog_->FindEdit;
            EXPECT_EQ(edit->cursorPosition(), c.cursor);
            EXPECT_EQ(TableTexts(), original_);
            // The count is used here because not even an undone step may exist.
            EXPECT_EQ(main_->UndoStack->count(), 0);
        }
    }
}

// Matching case skips "Dragon's lair" in entry 1, so the walk is entry 2 twice, entry 4, then
// round to entry 0.
TEST_F(ReplaceTest, FindNextAndReplaceWalkTheHitsOneStepEach) {
    Fill("dragon", "wyrm", "c");
    ClickRow(1);
    Click(dialog_->FindNextButton);  // from the focused entry on
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(Message(), "Found in entry 2.");

    Click(dialog_->ReplaceButton);  // the first of the two hits in entry 2
    EXPECT_EQ(TableTexts()[2], "wyrms and dragon");
    EXPECT_EQ(main_->Undo1->text(), "Undo Replace in entry 2");
    EXPECT_EQ(FocusedRow(), 2);  // the second hit of the same entry
    EXPECT_EQ(Message(), "Replaced 1; next in entry 2.");
    // The shorter "wyrm" has moved the second hit from offset 12 to 10, so the walk must follow
    // the changed text.
    Click(dialog_->ReplaceButton);
    EXPECT_EQ(TableTexts()[2], "wyrms and wyrm");
    EXPECT_EQ(FocusedRow(), 4);
    Click(dialog_->ReplaceButton);  // around the zero bytes, which stay
    EXPECT_EQ(TableTexts()[4], std::string("a\0wyrm\0z", 8));
    EXPECT_EQ(FocusedRow(), 0);  // from the first entry on
    Click(dialog_->ReplaceButton);
    EXPECT_EQ(TableTexts()[0], "the wyrm sleeps");
    EXPECT_EQ(Message(), "Replaced 1; no more found.");
    // One step per replaced hit: two in entry 2, one in entry 4 and one in entry 0. The finds add
    // none.
    EXPECT_EQ(main_->UndoStack->count(), 4);

    Trigger("Undo1");
    Trigger("Undo1");
    Trigger("Undo1");
    Trigger("Undo1");
    EXPECT_EQ(TableTexts(), original_);
}

// Replace may change only a hit that still stands where the dialog found it; after an edit or a
// move of the focus, the first click finds and the second replaces.
TEST_F(ReplaceTest, AChangeMadeInTheWindowIsNotReplacedBlindly) {
    Fill("dragon", "wyrm");
    ClickRow(0);
    Click(dialog_->FindNextButton);
    ASSERT_EQ(FocusedRow(), 0);
    // The user edits the found entry while the dialog stays open.
    Trigger("ClearEntry1");
    // Entry 0 is now empty, so the search moves on to entry 1, whose capital D matches because
    // case is ignored here.
    Click(dialog_->ReplaceButton);  // finds again instead of replacing
    EXPECT_EQ(FocusedRow(), 1);
    EXPECT_EQ(TableTexts()[1], "Dragon's lair");
    // Another row picked by the user: Replace finds from there.
    ClickRow(3);
    Click(dialog_->ReplaceButton);
    EXPECT_EQ(FocusedRow(), 4);
    EXPECT_EQ(TableTexts()[4], original_[4]);
    Click(dialog_->ReplaceButton);
    EXPECT_EQ(TableTexts()[4], std::string("a\0wyrm\0z", 8));

    // With the table closed the dialog searches nothing.
    boxes_.QueueAnswer(gui::MsgResult::No);  // the changes are given up
    Trigger("Close1");
    // The dialog outlives the table, so its buttons must cope with there being none.
    Click(dialog_->ReplaceAllButton);
    EXPECT_EQ(Message(), "No table is open.");
    EXPECT_FALSE(main_->Replace1->isEnabled());
}

}  // namespace
