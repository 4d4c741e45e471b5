// Spell-checking in the editor with Debian's dictionaries: the dictionary chosen per
// table (and suggested from its page), unknown words underlined in the entry editor as
// they are typed, suggestions and Add to dictionary on a right-click, and the filter.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include "EditorFixture.h"
#include "app/commands/CheckCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/FindingsPane.h"
#include "app/views/FilterBar.h"
#include "forms/frmEdit.h"

namespace {

class SpellingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (tlk::FindLanguage(tlk::FindDictionaries(tlk::DefaultDictionaryFolders()), "en_US") ==
            nullptr)
            GTEST_SKIP() << "no English dictionary where the program looks";
        std::vector<TlkEntry> entries = NumberedEntries(4);
        entries[1].text = "The dragon sleeps";
        entries[2].text = "The dragn sleepz";
        path_ = WriteTable("t.tlk", entries);
        Open(path_);
        main_->Spelling->WaitForLoad();
    }
    // The underlined stretches of the editor's first block, as "start+length".
    static std::vector<std::string> Underlined(QPlainTextEdit *memo) {
        std::vector<std::string> marked;
        for (const QTextLayout::FormatRange &range :
             memo->document()->firstBlock().layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                marked.push_back(std::to_string(range.start) + "+" + std::to_string(range.length));
        return marked;
    }
    std::string path_;
};

TEST_F(SpellingTest, ADictionaryIsSuggestedFromThePageAndRememberedPerTable) {
    EXPECT_EQ(main_->Spelling->Language(), "en_US");  // windows-1252
    EXPECT_TRUE(main_->Spelling->IsReady());
    Trigger("SpellNone");
    EXPECT_FALSE(main_->Spelling->IsReady());
    Trigger("Close1");
    Open(path_);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "");  // as chosen for this table
}

// A right-click as the window system delivers it: to the window, which gives the press
// and the context menu to the widget under the mouse (a text box's viewport).
void RightClick(QWidget *widget, QPoint pos) {
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, widget->mapTo(top, pos));
}

// The texts of the next context menu, and the action of that object name triggered.
void OnNextMenu(QStringList *texts, const char *trigger) {
    QTimer::singleShot(0, [texts, trigger] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction *action : menu->actions())
            if (!action->isSeparator()) *texts << action->text();
        if (auto *action = menu->findChild<QAction *>(trigger)) action->trigger();
        menu->close();
    });
}

// The middle of the character at position in an entry editor's text, in its
// viewport's coordinates.
QPoint AtCharacter(QPlainTextEdit *memo, int position) {
    QTextCursor cursor(memo->document());
    cursor.setPosition(position);
    return memo->cursorRect(cursor).center() + QPoint(3, 0);
}

TEST_F(SpellingTest, UnknownWordsAreUnderlinedAsTypedAndCorrectedFromTheMenu) {
    ClickRow(2);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        QApplication::processEvents();
        EXPECT_EQ(Underlined(d->Memo1), (std::vector<std::string>{"4+5", "10+6"}));
        // A right-click on "dragn": its first suggestion replaces it.
        QStringList offered;
        OnNextMenu(&offered, "FirstSuggestion");
        RightClick(d->Memo1->viewport(), AtCharacter(d->Memo1, 6));
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.front(), "drag");
        EXPECT_TRUE(offered.contains("Add to dictionary") && offered.contains("Ignore"));
        EXPECT_TRUE(d->Memo1->toPlainText().startsWith("The drag "))
            << d->Memo1->toPlainText().toStdString();
        // From the keyboard's Menu key, the word at the text cursor ("sleepz").
        QTextCursor cursor = d->Memo1->textCursor();
        cursor.setPosition(11);
        d->Memo1->setTextCursor(cursor);
        offered.clear();
        OnNextMenu(&offered, "");
        const QPoint caret = d->Memo1->cursorRect().center();
        QContextMenuEvent key(QContextMenuEvent::Keyboard,
                              d->Memo1->viewport()->mapTo(d->Memo1, caret),
                              d->Memo1->viewport()->mapToGlobal(caret));
        QApplication::sendEvent(d->Memo1, &key);
        EXPECT_TRUE(offered.contains("Add to dictionary")) << offered.join(", ").toStdString();
        // Typing brings the underlines up to date at once.
        d->Memo1->moveCursor(QTextCursor::End);
        TypeText(d->Memo1, " wyrmz");
        EXPECT_EQ(Underlined(d->Memo1).back(), "16+5");
        d->Button2->click();
    });
    Press(Qt::Key_Return);
}

