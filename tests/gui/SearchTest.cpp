// Find, Find Next and Go to: what gets selected, and the boxes shown when nothing can be.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"

namespace {

class SearchTest : public EditorTest {
protected:
    // 60 entries; some say "dragon" in different ways, entry 5 has no text.
    void OpenDragons() {
        std::vector<TlkEntry> entries = NumberedEntries(60);
        entries[5].text.clear();
        entries[10].text = "Dragon's lair";
        entries[25].text = "the dragon";
        entries[40].text = "dragons";
        entries[57].text = "DRAGON";
        entries[58].text = "dragon";
        Open(WriteTable("dragons.tlk", entries));
    }
    // Find through its dialog: the text typed over the old one, the two options set,
    // closed with Enter.
    void Find(const QString &text, bool caseSensitive = false, bool wholeWords = false) {
        WhenModal<TfrmFind> find([&](TfrmFind *d) {
            EXPECT_EQ(d->focusWidget(), d->Edit1);
            EXPECT_EQ(d->Edit1->selectedText(), d->Edit1->text());  // all selected
            TypeText(d->Edit1, text);
            if (text.isEmpty()) d->Edit1->clear();
            d->CheckBox1->setChecked(caseSensitive);
            d->CheckBox2->setChecked(wholeWords);
            QTest::keyClick(d->Edit1, Qt::Key_Return);
            EXPECT_FALSE(d->isVisible());
        });
        Press(Qt::Key_F7);
    }
    void GoTo(const QString &typed) {
        WhenModal<TfrmGoTo> go([&](TfrmGoTo *d) {
            TypeText(d->Edit1, typed);
            if (typed.isEmpty()) d->Edit1->clear();
            QTest::keyClick(d->Edit1, Qt::Key_Return);
        });
        Press(Qt::Key_F5);
    }
    // The entry is selected alone, focused, and (where the list can scroll that far)
    // the top row.
    void ExpectSelected(int row) {
        QApplication::processEvents();  // the main window is active again
        EXPECT_EQ(SelectedRows(), (std::vector<int>{row}));
        EXPECT_EQ(FocusedRow(), row);
        EXPECT_TRUE(main_->ListView1->hasFocus());
        const int last = main_->ListView1->ItemCount() - 1;
        const int bottom = main_->ListView1->rowAt(main_->ListView1->viewport()->height() - 1);
        const bool scrolledToTheEnd = bottom < 0 || bottom >= last;
        if (!scrolledToTheEnd) {
            EXPECT_EQ(TopRow(), row);
        }
    }
    void ExpectNotFound(const QString &text) {
        ASSERT_FALSE(boxes_.shown.empty());
        const gui::Message box = boxes_.shown.back();
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, "String not found!");
        EXPECT_EQ(box.icon, gui::MsgIcon::Information);
        EXPECT_EQ(box.buttons, gui::MsgButtons::Ok);
        boxes_.shown.clear();
    }
};

TEST_F(SearchTest, FindAndFindNextWalkTheHitsDownToTheEnd) {
    OpenDragons();
    ASSERT_LT(TopRow() + 25, 60) << "the list should not show every row at once";

    // Before any Find: the next entry with an empty text.
    Press(Qt::Key_F3);
    ExpectSelected(5);

    Find("DRAGON");
    ExpectSelected(10);
    EXPECT_TRUE(boxes_.shown.empty());
    for (int hit : {25, 40, 57, 58}) {
        Press(Qt::Key_F3);
        ExpectSelected(hit);
    }
    Press(Qt::Key_F3);  // nothing below the last hit; the search does not wrap
    ExpectNotFound("DRAGON");
    ExpectSelected(58);

    // Case-sensitive, whole words only.
    Find("dragon", true, true);
    ExpectSelected(25);
    Press(Qt::Key_F3);
    ExpectSelected(58);

    // Each option alone.
    Find("dragon", true, false);
    for (int hit : {25, 40, 58}) {
        if (hit != 25) Press(Qt::Key_F3);
        ExpectSelected(hit);
    }
    Find("dragon", false, true);
    for (int hit : {10, 25, 57, 58}) {
        if (hit != 10) Press(Qt::Key_F3);
        ExpectSelected(hit);
    }

    // Find always starts at the first entry.
    Find("dragon");
    ExpectSelected(10);

    Find("no such words");
    ExpectNotFound("no such words");
    ExpectSelected(10);
    Find(QString::fromUtf8("\u0100"));  // no entry can hold it
    ExpectNotFound(QString::fromUtf8("\u0100"));
}

