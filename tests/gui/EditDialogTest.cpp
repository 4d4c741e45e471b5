// Editing an entry through the dialog, from the key press to the bytes on disk.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "forms/frmEdit.h"

namespace {

// Drives the entry dialog with simulated keys and clicks, then checks the outcome in the list, in
// main_->Tlk and in the bytes of a saved file. A test opens a table, clicks a row and calls Edit,
// which works on whichever row has the focus. The action given to Edit runs inside the dialog's
// own modal loop, so code after Edit sees what the closed dialog left behind. Message boxes are
// recorded in boxes_.shown, which keeps growing until a test clears it.
class EditDialogTest : public EditorTest {
protected:
    // Edit entry on the focused row, with action run on the shown dialog.
    void Edit(std::function<void(TfrmEdit *)> action) {
        // The watcher must exist before the key press, because Press returns only once the modal
        // loop has ended. Its timer stops before action runs, so the time limit no longer applies
        // then: each action has to close the dialog itself.
        WhenModal<TfrmEdit> edit(std::move(action));
        Press(Qt::Key_Return);
    }
    static void Type(QWidget *target, const QString &text) { TypeText(target, text); }
    static void SelectAllAndType(QLineEdit *box, const QString &text) {
        box->setFocus();
        // With everything selected, the first key replaces the old text in one step, so the box
        // never passes through an empty state.
        box->selectAll();
        TypeText(box, text);
    }
    void SaveAsAndExpect(const std::vector<TlkEntry> &entries) {
        // The answer has to be queued before the command asks for a file name. TearDown fails the
        // test if a queued answer is left unused.
        files_.QueueFile(QString::fromStdString(Path("out.tlk")));
        Trigger("SaveAs1");
        EXPECT_EQ(ReadBytes(Path("out.tlk")), BuildTlk(entries));
    }
};

TEST_F(EditDialogTest, OkStoresNameTextAndNumberAndTheRowShowsThem) {
    // The fields are text, Misc. name and Unk2, in that order. Row puts the name before the text,
    // so the expectations below read the other way round.
    std::vector<TlkEntry> entries = {{"first", "one", 1}, {"a\nb", "two", 2}, {"last", "", 3}};
    Open(WriteTable("t.tlk", entries));
    ClickRow(0);
    ClickRow(1, Qt::ControlModifier);  // several selected: the focused row is edited

    // Created after the clicks and before the edit, so the signals it holds come from storing the
    // entry.
    QSignalSpy redrawn(main_->ListView1->Model(), &QAbstractItemModel::dataChanged);
    Edit([](TfrmEdit *d) {
        EXPECT_EQ(d->windowTitle(), "Entry 1");
        EXPECT_EQ(d->Edit1->text(), "two");
        EXPECT_EQ(d->Memo1->toPlainText(), "a\nb");
        EXPECT_EQ(d->Label2->text(), "(Total lines: 2)");
        EXPECT_EQ(d->focusWidget(), d->Memo1);
        EXPECT_FALSE(d->GroupBox1->isVisible());
        EXPECT_EQ(d->Label1->text(), "Misc. name");
        EXPECT_EQ(d->Text->text(), "Text");
        EXPECT_EQ(d->CheckBox1->text(), "Advanced");

        // A Misc. name longer than 22 characters, a third line, and Unk2 = -5
        // typed digits first, the sign in front afterwards.
        SelectAllAndType(d->Edit1, "a name of thirty characters!!");
        // Without this the line break would go in wherever the cursor happens to stand. From the
        // end, "a\nb" becomes "a\nb\nc".
        d->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(d->Memo1, Qt::Key_Return);
        Type(d->Memo1, "c");
        EXPECT_EQ(d->Label2->text(), "(Total lines: 3)");
        QTest::mouseClick(d->CheckBox1, Qt::LeftButton);
        EXPECT_TRUE(d->GroupBox1->isVisible());
        EXPECT_EQ(d->GroupBox1->title(),
                  "Do not modify this values, if you not understand what you do!");
        EXPECT_EQ(d->Edit2->text(), "7");
        EXPECT_FALSE(d->Edit2->isEnabled());
        EXPECT_EQ(d->Edit3->text(), "2");
        SelectAllAndType(d->Edit3, "5");
        // "5" is already a valid number, so putting the sign before it goes straight to the valid
        // "-5". A sign typed first would stand alone for a moment and be refused.
        d->Edit3->setCursorPosition(0);
        Type(d->Edit3, "-");
        EXPECT_EQ(d->Edit3->text(), "-5");
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(Redrawn(redrawn, 1));
    EXPECT_EQ(RowAt(0), (Row{"0", "one", "first"}));  // selected, not focused: untouched
    // The 29 characters typed are cut to the first 22, dropping "cters!!". No message box reports
    // the cut.
    EXPECT_EQ(RowAt(1), (Row{"1", "a name of thirty chara", "a\nb\nc"}));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(main_->Tlk.GetUnk2(1), -5);

    entries[1] = {"a\nb\nc", "a name of thirty chara", -5};
    SaveAsAndExpect(entries);

    // Advanced stays shown for the next edit; Ok without a change still counts as
    // a change.
    ASSERT_FALSE(main_->Tlk.IsModified());
    ClickRow(0);
    Edit([](TfrmEdit *d) {
        EXPECT_EQ(d->windowTitle(), "Entry 0");
        EXPECT_TRUE(d->GroupBox1->isVisible());
        EXPECT_EQ(d->Edit3->text(), "1");
        // Switched off again, it stays off for the next edit.
        QTest::mouseClick(d->CheckBox1, Qt::LeftButton);
        EXPECT_FALSE(d->GroupBox1->isVisible());
        d->Button1->click();
    });
    EXPECT_TRUE(main_->Tlk.IsModified());
    Edit([](TfrmEdit *d) {
        EXPECT_FALSE(d->GroupBox1->isVisible());
        d->Button2->click();
    });
}

TEST_F(EditDialogTest, ShiftEnterBreaksALineAndAFocusedButtonTakesEnter) {
    Open(WriteTable("t.tlk", {{"a", "m"}, {"b", "n"}}));
    ClickRow(0);
    Edit([](TfrmEdit *d) {
        d->Memo1->moveCursor(QTextCursor::End);
        // Qt's text edits by default insert a line separator for Shift+Return, not a new
        // paragraph. It must still count as a line and be stored as a plain line feed.
        QTest::keyClick(d->Memo1, Qt::Key_Return, Qt::ShiftModifier);
        TypeText(d->Memo1, "z");
        EXPECT_EQ(d->Label2->text(), "(Total lines: 2)");
        d->Button1->setFocus();
        QTest::keyClick(d->Button1, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_STREQ(main_->Tlk.GetText(0), "a\nz");

    ClickRow(1);
    Edit([](TfrmEdit *d) {
        TypeText(d->Memo1, "changed");
        d->Button2->setFocus();
        // The focused button has to win over Ok: had Enter gone to Button1, "changed" would have
        // reached the table.
        QTest::keyClick(d->Button2, Qt::Key_Enter);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_STREQ(main_->Tlk.GetText(1), "b");
}

TEST_F(EditDialogTest, LineBreaksComeBackAsSingleLineFeeds) {
    struct Case {
        std::string stored;
        int lines;
        std::string after;
    };
    // A break ends a line and does not open another, so "x\n" counts 1 and "\n\n" counts 2. CR LF
    // is one break and a lone CR is another, which gives "a\r\nb\rc" three lines.
    const Case cases[] = {
        {"", 0, ""},
        {"x", 1, "x"},
        {"x\n", 1, "x\n"},
        {"a\nb", 2, "a\nb"},
        {"a\r\nb\rc", 3, "a\nb\nc"},
        {"\n\n", 2, "\n\n"},
    };
    std::vector<TlkEntry> entries;
    for (const Case &c : cases) entries.push_back({c.stored, "m"});
    Open(WriteTable("t.tlk", entries));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        ClickRow(i);
        Edit([&](TfrmEdit *d) {
            // Read before anything is typed, so the count comes from the text as stored in the
            // file.
            EXPECT_EQ(d->Label2->text(), QStringLiteral("(Total lines: %1)").arg(cases[i].lines));
            d->Button1->click();
        });
        EXPECT_EQ(main_->Tlk.GetText(i), cases[i].after);
        // Ok rewrites the breaks even when nothing was typed, so the saved file must hold the
        // converted text.
        entries[i].text = cases[i].after;
    }
    SaveAsAndExpect(entries);
}

TEST_F(EditDialogTest, EveryByteOfTheCodePageSurvivesAnEdit) {
    // All byte values but 0 (the end of a text) and CR (a line break).
    std::string text, misc;
    // The counter is an int because a one-byte type could never reach 256 and the loop would not
    // end.
    for (int b = 1; b < 256; ++b)
        if (b != '\r') text.push_back(static_cast<char>(b));
    // Bytes 0xA0 to 0xB5 fill the name to its full 22 characters, so a loss at either end would
    // show.
    for (int b = 0xA0; b < 0xA0 + 22; ++b) misc.push_back(static_cast<char>(b));
    Open(WriteTable("t.tlk", {{text, misc, 9}}));
    ClickRow(0);
    Edit([](TfrmEdit *d) { d->Button1->click(); });
    EXPECT_EQ(main_->Tlk.GetText(0), text);
    EXPECT_EQ(main_->Tlk.GetMisc(0), misc);
    SaveAsAndExpect({{text, misc, 9}});
}

TEST_F(EditDialogTest, CancelEscapeAndClosingStoreNothing) {
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    ClickRow(1);
    const std::vector<std::function<void(TfrmEdit *)>> ways = {
        [](TfrmEdit *d) { QTest::mouseClick(d->Button2, Qt::LeftButton); },
        [](TfrmEdit *d) { QTest::keyClick(d->Memo1, Qt::Key_Escape); },
        [](TfrmEdit *d) { QTest::keyClick(d->Edit1, Qt::Key_Escape, Qt::ShiftModifier); },
        [](TfrmEdit *d) { d->close(); },
    };
    // Every pass starts from the same unchanged row, since the one before must have stored
    // nothing.
    for (const auto &leave : ways) {
        Edit([&](TfrmEdit *d) {
            SelectAllAndType(d->Edit1, "changed");
            Type(d->Memo1, "more");
            leave(d);
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(RowAt(1), NumberedRow(1));
        EXPECT_FALSE(main_->Tlk.IsModified());
    }
    // Enter in the memo starts a new line instead of closing the dialog.
    Edit([](TfrmEdit *d) {
        d->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(d->Memo1, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        // The new line is still empty, so the count stays at 1 until "x" is typed on it.
        EXPECT_EQ(d->Label2->text(), "(Total lines: 1)");
        Type(d->Memo1, "x");
        EXPECT_EQ(d->Label2->text(), "(Total lines: 2)");
        d->Button2->click();
    });
}

TEST_F(EditDialogTest, AnInvalidNumberIsRefusedAndTheLastOneComesBack) {
    Open(WriteTable("t.tlk", {{"t", "m", 42}}));
    ClickRow(0);
    Edit([this](TfrmEdit *d) {
        // Clicked only when the group is hidden, as a click on a shown one would hide it.
        if (!d->GroupBox1->isVisible()) QTest::mouseClick(d->CheckBox1, Qt::LeftButton);
        // The cases share one dialog and depend on their order, each starting from the value the
        // last one left. For "-5" the box holds 12: the sign is refused, 12 comes back selected,
        // and the 5 then replaces it, giving 5 and one message.
        struct Case {
            const char *input;
            bool pasted;  // arrives whole rather than key by key
            const char *after;
            std::int32_t value;
            std::size_t boxes;
        };
        // clang-format off
        const Case cases[] = {
            {"12a", false, "12", 12, 1},                 // the 'a' is refused at once
            {"-", false, "12", 12, 1},                   // a lone sign
            {"-5", false, "5", 5, 1},                    // the sign first is refused
            {"2147483647", false, "2147483647", 2147483647, 0},
            {"2147483648", false, "214748364", 214748364, 1},  // the last digit is too many
            {"-2147483648", true, "-2147483648", INT32_MIN, 0},
            {"$1F", true, "$1F", 31, 0},
            {"12 ", true, "31", 31, 1},
        };
        // clang-format on
        for (const Case &c : cases) {
            SCOPED_TRACE(c.input);
            boxes_.shown.clear();
            if (c.pasted) {
                d->Edit3->selectAll();
                // insert() replaces the selection in a single change, so only the finished string
                // is judged. Typed key by key, "-2147483648" would already fail at its sign.
                d->Edit3->insert(QString::fromLatin1(c.input));
            } else {
                SelectAllAndType(d->Edit3, QString::fromLatin1(c.input));
            }
            EXPECT_EQ(boxes_.shown.size(), c.boxes);
            for (const gui::Message &box : boxes_.shown) {
                EXPECT_EQ(box.text, "Invalid number!");
                EXPECT_EQ(box.caption, "Error");
                EXPECT_EQ(box.icon, gui::MsgIcon::Error);
            }
            // A refused input brings back the last value in decimal, not the earlier text: after
            // "$1F" (16 + 15) the refused "12 " leaves "31".
            EXPECT_EQ(d->Edit3->text(), c.after);
            // The value follows each accepted change at once, without waiting for Ok.
            EXPECT_EQ(d->Unk2Value, c.value);
        }
        // Deleting every digit: the box, then the last value back and selected.
        boxes_.shown.clear();
        SelectAllAndType(d->Edit3, "77");
        d->Edit3->selectAll();
        QTest::keyClick(d->Edit3, Qt::Key_Backspace);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(d->Edit3->text(), "77");
        EXPECT_EQ(d->Edit3->selectedText(), "77");
        EXPECT_TRUE(d->isVisible());
        d->Button1->click();
    });
    EXPECT_EQ(main_->Tlk.GetUnk2(0), 77);
}

TEST_F(EditDialogTest, ACharacterOutsideTheCodePageIsNamedAndNothingIsStored) {
    Open(WriteTable("t.tlk", NumberedEntries(1)));
    ClickRow(0);
    Edit([this](TfrmEdit *d) {
        d->Memo1->moveCursor(QTextCursor::End);
        Type(d->Memo1, QString::fromUtf8(" \u0100"));
        d->Button1->click();
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].caption, "Error");
        EXPECT_TRUE(boxes_.shown[0].text.contains(QString::fromUtf8("\"\u0100\" (U+0100)")))
            << boxes_.shown[0].text.toStdString();
        EXPECT_TRUE(d->isVisible());

        // Put right, Ok goes through.
        QTest::keyClick(d->Memo1, Qt::Key_Backspace);
        Type(d->Memo1, QString::fromUtf8("\u00e9"));
        d->Button1->click();
        EXPECT_FALSE(d->isVisible());
    });
    // Backspace removed just the refused character, so the space typed before it remains. The é is
    // stored as the single byte 0xE9.
    EXPECT_EQ(main_->Tlk.GetText(0), std::string("text 0 \xe9"));
}

TEST_F(EditDialogTest, AnUnk1OutsideTheRuleStoresTheRestThenShowsTheError) {
    std::vector<TlkEntry> entries = {{"text", "misc", 4, 3}};  // Unk1 3: not 0, 6 or 7
    Open(WriteTable("t.tlk", entries));
    ClickRow(0);
    Edit([](TfrmEdit *d) {
        d->Memo1->selectAll();
        QTest::keyClicks(d->Memo1, "new");
        d->Button1->click();
    });
    // Nothing clears the list after Open, so a single box also means that loading an Unk1 of 3
    // raised no message.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text,
              "ETLKError raised in TTLK::SetUnk1\nReason: invalid unk1 parameter!");
    EXPECT_EQ(boxes_.shown[0].caption, "Error");
    // The new text is in the row although the error was raised, so what was stored before SetUnk1
    // failed is not rolled back.
    EXPECT_EQ(RowAt(0), (Row{"0", "misc", "new"}));
}

}  // namespace
