// The translation pane: typed in place under the original, stored as one step when the
// translator moves on, its keys kept from the window's commands, and the next entry that
// needs work one key away.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QInputDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUndoStack>

#include "EditorFixture.h"
#include "app/commands/CheckCommands.h"
#include "app/commands/MemoryCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/commands/WorkCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/TranslationPane.h"
#include "forms/frmEdit.h"
#include "support/TlkBytes.h"
#include "translation/TranslationChecks.h"

namespace {

class TranslationPaneTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        path_ = WriteTable("de.tlk", Translation());
        Open(path_);
        main_->Spelling->WaitForLoad();
        Trigger("SpellNone");
        files_.QueueFile(QString::fromStdString(WriteTable("en.tlk", Original())));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
        pane_ = main_->Translation;
        text_ = pane_->TextBox;
    }
    static std::vector<TlkEntry> Original() {
        return {{"Take the sword."},   {"Hello <PlayerName>."}, {"Good night."},
                {"The gate is open."}, {"Farewell."},           {"Run!"}};
    }
    // Entry 0 translated, 1 without its token, 2 the same as the original, 3 and 5 empty,
    // 4 translated; entry 5 carries an Unk1 no setter accepts.
    static std::vector<TlkEntry> Translation() {
        std::vector<TlkEntry> table = {{"Nimm das Schwert."}, {"Hallo."},    {"Good night."}, {""},
                                       {"Lebewohl."},         {"", "", 0, 5}};
        return table;
    }
    // Row focused, then the pane's text given the keyboard.
    void Focus(int row) {
        ClickRow(row);
        QApplication::processEvents();
        text_->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), text_);
    }
    void Type(const QString &text) { QTest::keyClicks(text_, text); }
    std::string Stored(std::uint32_t entry) const {
        const char *text = main_->Tlk.GetText(entry);
        return text != nullptr ? text : "";
    }
    int Steps() const { return main_->UndoStack->count(); }

    std::string path_;
    TTranslationPane *pane_ = nullptr;
    QPlainTextEdit *text_ = nullptr;
};

TEST_F(TranslationPaneTest, ShowsWithAReferenceTheOriginalAboveTheTextAndItsFindings) {
    ASSERT_TRUE(main_->TranslationDock->isVisible());
    EXPECT_TRUE(main_->TranslationPane1->isChecked());
    ClickRow(1);
    QApplication::processEvents();
    EXPECT_EQ(pane_->Entry(), 1);
    EXPECT_EQ(pane_->ReferenceBox->toPlainText(), "Hello <PlayerName>.");
    EXPECT_TRUE(pane_->ReferenceBox->isReadOnly());
    EXPECT_EQ(text_->toPlainText(), "Hallo.");
    // The missing token is a finding, and goes as it is typed in.
    auto findings = [this] {
        QStringList rows;
        for (int i = 0; i < pane_->FindingsList->count(); ++i)
            rows << pane_->FindingsList->item(i)->text();
        return rows.join('\n');
    };
    EXPECT_NE(findings().indexOf("<PlayerName>"), -1) << findings().toStdString();
    EXPECT_EQ(pane_->OriginalTokens(), QStringList{"<PlayerName>"});
    Focus(1);
    text_->moveCursor(QTextCursor::End);
    Press(Qt::Key_Backspace);
    pane_->InsertToken("<PlayerName>");
    Type(".");
    EXPECT_EQ(text_->toPlainText(), "Hallo<PlayerName>.");
    EXPECT_EQ(findings().indexOf("<PlayerName>"), -1) << findings().toStdString();
}

