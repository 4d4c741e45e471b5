// The translator checks in the editor: the findings pane and its keys, the filter's
// findings, the entry editor's findings as typed, "use this translation for all", the
// ignore file and the settings dialog, driven through the menus.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QUndoStack>

#include "EditorFixture.h"
#include "app/commands/CheckCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/FindingsPane.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "forms/frmCheckSettings.h"
#include "forms/frmEdit.h"

namespace {

class ChecksTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        OpenWithReference("fr.tlk", Translation());
        Trigger("Findings1");
        pane_ = main_->FindingsPane1;
    }
    static std::vector<TlkEntry> Original() {
        std::vector<TlkEntry> reference = NumberedEntries(6);
        reference[1].text = "Hello <PlayerName>.";
        reference[2].text = "Open the door";
        reference[3].text = "Open the door";
        reference[4].text = "Where?";
        return reference;
    }
    static std::vector<TlkEntry> Translation() {
        std::vector<TlkEntry> table = Original();
        table[0].text = "Texte 0";
        table[1].text = "Bonjour.";  // the token is missing
        table[2].text = "Ouvre la porte";
        table[3].text = "Ouvrez la porte";  // the same original, another translation
        table[4].text = "Ou?";
        table[5].text = "Texte 5";
        return table;
    }
    void OpenWithReference(const std::string &name, const std::vector<TlkEntry> &table,
                           const std::vector<TlkEntry> &reference = Original()) {
        path_ = WriteTable(name, table);
        Open(path_);
        // The translator checks alone: no unknown words among the findings.
        main_->Spelling->WaitForLoad();
        Trigger("SpellNone");
        files_.QueueFile(QString::fromStdString(WriteTable("en.tlk", reference)));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
    }
    // The pane's rows as "index check".
    std::vector<std::string> Shown() const { return ModelRows(pane_->View->model(), 2); }
    void SelectFinding(const std::string &row) {
        const std::vector<std::string> rows = Shown();
        const auto at = std::find(rows.begin(), rows.end(), row);
        ASSERT_NE(at, rows.end()) << row;
        pane_->View->setCurrentIndex(pane_->View->model()->index(int(at - rows.begin()), 0));
    }
    // The entries the list shows, once the filter is done.
    std::vector<int> Listed() {
        for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
        EXPECT_FALSE(main_->FilterBar1->IsRunning());
        std::vector<int> shown;
        for (const Row &row : Rows()) shown.push_back(row.index.toInt());
        return shown;
    }
    QString StatusMessage() const { return main_->Status->PanelMessage->text(); }
    std::string path_;
    TFindingsPane *pane_ = nullptr;
};

TEST_F(ChecksTest, ThePaneListsTheFindingsAndFollowsAnEdit) {
    EXPECT_TRUE(main_->FindingsDock->isVisible());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
    EXPECT_EQ(pane_->Summary->text(), "2 findings (tokens: 1, inconsistent: 1)");

    // Enter on a finding goes to its entry.
    SelectFinding("1 tokens");
    pane_->View->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(FocusedRow(), 1);

    // The entry editor shows what is wrong as it is typed, before Ok.
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        EXPECT_TRUE(d->FindingsList->isVisible());
        EXPECT_EQ(d->ShownFindings(), QStringList{"tokens: missing <PlayerName>"});
        d->Memo1->selectAll();
        TypeText(d->Memo1, "Bonjour <PlayerName>.");
        EXPECT_EQ(d->ShownFindings(), QStringList{"No findings."});
        d->Button1->click();
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 inconsistent"}));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
}

