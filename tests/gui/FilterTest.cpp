// The live filter and the reference table: which entries the list shows for each
// option, under their real indices, where the list stands after a new result, and the
// entry commands acting on those entries as the list follows what they change.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"

namespace {

using Entries = std::vector<int>;

class FilterTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::vector<TlkEntry> entries = NumberedEntries(20);
        entries[3].text = "the Dragon";
        entries[7].text.clear();
        entries[12].text = "dragons";
        entries[15].misc = "dragonkin";
        entries[18].text.clear();
        Open(WriteTable("t.tlk", entries));
        bar_ = main_->FilterBar1;
    }
    // Typed into the filter box after Ctrl+F, options set first; returns once the
    // list shows the result.
    void Filter(const QString &text, const std::string &options = "") {
        bar_->CaseBox->setChecked(options.find('c') != std::string::npos);
        bar_->RegexBox->setChecked(options.find('r') != std::string::npos);
        bar_->EmptyBox->setChecked(options.find('e') != std::string::npos);
        Press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), bar_->FilterEdit);
        EXPECT_EQ(bar_->FilterEdit->selectedText(), bar_->FilterEdit->text());
        if (text.isEmpty())
            bar_->FilterEdit->clear();
        else
            TypeText(bar_->FilterEdit, text);
        WaitForFilter();
    }
    void WaitForFilter() {
        for (int i = 0; i < 1000 && bar_->IsRunning(); ++i) QTest::qWait(1);
        EXPECT_FALSE(bar_->IsRunning());
    }
    // The entries the list shows, by the Index column.
    Entries Shown() const {
        Entries shown;
        for (const Row &row : Rows()) shown.push_back(row.index.toInt());
        return shown;
    }
    bool InView(int row) const {
        const TListView *list = main_->ListView1;
        return list->visualRect(list->Model()->index(row, 0)).intersects(list->viewport()->rect());
    }
    void GoTo(int entry) {
        WhenModal<TfrmGoTo> go([entry](TfrmGoTo *d) {
            TypeText(d->Edit1, QString::number(entry));
            QTest::keyClick(d->Edit1, Qt::Key_Return);
        });
        Press(Qt::Key_F5);
    }
    QString StatusMessage() const { return main_->Status->PanelMessage->text(); }
    TFilterBar *bar_ = nullptr;
};

TEST_F(FilterTest, EachOptionShowsItsEntriesUnderTheirIndices) {
    struct Case {
        QString text;
        std::string options;
        Entries shown;
    };
    // clang-format off
    const Case cases[] = {
        {"dragon", "", {3, 12, 15}},          // in a text or in a Misc name
        {"dragon", "c", {12, 15}},
        {"^d|n$", "r", {3, 12, 15}},
        {"^d|N$", "rc", {12, 15}},
        {"misc 1", "", {1, 10, 11, 12, 13, 14, 16, 17, 18, 19}},  // narrowed key by key
        {"", "e", {7, 18}},
        {"misc 1", "e", {18}},
        {"no such thing", "", {}},
        {"", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.options);
        Filter(c.text, c.options);
        EXPECT_EQ(Shown(), c.shown);
        if (!c.shown.empty()) {
            EXPECT_EQ(RowAt(0).text, main_->Tlk.GetText(c.shown[0]));
        }
        if (!c.text.isEmpty() || !c.options.empty()) {
            EXPECT_EQ(bar_->StateLabel->text(), QStringLiteral("%1 of 20").arg(c.shown.size()));
        }
    }
    // A regular expression still being typed: said so, and the list stays as it was.
    Filter("dragon");
    Filter("(", "r");
    EXPECT_EQ(Shown(), (Entries{3, 12, 15}));
    EXPECT_EQ(bar_->StateLabel->text(),
              "Not a valid regular expression (at character 2): missing closing parenthesis");
    // Escape clears the filter.
    Press(Qt::Key_Escape);
    EXPECT_EQ(bar_->FilterEdit->text(), "");
    EXPECT_EQ(Shown().size(), 20u);
}