// Each key the window gives a command to is the text's own in the pane.
TEST_F(TranslationPaneTest, TheTextsKeysAreTheTextsAndNotTheWindowsCommands) {
    Focus(0);
    const std::uint32_t count = main_->Tlk.GetCount();
    text_->moveCursor(QTextCursor::Start);
    Press(Qt::Key_Delete);  // forward, not Delete entry
    EXPECT_EQ(text_->toPlainText(), "imm das Schwert.");
    text_->moveCursor(QTextCursor::End);
    Press(Qt::Key_Backspace);  // a character, not Clear entry
    EXPECT_EQ(text_->toPlainText(), "imm das Schwert");
    Press(Qt::Key_Insert);  // not Insert entry
    Press(Qt::Key_Return);  // a line break, not the entry editor
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(text_->toPlainText(), "imm das Schwert\n");
    EXPECT_EQ(main_->Tlk.GetCount(), count);
    EXPECT_EQ(Stored(0), "Nimm das Schwert.");  // nothing stored while typing
    text_->selectAll();
    Press(Qt::Key_C, Qt::ControlModifier);  // copies, the table stays open
    EXPECT_TRUE(main_->Document->IsOpen());
    EXPECT_EQ(QApplication::clipboard()->text(), "imm das Schwert\n");
    // Ctrl+Z undoes typing while there is some...
    text_->moveCursor(QTextCursor::End);
    for (int i = 0; i < 10 && pane_->HasTypedText(); ++i) Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text_->toPlainText(), "Nimm das Schwert.");
    EXPECT_EQ(Steps(), 0);
    // ... and the table's last step once there is none.
    text_->moveCursor(QTextCursor::End);
    Type(" Jetzt.");
    Press(Qt::Key_Down, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Stored(0), "Nimm das Schwert. Jetzt.");
    EXPECT_EQ(Steps(), 1);
    ASSERT_EQ(QApplication::focusWidget(), text_);
    Press(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Stored(0), "Nimm das Schwert.");
}

// The same keys from the list do what they always did.
TEST_F(TranslationPaneTest, FromTheListTheKeysKeepTheirCommands) {
    const std::uint32_t count = main_->Tlk.GetCount();
    ClickRow(0);
    Press(Qt::Key_Backspace);  // Clear entry
    EXPECT_EQ(Stored(0), "");
    Press(Qt::Key_Insert);  // Insert entry
    EXPECT_EQ(main_->Tlk.GetCount(), count + 1);
    ClickRow(0);
    Press(Qt::Key_Delete);  // Delete entry
    EXPECT_EQ(main_->Tlk.GetCount(), count);
    Press(Qt::Key_Return, Qt::ControlModifier);  // Add entry
    EXPECT_EQ(main_->Tlk.GetCount(), count + 1);
    {
        WhenModal<TfrmEdit> edit([](TfrmEdit *d) { d->Button2->click(); });
        ClickRow(1);
        Press(Qt::Key_Return);  // Edit entry
    }
    ClickRow(1);
    boxes_.QueueAnswer(gui::MsgResult::No);
    Press(Qt::Key_C, Qt::ControlModifier);  // Close
    EXPECT_FALSE(main_->Document->IsOpen());
}

TEST_F(TranslationPaneTest, MovingOnStoresTheTextAsOneStepAndEscapePutsItBack) {
    Focus(3);
    Type("Das Tor ist offen.");
    EXPECT_TRUE(main_->Document->IsModified() == false);
    // Escape: the stored text again, nothing stored.
    Press(Qt::Key_Escape);
    EXPECT_EQ(text_->toPlainText(), "");
    EXPECT_EQ(Steps(), 0);
    // Typed, then another row clicked: stored as the entry editor's step.
    Type("Das Tor ist offen.");
    ClickRow(4);
    QApplication::processEvents();
    EXPECT_EQ(Stored(3), "Das Tor ist offen.");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(main_->UndoStack->text(0), "Edit entry 3");
    EXPECT_EQ(pane_->Entry(), 4);
    // Moving on with nothing changed leaves no step.
    Focus(4);
    Press(Qt::Key_Down, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(pane_->Entry(), 5);
    // An Unk1 no setter accepts does not stop the text.
    Type("Lauf!");
    Press(Qt::Key_Up, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Stored(5), "Lauf!");
    EXPECT_EQ(main_->Tlk.GetUnk1(5), 7);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(pane_->Entry(), 4);
}

TEST_F(TranslationPaneTest, ACharacterThePageCannotHoldIsRefusedAndTheTextStays) {
    Focus(3);
    Type("Tor ");
    text_->insertPlainText(QString::fromUtf8("\u0416"));  // no key of the test's keyboard
    ClickRow(4);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.indexOf("cannot be stored in this talk table"), -1);
    EXPECT_EQ(Stored(3), "");
    EXPECT_EQ(pane_->Entry(), 3);
    EXPECT_EQ(text_->toPlainText(), QString::fromUtf8("Tor \u0416"));
    EXPECT_EQ(main_->ListView1->FocusedEntry(), 3);
}