// With a reference open the translator sees the original above the text, and every
// finding of what is typed below it; without one, the dialog is as it was designed.
TEST_F(ChecksTest, TheEntryEditorShowsTheReferenceAndEveryFinding) {
    QRect memoWithReference;
    int heightWithReference = 0;
    ClickRow(1);
    WhenModal<TfrmEdit> edit([&](TfrmEdit *d) {
        ASSERT_TRUE(d->ReferenceMemo->isVisible());
        EXPECT_EQ(d->ReferenceLabel->text(), "Reference");
        EXPECT_EQ(d->ReferenceMemo->toPlainText(), "Hello <PlayerName>.");
        EXPECT_TRUE(d->ReferenceMemo->isReadOnly());
        EXPECT_TRUE(d->ReferenceMemo->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(d->ReferenceMemo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        EXPECT_LT(d->ReferenceMemo->geometry().bottom(), d->Text->geometry().top());
        // Tab still goes from the name to the text, as it always has.
        d->Edit1->setFocus();
        QTest::keyClick(d->Edit1, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->Memo1);

        // Five findings at once, the long one whole.
        d->Memo1->selectAll();
        TypeText(d->Memo1, "  Bonjour bonjour, voyageur, bienvenue dans la grande ville du nord");
        const QStringList shown = d->ShownFindings();
        QStringList checks;
        for (const QString &line : shown) checks << line.section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(checks, (QStringList{"tokens", "spaces", "punctuation", "doubled", "length"}))
            << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.back().endsWith("(at most 3.5)")) << shown.back().toStdString();
        // Each finding wraps within the list rather than running off its edge.
        for (int row = 0; row < d->FindingsList->count(); ++row)
            EXPECT_LE(d->FindingsList->visualItemRect(d->FindingsList->item(row)).right(),
                      d->FindingsList->viewport()->width())
                << row;
        EXPECT_GT(d->FindingsList->geometry().top(), d->Memo1->geometry().bottom());
        EXPECT_LT(d->FindingsList->geometry().bottom(), d->Button1->geometry().top());
        memoWithReference = d->Memo1->geometry();
        heightWithReference = d->height();
        d->Button2->click();
    });
    Press(Qt::Key_Return);

    // An entry the reference does not have.
    Trigger("AddEntry1");
    WhenModal<TfrmEdit> added([](TfrmEdit *d) {
        EXPECT_TRUE(d->ReferenceMemo->isVisible());
        EXPECT_EQ(d->ReferenceMemo->toPlainText(), "");
        EXPECT_EQ(d->ReferenceMemo->placeholderText(), "(not in the reference)");
        d->Button2->click();
    });
    Press(Qt::Key_Return);

    // Without a reference (and no dictionary) neither shows, and the dialog is its own
    // size again with the text where it always was.
    Trigger("CloseReference1");
    ClickRow(1);
    WhenModal<TfrmEdit> plain([&](TfrmEdit *d) {
        EXPECT_FALSE(d->ReferenceMemo->isVisible());
        EXPECT_FALSE(d->FindingsList->isVisible());
        EXPECT_EQ(d->height(), 323);
        EXPECT_EQ(d->Memo1->geometry(), QRect(8, 72, d->width() - 17, 194));
        // The reference and the findings had been added to the dialog, not taken from
        // the text.
        EXPECT_EQ(d->Memo1->height(), memoWithReference.height());
        EXPECT_GT(heightWithReference, d->height());
        d->Button2->click();
    });
    Press(Qt::Key_Return);
}

TEST_F(ChecksTest, TheFilterShowsTheEntriesWithFindings) {
    QComboBox *box = main_->FilterBar1->FindingsBox;
    ASSERT_TRUE(box->isVisibleTo(main_->FilterBar1));
    box->setCurrentIndex(box->findText("has findings"));
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    std::vector<int> shown;
    for (const Row &row : Rows()) shown.push_back(row.index.toInt());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    box->setCurrentIndex(box->findText("Tokens (tokens)"));
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    shown.clear();
    for (const Row &row : Rows()) shown.push_back(row.index.toInt());
    EXPECT_EQ(shown, (std::vector<int>{1}));
    Trigger("CloseReference1");
    EXPECT_FALSE(box->isVisibleTo(main_->FilterBar1));
    EXPECT_EQ(main_->ListView1->ItemCount(), 6);
}

TEST_F(ChecksTest, OneTranslationForTheWholeGroupIsOneStep) {
    ClickRow(3);
    SelectFinding("2 inconsistent");
    ASSERT_TRUE(pane_->UseForAll->isEnabled());
    // The item quotes the translation it gives, which follows the list's focus.
    EXPECT_EQ(pane_->UseForAll->text(),
              "Use this translation for all 2 entries: \"Ouvrez la porte\"");
    ClickRow(2);
    EXPECT_EQ(pane_->UseForAll->text(),
              "Use this translation for all 2 entries: \"Ouvre la porte\"");
    ClickRow(3);
    pane_->UseForAll->trigger();
    EXPECT_EQ(main_->Tlk.TextView(2), "Ouvrez la porte");  // the focused entry's translation
    EXPECT_EQ(StatusMessage(),
              "Entry 3's translation \"Ouvrez la porte\" is used for all 2 entries now.");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens"}));
    EXPECT_EQ(main_->UndoStack->count(), 1);
    Trigger("Undo1");
    EXPECT_EQ(main_->Tlk.TextView(2), "Ouvre la porte");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
}

TEST_F(ChecksTest, AnIgnoredFindingStaysIgnoredUntilItsTextChanges) {
    SelectFinding("1 tokens");
    pane_->IgnoreFinding->trigger();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 inconsistent"}));
    const std::string ignoreFile = path_ + ".ignore.jsonl";
    EXPECT_NE(ReadBytes(ignoreFile).find("\"check\":\"tokens\""), std::string::npos);
    pane_->ShowIgnored->setChecked(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens (ignored)", "2 inconsistent"}));
    pane_->ShowIgnored->setChecked(false);

    // Still ignored once the table is opened again.
    Trigger("Close1");
    Open(path_);
    files_.QueueFile(QString::fromStdString(Path("en.tlk")));
    WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
    Trigger("CompareWith1");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 inconsistent"}));

    // Another text, another finding: it comes back.
    ClickRow(1);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        d->Memo1->selectAll();
        TypeText(d->Memo1, "Salut.");
        d->Button1->click();
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
}

TEST_F(ChecksTest, TheEntryEditorSetsAnEntrysFindingsAsideAndTakesThemBack) {
    ClickRow(1);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        ASSERT_EQ(d->ShownFindings(), QStringList{"tokens: missing <PlayerName>"});
        d->FindingsList->findChild<QAction *>("IgnoreEntryFindings")->trigger();
        EXPECT_EQ(d->ShownFindings(), QStringList{"No findings."});
        d->Button2->click();
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 inconsistent"}));
    ClickRow(1);
    WhenModal<TfrmEdit> back([](TfrmEdit *d) {
        d->FindingsList->findChild<QAction *>("UnignoreEntryFindings")->trigger();
        EXPECT_EQ(d->ShownFindings(), QStringList{"tokens: missing <PlayerName>"});
        d->Button2->click();
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
}

TEST_F(ChecksTest, SettingsAreAppliedAndRemembered) {
    WhenModal<TfrmCheckSettings> settings([](TfrmCheckSettings *d) {
        d->Checks[tlk::CheckId::Inconsistent]->setChecked(false);
        d->Checks[tlk::CheckId::Untranslated]->setChecked(true);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    Trigger("CheckSettings1");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens"}));
    EXPECT_FALSE(StoredCheckOptions().enabled.test(tlk::Bit(tlk::CheckId::Inconsistent)));

    // A token pattern that does not compile says so and checks nothing.
    WhenModal<TfrmCheckSettings> bad([](TfrmCheckSettings *d) {
        d->TokenEdit->setText("<(");
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    Trigger("CheckSettings1");
    EXPECT_EQ(LastBox().caption, "Error");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ChecksTest, TheQuotedTranslationIsReadInTheTablesPageAndCutShort) {
    std::vector<TlkEntry> table = Translation();
    table[2].text = "Ouvrez la porte du tr\xF4ne & entrez\ndans la salle, vite !";  // 0xF4: ô
    OpenWithReference("long.tlk", table);
    ClickRow(2);
    SelectFinding("2 inconsistent");
    EXPECT_EQ(pane_->UseForAll->text(),
              QString::fromUtf8("Use this translation for all 2 entries: "
                                "\"Ouvrez la porte du trône && entrez\u21B5dans \u2026\""));
    pane_->UseForAll->trigger();
    EXPECT_EQ(StatusMessage(), QString::fromUtf8("Entry 2's translation \"Ouvrez la porte du "
                                                 "trône & entrez\u21B5dans \u2026\" is used "
                                                 "for all 2 entries now."));
}

TEST_F(ChecksTest, AnOkStoppedByTheUnk1RuleStillBringsTheFindingsUpToDate) {
    std::vector<TlkEntry> table = Translation();
    table[1].unk1 = 5;  // outside the rule: Ok stores the rest, then meets the error
    OpenWithReference("unk1.tlk", table);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));
    QSignalSpy redrawn(main_->ListView1->Model(), &QAbstractItemModel::dataChanged);
    ClickRow(1);
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
            d->Memo1->selectAll();
            TypeText(d->Memo1, "Bonjour <PlayerName>.");
            d->Button1->click();
        });
        Press(Qt::Key_Return);
    }
    EXPECT_EQ(LastBox().text, "ETLKError raised in TTLK::SetUnk1\nReason: invalid unk1 parameter!");
    ASSERT_EQ(main_->Tlk.TextView(1), "Bonjour <PlayerName>.");
    EXPECT_TRUE(Redrawn(redrawn, 1));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2 inconsistent"}));
    EXPECT_FALSE(main_->Checks->EntryHas(1, nullptr));
    // What was stored is one step, and undoing it brings the finding back.
    ASSERT_EQ(main_->UndoStack->count(), 1);
    Trigger("Undo1");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1 tokens", "2 inconsistent"}));

    // Ok with nothing changed stores nothing new: the error, and no step.
    ClickRow(1);
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) { d->Button1->click(); });
        Press(Qt::Key_Return);
    }
    EXPECT_EQ(boxes_.shown.size(), 2u);
    EXPECT_FALSE(main_->UndoStack->canUndo());
    EXPECT_FALSE(main_->HasUnsavedChanges());
}