TEST_F(FilterTest, CommandsActOnTheEntriesOfTheFilteredRows) {
    Filter("dragon");
    ASSERT_EQ(Shown(), (Entries{3, 12, 15}));

    // Edit shows the row's own entry.
    ClickRow(1);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        EXPECT_EQ(d->Memo1->toPlainText(), "dragons");
        d->Button2->click();
    });
    Press(Qt::Key_Return);

    ClickRow(1);
    Press(Qt::Key_Backspace);  // Clear entry 12, which no longer matches
    EXPECT_EQ(main_->Tlk.TextView(12), "");
    WaitForFilter();
    EXPECT_EQ(Shown(), (Entries{3, 15}));
    EXPECT_EQ(bar_->StateLabel->text(), "2 of 20");
    EXPECT_EQ(SelectedRows(), (Entries{1}));  // the next match takes its place

    Press(Qt::Key_Insert);  // a new entry 15 in the row, shown; the old one moves to 16
    EXPECT_EQ(Shown(), (Entries{3, 15, 16}));
    EXPECT_EQ(FocusedRow(), 1);
    EXPECT_EQ(main_->Tlk.GetCount(), 21u);
    EXPECT_EQ(bar_->StateLabel->text(), "3 of 21");

    ClickRow(0);
    ClickRow(2, Qt::ControlModifier);
    Press(Qt::Key_Delete);  // entries 3 and 16, apart in the table
    EXPECT_EQ(main_->Tlk.GetCount(), 19u);
    EXPECT_STREQ(main_->Tlk.GetMisc(3), "misc 4");
    EXPECT_EQ(Shown(), (Entries{14}));
    EXPECT_EQ(SelectedRows(), (Entries{0}));
    EXPECT_EQ(Panel(1), "Total entries: 19");
    EXPECT_EQ(bar_->StateLabel->text(), "1 of 19");

    Trigger("Undo1");  // both come back, shown; the first of them selected
    EXPECT_EQ(main_->Tlk.GetCount(), 21u);
    EXPECT_EQ(Shown(), (Entries{3, 15, 16}));
    EXPECT_EQ(SelectedRows(), (Entries{0}));
    EXPECT_STREQ(main_->Tlk.GetMisc(16), "dragonkin");
}

TEST_F(FilterTest, AnEditedEntryThatNoLongerMatchesLeavesTheListAtOnce) {
    Filter("dragon");
    ClickRow(1);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        d->Memo1->selectAll();
        TypeText(d->Memo1, "wyrms");
        d->Button1->click();
    });
    Press(Qt::Key_Return);
    WaitForFilter();
    EXPECT_EQ(Shown(), (Entries{3, 15}));
    EXPECT_EQ(bar_->StateLabel->text(), "2 of 20");
    EXPECT_EQ(FocusedRow(), 1);
    // Undone, it matches again.
    Press(Qt::Key_Z, Qt::ControlModifier);
    WaitForFilter();
    EXPECT_EQ(Shown(), (Entries{3, 12, 15}));
}

TEST_F(FilterTest, ANewResultShowsTheFocusedEntryWhereItMatchesOtherwiseTheFirstMatch) {
    std::vector<TlkEntry> entries = NumberedEntries(400);
    for (int i : {2, 6, 23, 28}) entries[i].text = "fir " + std::to_string(i);
    for (int i = 40; i < 400; i += 2) entries[i].text = "fir " + std::to_string(i);
    Open(WriteTable("firs.tlk", entries));
    GoTo(30);
    ASSERT_EQ(TopRow(), 30);
    Filter("fir");  // entry 30 does not match
    EXPECT_EQ(TopRow(), 0);
    EXPECT_EQ(RowAt(0).index, "2");

    Press(Qt::Key_Escape);
    GoTo(300);
    Filter("fir");  // entry 300 does
    ASSERT_EQ(FocusedRow(), 4 + (300 - 40) / 2);
    EXPECT_EQ(RowAt(FocusedRow()).index, "300");
    EXPECT_EQ(SelectedRows(), (Entries{FocusedRow()}));
    EXPECT_TRUE(InView(FocusedRow()));

    // Every entry again: the one in focus stays in focus, and alone selected.
    ClickRow(5);  // entry 42
    bar_->FilterEdit->setFocus();
    Press(Qt::Key_Escape);
    ASSERT_EQ(Shown().size(), 400u);
    EXPECT_EQ(FocusedRow(), 42);
    EXPECT_EQ(SelectedRows(), (Entries{42}));
    EXPECT_TRUE(InView(42));
}