TEST_F(TranslationPaneTest, TypedTextIsStoredBeforeTheTableGoesAndTheSaveQuestionSeesIt) {
    Focus(3);
    Type("Das Tor ist offen.");
    boxes_.QueueAnswer(gui::MsgResult::No);
    Trigger("Close1");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Do you whant to save changes?");
    EXPECT_FALSE(main_->Document->IsOpen());
}

TEST_F(TranslationPaneTest, DoneAndNextGoesToTheNextEntryThatNeedsWork) {
    // Entry 1 lacks its token, 2 is the original, 3 and 5 are empty; 4 is translated.
    ClickRow(0);
    Trigger("NextNeedingWork1");
    EXPECT_EQ(FocusedRow(), 1);
    Trigger("NextNeedingWork1");
    EXPECT_EQ(FocusedRow(), 2);
    Trigger("PreviousNeedingWork1");
    EXPECT_EQ(FocusedRow(), 1);
    // Only the untranslated ones count: 1 is left out.
    main_->Work->SetKinds(TWorkCommands::Untranslated);
    ClickRow(0);
    Trigger("NextNeedingWork1");
    EXPECT_EQ(FocusedRow(), 2);
    main_->Work->SetKinds(TWorkCommands::AllKinds);

    Focus(2);
    text_->selectAll();
    Type("Gute Nacht.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Stored(2), "Gute Nacht.");
    EXPECT_EQ(FocusedRow(), 3);  // 4 is translated
    EXPECT_EQ(pane_->Entry(), 3);
    EXPECT_EQ(QApplication::focusWidget(), text_);
    EXPECT_EQ(main_->Tlk.GetCount(), 6u);  // Ctrl+Enter added no entry
}

TEST_F(TranslationPaneTest, AnEntryInsertedBeforeTheOneTypedTakesItsTypedTextAlong) {
    Focus(3);
    Type("Tor");
    main_->Document->Insert(0);
    QApplication::processEvents();
    // Stored in the entry it was typed for, now one further; the pane shows the row the
    // list keeps in focus.
    EXPECT_EQ(Stored(4), "Tor");
    EXPECT_EQ(Stored(3), "Good night.");
    EXPECT_EQ(pane_->Entry(), main_->ListView1->FocusedEntry());
    EXPECT_FALSE(pane_->HasTypedText());
}

// The whole flow with the keyboard alone: five entries translated and saved.
TEST_F(TranslationPaneTest, FiveEntriesTranslatedWithTheKeyboardAndSaved) {
    ClickRow(0);
    Press(Qt::Key_F8);  // entry 0 is translated: the first that needs work is 1
    EXPECT_EQ(FocusedRow(), 1);
    Press(Qt::Key_F2);  // into the pane's text
    ASSERT_EQ(QApplication::focusWidget(), text_);
    const auto translate = [this](const QString &text) {
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(text);
    };
    translate("Hallo <PlayerName>.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pane_->Entry(), 2);
    translate("Gute Nacht.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pane_->Entry(), 3);
    translate("Das Tor ist offen.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pane_->Entry(), 5);  // 4 is translated
    translate("Lauf!");
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pane_->Entry(), 5);  // nothing after it needs work
    Press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(pane_->Entry(), 4);
    translate("Leb wohl.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    boxes_.QueueAnswer(gui::MsgResult::Yes);
    Press(Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(main_->Document->IsModified());
    std::vector<TlkEntry> expected = Translation();
    expected[1].text = "Hallo <PlayerName>.";
    expected[2].text = "Gute Nacht.";
    expected[3].text = "Das Tor ist offen.";
    expected[4].text = "Leb wohl.";
    expected[5] = TlkEntry("Lauf!");
    EXPECT_EQ(ReadBytes(path_), BuildTlk(expected));
}

}  // namespace

namespace {

// The translation memory beside the text: the pair's own translated entries.
class MemoryPaneTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Open(WriteTable("de.tlk", {{"Nimm das Schwert zum Hauptmann."}, {""}, {"Hallo."}}));
        main_->Spelling->WaitForLoad();
        Trigger("SpellNone");
        files_.QueueFile(QString::fromStdString(WriteTable(
            "en.tlk",
            {{"Take the sword to the captain."}, {"Take the sword to the guard."}, {"Hello."}})));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
        main_->Memory->WaitForBuild();
        pane_ = main_->Translation;
    }
    // The matches come once the texts are shown.
    void SettleMatches() {
        for (int i = 0; i < 100 && pane_->MatchesPending(); ++i) QApplication::processEvents();
        ASSERT_FALSE(pane_->MatchesPending());
    }
    TTranslationPane *pane_ = nullptr;
};

TEST_F(MemoryPaneTest, AMatchIsShownAndPutInWithItsKeyAndTypingUndoesIt) {
    ASSERT_TRUE(main_->Memory->IsReady());
    ClickRow(1);
    QApplication::processEvents();
    SettleMatches();
    ASSERT_EQ(pane_->MatchTranslations(), QStringList{"Nimm das Schwert zum Hauptmann."});
    const QString shown = pane_->MatchesBox->toPlainText();
    EXPECT_NE(shown.indexOf("Take the sword to the captain."), -1) << shown.toStdString();
    EXPECT_NE(shown.indexOf("entry 0"), -1) << shown.toStdString();
    pane_->TextBox->setFocus();
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(pane_->TextBox->toPlainText(), "Nimm das Schwert zum Hauptmann.");
    EXPECT_EQ(main_->UndoStack->count(), 0);  // nothing stored yet
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane_->TextBox->toPlainText(), "");
    // Translated, entry 1 becomes a unit at once: entry 0 finds it.
    Press(Qt::Key_1, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pane_->TextBox, "Nimm das Schwert zur Wache.");
    Press(Qt::Key_Up, Qt::ControlModifier);
    QApplication::processEvents();
    SettleMatches();
    EXPECT_EQ(pane_->Entry(), 0);
    EXPECT_EQ(pane_->MatchTranslations(), QStringList{"Nimm das Schwert zur Wache."});
}

}  // namespace

namespace {

// What each entry was translated from, kept beside the table: a new version of the
// original brings back exactly the entries it changed.
TEST_F(TranslationPaneTest, StateIsKeptBesideTheTableAndANewOriginalBringsBackTheChangedEntries) {
    Trigger("MarkAllTranslated1");  // entries 0, 1 and 4 are translated
    ClickRow(3);
    Press(Qt::Key_U, Qt::ControlModifier);  // needs review
    EXPECT_TRUE(main_->Document->State().NeedsReview(3));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(main_->Document->State().NeedsReview(3));
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(main_->Document->State().NeedsReview(3));
    ASSERT_NE(main_->Document->State().Original(0), nullptr);
    EXPECT_EQ(*main_->Document->State().Original(0), "Take the sword.");
    EXPECT_EQ(main_->Document->State().Original(2), nullptr);  // the same as the original
    // Entry 3 translated and confirmed in the pane.
    Focus(3);
    Type("Das Tor ist offen.");
    Press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(main_->Document->State().Original(3), nullptr);
    EXPECT_TRUE(main_->HasUnsavedChanges());
    boxes_.QueueAnswer(gui::MsgResult::Yes);
    Trigger("Save1");
    const std::string state = ReadBytes(path_ + ".state.jsonl");
    EXPECT_NE(state.find("\"index\":3"), std::string::npos) << state;
    EXPECT_NE(state.find("\"review\":true"), std::string::npos) << state;

    // The next version of the original changes entries 0 and 3.
    std::vector<TlkEntry> next = Original();
    next[0].text = "Take the axe.";
    next[3].text = "The gate is shut.";
    Trigger("Close1");
    Open(path_);
    EXPECT_TRUE(main_->Document->State().NeedsReview(3));
    files_.QueueFile(QString::fromStdString(WriteTable("en2.tlk", next)));
    WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
    Trigger("CompareWith1");
    std::vector<std::uint32_t> changed;
    for (const tlk::Finding &finding : main_->Checks->Findings())
        if (finding.check == tlk::CheckId::OriginalChanged) changed.push_back(finding.index);
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{0, 3}));
    // Confirmed again, the finding goes.
    ClickRow(0);
    Trigger("MarkTranslated1");
    changed.clear();
    for (const tlk::Finding &finding : main_->Checks->Findings())
        if (finding.check == tlk::CheckId::OriginalChanged) changed.push_back(finding.index);
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{3}));
}