TEST_F(SearchTest, FindNextAfterTheUserMovedStartsBelowTheTopRowEvenWhenItIsAHit) {
    OpenDragons();
    Find("dragon");
    Press(Qt::Key_F3);
    ExpectSelected(25);
    ClickRow(27);  // the top row is still the hit at 25
    ASSERT_EQ(TopRow(), 25);
    Press(Qt::Key_F3);
    ExpectSelected(40);
}

TEST_F(SearchTest, FindNextGoesOnAfterTheLastHitWhereTheListCannotScroll) {
    Open(WriteTable("short.tlk", {{"a"}, {"hit one"}, {"hit two"}, {"b"}}));
    Find("hit");
    ExpectSelected(1);
    EXPECT_EQ(TopRow(), 0);  // the whole list fits: nothing to scroll
    Press(Qt::Key_F3);
    ExpectSelected(2);
    Press(Qt::Key_F3);
    ExpectNotFound("hit");

    // Once the user moves away from the hit, Find Next starts below the top row again.
    ClickRow(3);
    Press(Qt::Key_F3);
    ExpectSelected(1);
}

TEST_F(SearchTest, CancellingFindSearchesNothingButKeepsTheTyping) {
    OpenDragons();
    Find("dragon");
    ExpectSelected(10);
    {
        WhenModal<TfrmFind> find([](TfrmFind *d) {
            EXPECT_EQ(d->windowTitle(), "Find what:");
            EXPECT_EQ(d->Edit1->text(), "dragon");
            EXPECT_EQ(d->CheckBox1->text(), "Case sensetive");
            EXPECT_EQ(d->CheckBox2->text(), "Whole words only");
            QTest::keyClicks(d->Edit1, "text 3");
            QTest::keyClick(d->CheckBox1, Qt::Key_Escape);
        });
        Press(Qt::Key_F7);
    }
    ExpectSelected(10);
    EXPECT_TRUE(boxes_.shown.empty());
    // Find Next uses what was typed and cancelled.
    Press(Qt::Key_F3);
    ExpectSelected(30);
}

TEST_F(SearchTest, GoToSelectsTheNumberedEntryOrTheLast) {
    OpenDragons();
    struct Case {
        const char *typed;
        int row;
    };
    // clang-format off
    const Case cases[] = {
        {"12", 12}, {" 12", 12}, {"0", 0}, {"$1F", 31}, {"0x1f", 31}, {"+7", 7},
        {"60", 59}, {"1000", 59}, {"-1", 59}, {"$80000000", 59},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        GoTo(QString::fromLatin1(c.typed));
        ExpectSelected(c.row);
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SearchTest, GoToRefusesWhatIsNoNumberAndStaysOpen) {
    OpenDragons();
    GoTo("3");
    ExpectSelected(3);
    WhenModal<TfrmGoTo> go([this](TfrmGoTo *d) {
        EXPECT_EQ(d->windowTitle(), "Enter Entry number");
        // 160 wide at the least, wider where the title needs it.
        EXPECT_GE(d->width(), 160);
        EXPECT_EQ(d->height(), 73);
        EXPECT_EQ(d->Edit1->selectedText(), "3");  // the last number, selected
        for (const char *typed : {"", "12a", "1.5", "12 ", "2147483648"}) {
            SCOPED_TRACE(typed);
            d->Edit1->selectAll();
            d->Edit1->insert(QString::fromLatin1(typed));
            if (std::string(typed) == "12a")
                QTest::mouseClick(d->Button1, Qt::LeftButton);  // Ok and Enter alike
            else
                QTest::keyClick(d->Edit1, Qt::Key_Return);
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].text, "Invalid number!");
            EXPECT_EQ(boxes_.shown[0].caption, "Error");
            EXPECT_EQ(boxes_.shown[0].icon, gui::MsgIcon::Error);
            boxes_.shown.clear();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->Edit1->selectedText(), d->Edit1->text());
            EXPECT_EQ(d->EntryNumber, 3);
        }
        QTest::keyClick(d->Edit1, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    Press(Qt::Key_F5);
    ExpectSelected(3);
}

TEST_F(SearchTest, OnAnEmptyTableNothingIsSelected) {
    Open(WriteTable("empty.tlk", {}));
    GoTo("0");
    Press(Qt::Key_F3);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_TRUE(boxes_.shown.empty());
    Find("x");
    ExpectNotFound("x");
}

}  // namespace
