// Clear, Add, Insert and Delete on the list, and the table they leave on disk.
#include "EditorFixture.h"

namespace {

class EntryCommandsTest : public EditorTest {
protected:
    // The rows of the numbered table, with the given entries taken out.
    static std::vector<Row> Without(int count, std::vector<int> gone) {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i) {
            if (std::find(gone.begin(), gone.end(), i) != gone.end()) continue;
            Row row = NumberedRow(i);
            row.index = QString::number(rows.size());
            rows.push_back(row);
        }
        return rows;
    }
    void SaveAsAndExpect(const std::vector<TlkEntry> &entries) {
        files_.QueueFile(QString::fromStdString(Path("out.tlk")));
        Trigger("SaveAs1");
        EXPECT_EQ(ReadBytes(Path("out.tlk")), BuildTlk(entries));
    }
};

TEST_F(EntryCommandsTest, ClearInsertAndAddKeepListAndTableInStep) {
    Open(WriteTable("t.tlk", NumberedEntries(20)));
    ClickRow(1);
    ClickRow(3, Qt::ControlModifier);  // row 3 focused, rows 1 and 3 selected

    QSignalSpy redrawn(main_->ListView1->Model(), &QAbstractItemModel::dataChanged);
    Press(Qt::Key_Backspace);  // the focused row only, not the lowest selected one
    EXPECT_TRUE(Redrawn(redrawn, 3));
    EXPECT_EQ(RowAt(3), (Row{"3", "", ""}));
    EXPECT_EQ(RowAt(1), NumberedRow(1));
    EXPECT_EQ(RowAt(5), NumberedRow(5));
    EXPECT_EQ(Panel(1), "Total entries: 20");  // Clear leaves panel 1 alone
    EXPECT_EQ(main_->ListView1->ItemCount(), 20);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));

    Press(Qt::Key_Insert);  // at the focused row; the selection stays by position
    EXPECT_EQ(Panel(1), "Total entries: 21");
    EXPECT_EQ(main_->ListView1->ItemCount(), 21);
    EXPECT_EQ(RowAt(1), NumberedRow(1));
    EXPECT_EQ(RowAt(3), (Row{"3", "", ""}));
    EXPECT_EQ(RowAt(4), (Row{"4", "", ""}));  // the cleared entry moved down
    EXPECT_EQ(RowAt(6), (Row{"6", "misc 5", "text 5"}));
    EXPECT_EQ(FocusedRow(), 3);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));

    Press(Qt::Key_Return, Qt::ControlModifier);  // Add: a new last row, alone selected
    EXPECT_EQ(Panel(1), "Total entries: 22");
    EXPECT_EQ(RowAt(21), (Row{"21", "", ""}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{21}));
    EXPECT_EQ(FocusedRow(), 21);
    EXPECT_TRUE(main_->ListView1->viewport()->rect().intersects(
        main_->ListView1->visualRect(main_->ListView1->Model()->index(21, 0))));

    std::vector<TlkEntry> expected = NumberedEntries(20);
    expected[3] = TlkEntry{};
    expected.insert(expected.begin() + 3, TlkEntry{});
    expected.push_back(TlkEntry{});
    SaveAsAndExpect(expected);
}

TEST_F(EntryCommandsTest, DeleteRemovesExactlyTheSelectedRows) {
    Open(WriteTable("t.tlk", NumberedEntries(20)));

    // One block, 5 to 9: row 5 (formerly entry 10) is selected and focused.
    ClickRow(5);
    ClickRow(9, Qt::ShiftModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Panel(1), "Total entries: 15");
    EXPECT_EQ(Rows(), Without(20, {5, 6, 7, 8, 9}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{5}));
    EXPECT_EQ(FocusedRow(), 5);

    // Separate rows 1, 3 and 4 (entries 1, 3, 4): only they go, not a block of
    // three from row 1.
    ClickRow(1);
    ClickRow(3, Qt::ControlModifier);
    ClickRow(4, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Rows(), Without(20, {1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(FocusedRow(), 1);

    // One row.
    ClickRow(0);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Rows(), Without(20, {0, 1, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));

    // Up to the end: the new last row is selected.
    ClickRow(9);
    ClickRow(10, Qt::ShiftModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Rows(), Without(20, {0, 1, 3, 4, 5, 6, 7, 8, 9, 18, 19}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{8}));
    EXPECT_EQ(FocusedRow(), 8);
    EXPECT_EQ(Panel(1), "Total entries: 9");

    std::vector<TlkEntry> expected;
    for (int i : {2, 10, 11, 12, 13, 14, 15, 16, 17}) expected.push_back(NumberedEntries(20)[i]);
    SaveAsAndExpect(expected);

    // Everything: an empty list, nothing selected, the commands still there.
    ClickRow(0);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_TRUE(TableCommandsEnabled(true));
    SaveAsAndExpect({});
}

TEST_F(EntryCommandsTest, OnAnEmptyTableOnlyAddDoesSomething) {
    Open(WriteTable("empty.tlk", {}));
    EXPECT_TRUE(TableCommandsEnabled(true));
    main_->ListView1->setFocus();
    for (int key : {Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Return}) {
        Press(key);
        EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    }
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_FALSE(main_->Tlk.IsModified());
    EXPECT_TRUE(boxes_.shown.empty());

    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"0", "", ""}}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(Panel(1), "Total entries: 1");
    SaveAsAndExpect({TlkEntry{}});
}

}  // namespace