TEST_F(TranslationPaneTest, ADamagedStateFileLeavesTheTableOpenAndIsNotWrittenOver) {
    Trigger("Close1");
    WriteBytes(path_ + ".state.jsonl", "{\"index\":1,\"review\":tru}\n");
    Open(path_);
    EXPECT_TRUE(main_->Document->IsOpen());
    EXPECT_NE(main_->Document->StateError().indexOf(":1:"), -1)
        << main_->Document->StateError().toStdString();
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_NE(boxes_.shown.back().text.indexOf("state"), -1);
    ClickRow(1);
    Press(Qt::Key_U, Qt::ControlModifier);
    boxes_.QueueAnswer(gui::MsgResult::Yes);
    Trigger("Save1");
    EXPECT_EQ(ReadBytes(path_ + ".state.jsonl"), "{\"index\":1,\"review\":tru}\n");
}

}  // namespace

namespace {

// The team's glossary, chosen for the table: checked in every entry, its terms at hand in
// the pane, read again when its file changes.
TEST_F(TranslationPaneTest, AGlossaryChosenForTheTableIsCheckedAndItsTermsAreAtHand) {
    const std::string glossary = Path("terms.csv");
    WriteBytes(glossary, "term,translations,forbidden,note\nsword,Schwert,Degen,the blade\n");
    files_.QueueFile(QString::fromStdString(glossary));
    Trigger("Glossary1");
    auto glossaryFindings = [this] {
        std::vector<std::uint32_t> entries;
        for (const tlk::Finding &finding : main_->Checks->Findings())
            if (finding.check == tlk::CheckId::Glossary) entries.push_back(finding.index);
        return entries;
    };
    EXPECT_TRUE(glossaryFindings().empty());  // entry 0 says "Schwert"
    ClickRow(0);
    QApplication::processEvents();
    EXPECT_EQ(pane_->TermTranslations(), QStringList{"Schwert"});
    // The file changes on disk: "Degen" wanted now, and read again.
    WriteBytes(glossary, "term,translations,forbidden,note\nsword,Degen,Schwert,the blade\n");
    for (int i = 0; i < 400 && glossaryFindings().empty(); ++i) QTest::qWait(5);
    EXPECT_EQ(glossaryFindings(), (std::vector<std::uint32_t>{0}));
    // Remembered for the table.
    Trigger("Close1");
    Open(path_);
    EXPECT_NE(main_->Checks->Options().glossary, nullptr);
    // A damaged file is refused saying where.
    WriteBytes(glossary, "term,translations\n\"sword,Degen\n");
    files_.QueueFile(QString::fromStdString(glossary));
    Trigger("Glossary1");
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_NE(boxes_.shown.back().text.indexOf("terms.csv:"), -1)
        << boxes_.shown.back().text.toStdString();
    EXPECT_EQ(main_->Checks->Options().glossary, nullptr);
}

}  // namespace