// A translator's Russian table: the underlined word offers its suggestions on a
// right-click, and stands in the editor's findings.
TEST_F(SpellingTest, ARightClickOnAnUnknownRussianWordOffersSuggestions) {
    if (tlk::FindLanguage(tlk::FindDictionaries(tlk::DefaultDictionaryFolders()), "ru_RU") ==
        nullptr)
        GTEST_SKIP() << "no Russian dictionary where the program looks";
    Open(WriteTable("ru.tlk", {{"\xC4\xF0\xE0\xEA\xEE\xED", "m"}}));  // "Дракон"
    Trigger("windows-1251");
    Trigger("Spell_ru_RU");
    main_->Spelling->WaitForLoad();
    ASSERT_TRUE(main_->Spelling->IsReady());
    ClickRow(0);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        EXPECT_EQ(d->ShownFindings(), QStringList{"No findings."});
        d->Memo1->selectAll();
        TypeText(d->Memo1, QString::fromUtf8("Превет"));
        EXPECT_EQ(Underlined(d->Memo1), (std::vector<std::string>{"0+6"}));
        EXPECT_EQ(d->ShownFindings(),
                  QStringList{QString::fromUtf8("spelling: unknown word \"Превет\"")});
        QStringList offered;
        OnNextMenu(&offered, "IgnoreWord");
        RightClick(d->Memo1->viewport(), AtCharacter(d->Memo1, 2));
        EXPECT_TRUE(offered.contains(QString::fromUtf8("Привет")))
            << offered.join(", ").toStdString();
        EXPECT_TRUE(offered.contains("Add to dictionary") && offered.contains("Ignore"));
        // Ignored: no longer underlined, nor a finding.
        EXPECT_TRUE(Underlined(d->Memo1).empty());
        EXPECT_EQ(d->ShownFindings(), QStringList{"No findings."});
        d->Button2->click();
    });
    Press(Qt::Key_Return);
}

// Each dictionary by its code and its language's name; the choice is still the code.
TEST_F(SpellingTest, TheSpellingMenuNamesTheLanguages) {
    struct Case {
        const char *code, *caption;
    };
    const Case cases[] = {
        {"en_US", "en_US — English (United States)"},
        {"ru_RU", "ru_RU — Russian (Russia)"},
        {"pl_PL", "pl_PL — Polish (Poland)"},
        {"de_DE", "de_DE — German (Germany)"},
    };
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        if (tlk::FindLanguage(installed, c.code) == nullptr) continue;  // en_US is, at least
        auto *action = main_->findChild<QAction *>(QStringLiteral("Spell_%1").arg(c.code));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(action->data().toString(), c.code);
        Trigger(action->objectName().toLatin1().constData());
        EXPECT_EQ(main_->Spelling->Language(), c.code);
    }
}

TEST_F(SpellingTest, TheFilterShowsTheEntriesWithUnknownWords) {
    QCheckBox *box = main_->FilterBar1->SpellingBox;
    ASSERT_TRUE(box->isVisibleTo(main_->FilterBar1));
    box->setChecked(true);
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    std::vector<int> shown;
    for (const Row &row : Rows()) shown.push_back(row.index.toInt());
    EXPECT_EQ(shown, std::vector<int>{2});
    // Its words known, the entry leaves the list.
    main_->Spelling->IgnoreWord("dragn");
    main_->Spelling->IgnoreWord("sleepz");
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    EXPECT_EQ(main_->FilterBar1->StateLabel->text(), "0 of 4");
}

// The pane's rows as "index check message".
std::vector<std::string> PaneRows(TFindingsPane *pane) {
    return ModelRows(pane->View->model(), 3);
}

TEST_F(SpellingTest, UnknownWordsAreFindingsThatFollowEditsAndTheDictionary) {
    Trigger("Findings1");
    TFindingsPane *pane = main_->FindingsPane1;
    EXPECT_EQ(PaneRows(pane), (std::vector<std::string>{"2 spelling unknown word \"dragn\"",
                                                        "2 spelling unknown word \"sleepz\""}));
    // An edit is spelled again at once, and Undo brings the words back.
    ASSERT_TRUE(main_->Document->Edit(2, {QByteArray(), "The dragon sleepz"}));
    EXPECT_EQ(PaneRows(pane), (std::vector<std::string>{"2 spelling unknown word \"sleepz\""}));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PaneRows(pane).size(), 2u);
    // A word ignored for the session is no finding any more.
    main_->Spelling->IgnoreWord("dragn");
    EXPECT_EQ(PaneRows(pane), (std::vector<std::string>{"2 spelling unknown word \"sleepz\""}));
    Trigger("SpellNone");
    EXPECT_TRUE(PaneRows(pane).empty());
}

TEST_F(SpellingTest, ALargeTableIsSpelledBetweenEventsWhileItIsEdited) {
    // Enough entries that the first slice cannot spell them all.
    std::vector<TlkEntry> entries(60000);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].text = i % 1000 == 7 ? "A wyrmz sleeps in the cave of the old mountain"
                                        : "The dragon sleeps in the cave of the old mountain";
    Open(WriteTable("big.tlk", entries));
    main_->Spelling->WaitForLoad();
    ASSERT_TRUE(main_->Spelling->IsReady());
    Trigger("Findings1");
    ASSERT_GE(main_->Checks->SpellingProgress(), 0) << "spelled in one go";
    EXPECT_NE(main_->FindingsPane1->Summary->text().indexOf("Checking the spelling"), -1);
    // Changes meanwhile: one entry already spelled, one not yet.
    ASSERT_TRUE(main_->Document->Edit(7, {QByteArray(), "The dragon sleeps"}));
    ASSERT_TRUE(main_->Document->Edit(59007, {QByteArray(), "The dragon sleeps"}));
    ASSERT_TRUE(main_->Document->Edit(59500, {QByteArray(), "Two wyrmz"}));
    for (int i = 0; i < 3000 && main_->Checks->SpellingProgress() >= 0; ++i) QTest::qWait(5);
    ASSERT_EQ(main_->Checks->SpellingProgress(), -1);
    std::vector<std::uint32_t> entriesFound;
    for (const tlk::Finding &f : main_->Checks->Findings()) entriesFound.push_back(f.index);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1007; i < 59007; i += 1000) expected.push_back(i);
    expected.push_back(59500);
    EXPECT_EQ(entriesFound, expected);
}

}  // namespace