TEST_F(ChecksTest, TheFilterByFindingsFollowsFindingsSetAsideAndEdits) {
    QComboBox *box = main_->FilterBar1->FindingsBox;
    box->setCurrentIndex(box->findText("has findings"));
    ASSERT_EQ(Listed(), (std::vector<int>{1, 2, 3}));
    SelectFinding("1 tokens");
    pane_->IgnoreFinding->trigger();
    EXPECT_EQ(Listed(), (std::vector<int>{2, 3}));
    EXPECT_EQ(main_->FilterBar1->StateLabel->text(), "2 of 6");
    SelectFinding("2 inconsistent");
    pane_->UseForAll->trigger();
    EXPECT_EQ(Listed(), std::vector<int>{});
    EXPECT_EQ(main_->FilterBar1->StateLabel->text(), "0 of 6");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Listed(), (std::vector<int>{2, 3}));
}

TEST_F(ChecksTest, ArrowsHomeAndEndInThePaneSelectEachFindingsEntryInTheList) {
    pane_->View->setFocus();
    struct Step {
        Qt::Key key;
        int entry;  // of the finding now current, selected in the list
    };
    for (const Step &step : {Step{Qt::Key_End, 2}, Step{Qt::Key_Home, 1}, Step{Qt::Key_Down, 2},
                             Step{Qt::Key_Up, 1}}) {
        SCOPED_TRACE(step.key);
        Press(step.key);
        ASSERT_NE(pane_->Current(), nullptr);
        EXPECT_EQ(pane_->Current()->index, static_cast<std::uint32_t>(step.entry));
        EXPECT_EQ(SelectedRows(), std::vector<int>{step.entry});
        EXPECT_EQ(FocusedRow(), step.entry);
        EXPECT_EQ(QApplication::focusWidget(), pane_->View);
    }
    // An entry the filter hides stays hidden: the status bar says how to get there.
    main_->FilterBar1->FilterEdit->setText("porte");
    ASSERT_EQ(Listed(), (std::vector<int>{2, 3}));
    pane_->View->setFocus();
    Press(Qt::Key_End);
    Press(Qt::Key_Home);
    EXPECT_EQ(StatusMessage(), "The filter hides entry 1: Enter shows it.");
    EXPECT_EQ(main_->FilterBar1->FilterEdit->text(), "porte");
    Press(Qt::Key_Return);
    EXPECT_EQ(main_->FilterBar1->FilterEdit->text(), "");
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

// A large table is checked in slices between events while it is edited: what the checks
// find in the end is what checking it whole at once finds.
TEST_F(ChecksTest, ALargeTableIsCheckedBetweenEventsWhileItIsEdited) {
    std::vector<TlkEntry> original(3000), table(3000);
    for (std::size_t i = 0; i < original.size(); ++i) {
        // Groups of three entries with one original; a token every seventh entry.
        original[i].text = "Line " + std::to_string(i / 3) + (i % 7 == 0 ? " <CUSTOM1>" : "");
        table[i].text = "Ligne " + std::to_string(i / 3) + (i % 7 == 0 ? " <CUSTOM1>" : "");
    }
    table[4].text = "Autre ligne 1";  // the token kept, the group split
    main_->Checks->SetMostPerSlice(100);
    OpenWithReference("big.tlk", table, original);
    ASSERT_TRUE(main_->Checks->IsChecking()) << "checked in one go";
    EXPECT_NE(pane_->Summary->text().indexOf("Checking against the reference: "), -1)
        << pane_->Summary->text().toStdString();
    // Edits meanwhile: an entry already checked, one not yet, and one's group.
    ASSERT_TRUE(main_->Document->Edit(7, {QByteArray(), "Ligne 2 sans jeton"}));
    ASSERT_TRUE(main_->Document->Edit(2800, {QByteArray(), "Ligne 933"}));
    ASSERT_TRUE(main_->Document->Edit(2801, {QByteArray(), "Ligne 933, autrement"}));
    const auto finish = [this] {
        for (int i = 0; i < 100000 && main_->Checks->IsChecking(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(main_->Checks->IsChecking());
    };
    finish();
    const std::vector<std::string> sliced = Shown();

    // The same table, as the edits left it, checked anew with nothing changing meanwhile.
    main_->Checks->SetMostPerSlice(UINT32_MAX);
    main_->Checks->SetOptions(main_->Checks->Options());
    finish();
    EXPECT_EQ(sliced, Shown());
    const auto has = [&](const std::string &row) {
        return std::find(sliced.begin(), sliced.end(), row) != sliced.end();
    };
    EXPECT_TRUE(has("7 tokens"));
    EXPECT_TRUE(has("3 inconsistent"));
    EXPECT_TRUE(has("2799 inconsistent"));
    EXPECT_TRUE(has("2800 tokens"));  // its token lost before the slices came to it
    EXPECT_FALSE(has("14 tokens"));
}

}  // namespace