TEST_F(FilterTest, GoToAndFindOutsideTheFilterClearItFirst) {
    Filter("dragon");
    WhenModal<TfrmGoTo> go([](TfrmGoTo *d) {
        TypeText(d->Edit1, "12");
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    Press(Qt::Key_F5);  // shown by the filter: it stays
    EXPECT_EQ(Shown(), (Entries{3, 12, 15}));
    EXPECT_EQ(SelectedRows(), (Entries{1}));
    EXPECT_EQ(StatusMessage(), "");

    WhenModal<TfrmGoTo> outside([](TfrmGoTo *d) {
        TypeText(d->Edit1, "5");
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    Press(Qt::Key_F5);
    EXPECT_EQ(bar_->FilterEdit->text(), "");
    EXPECT_EQ(Shown().size(), 20u);
    EXPECT_EQ(SelectedRows(), (Entries{5}));
    EXPECT_EQ(StatusMessage(), "The filter hid entry 5: it was cleared to show it.");

    Filter("dragon");
    WhenModal<TfrmFind> find([](TfrmFind *d) {
        TypeText(d->Edit1, "text 9");
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    Press(Qt::Key_F7);
    EXPECT_EQ(bar_->FilterEdit->text(), "");
    EXPECT_EQ(SelectedRows(), (Entries{9}));
}

TEST_F(FilterTest, TheReferenceColumnAndItsThreeStates) {
    // The reference: 16 entries, some the same as ours, in a page of its own.
    std::vector<TlkEntry> reference = NumberedEntries(16);
    reference[3].text = "the Dragon (original)";
    reference[5].text = "\xC0\xE1";  // Cyrillic in windows-1251
    reference[12].text = "dragons";
    const std::string path = WriteTable("reference.tlk", reference);
    files_.QueueFile(QString::fromStdString(path));
    WhenModal<QInputDialog> page([](QInputDialog *d) {
        d->setTextValue(QStringLiteral("windows-1251"));
        d->accept();
    });
    Trigger("CompareWith1");
    QHeaderView *header = main_->ListView1->horizontalHeader();
    ASSERT_EQ(main_->ListView1->Model()->columnCount(), 4);
    EXPECT_EQ(main_->ListView1->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole),
              "Reference");
    EXPECT_FALSE(header->isSectionHidden(3));
    auto cell = [&](int row) { return main_->ListView1->Model()->index(row, 3).data().toString(); };
    EXPECT_EQ(cell(3), "the Dragon (original)");
    EXPECT_EQ(cell(5), QString::fromUtf8("Аб"));
    EXPECT_EQ(cell(17), "");  // beyond the reference's end
    EXPECT_TRUE(main_->CloseReference1->isEnabled());

    QComboBox *state = bar_->ReferenceBox;
    ASSERT_TRUE(state->isVisibleTo(bar_));
    struct Case {
        const char *state;
        std::string options;
        Entries shown;
    };
    // clang-format off
    const Case cases[] = {
        {"same as reference", "", {0, 1, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"same as reference", "e", {}},
        {"differs from reference", "", {3, 5, 7}},
        {"differs from reference", "e", {7}},
        {"missing in reference", "", {16, 17, 18, 19}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.options);
        state->setCurrentText(QString::fromLatin1(c.state));
        Filter("", c.options);
        EXPECT_EQ(Shown(), c.shown);
    }
    // Entry 5 given the reference's bytes: other letters while the table is read in
    // windows-1252, the same once it is read in windows-1251 too.
    main_->Tlk.SetText(5, "\xC0\xE1", 2);
    state->setCurrentText(QStringLiteral("same as reference"));
    Filter("");
    EXPECT_EQ(Shown(), (Entries{0, 1, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
    Trigger("windows-1251");
    WaitForFilter();
    EXPECT_EQ(Shown(), (Entries{0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));

    state->setCurrentText(QStringLiteral("differs from reference"));
    Filter("drag");
    EXPECT_EQ(Shown(), (Entries{3}));

    Trigger("CloseReference1");
    EXPECT_EQ(main_->ListView1->Model()->columnCount(), 3);
    EXPECT_FALSE(state->isVisibleTo(bar_));
    WaitForFilter();
    EXPECT_EQ(Shown(), (Entries{3, 12, 15}));  // the text alone filters now
    EXPECT_FALSE(main_->CloseReference1->isEnabled());
}

TEST(EntryListModel, ARowMapFollowsInsertedAndRemovedEntries) {
    TEntryListModel model;
    model.SetCellSource([](int entry, int column) {
        return QVariant(QStringLiteral("%1/%2").arg(entry).arg(column));
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetCount(10);
    model.SetRowMap({2, 5, 6, 9}, 10);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(1, 2).data().toString(), "5/2");
    EXPECT_EQ(model.RowOf(6), 2);
    EXPECT_EQ(model.RowOf(7), -1);
    EXPECT_EQ(model.RowAtOrAfter(7), 3);
    EXPECT_EQ(model.RowAtOrAfter(10), 4);

    model.EntriesInserted(5, 2);  // 5 and 6 new, shown; the old 5 is 7 now
    EXPECT_EQ(model.RowMap(), (std::vector<std::uint32_t>{2, 5, 6, 7, 8, 11}));
    model.EntriesRemoved(2, 4);  // entries 2..5
    EXPECT_EQ(model.RowMap(), (std::vector<std::uint32_t>{2, 3, 4, 7}));
    EXPECT_EQ(model.TableCount(), 8u);
    EXPECT_EQ(model.rowCount(), 4);

    model.SetReferenceColumn(true);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.index(0, 3).data().toString(), "2/3");
    model.SetReferenceColumn(false);
    EXPECT_EQ(model.columnCount(), 3);

    model.SetCount(8);  // every entry again
    EXPECT_FALSE(model.IsFiltered());
    EXPECT_EQ(model.index(7, 0).data().toString(), "7/0");
}

}  // namespace
