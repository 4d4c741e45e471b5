// Spell-checking in the editor with Debian's dictionaries: the dictionary chosen per
// table (suggested from its page and its texts until then), unknown words underlined in
// the entry editor as they are typed, suggestions and Add to dictionary on a right-click,
// the filter, and the unknown words in the findings pane, one row each.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <QDir>
#include <QHeaderView>
#include <QInputDialog>

#include "EditorFixture.h"
#include "app/commands/CheckCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/FindingsPane.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "forms/frmEdit.h"
#include "support/LanguageLines.h"
#include "translation/IgnoredFindings.h"

using testing_tlk::EnglishLines;
using testing_tlk::GermanLines;
using testing_tlk::LinesTable;
using testing_tlk::RussianLines;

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
    // Until the table's spelling is done.
    void WaitForSpelling() {
        for (int i = 0; i < 6000 && main_->Checks->SpellingProgress() >= 0; ++i) QTest::qWait(5);
        ASSERT_EQ(main_->Checks->SpellingProgress(), -1);
    }
    // The entries the checks know to hold the word.
    std::vector<std::uint32_t> EntriesWith(const std::string &word) const {
        std::vector<std::uint32_t> entries;
        for (std::uint32_t e = 0; e < main_->Document->Count(); ++e)
            if (main_->Checks->EntryHasWord(e, word)) entries.push_back(e);
        return entries;
    }
    static bool Installed(const char *language) {
        return tlk::FindLanguage(tlk::FindDictionaries(tlk::DefaultDictionaryFolders()),
                                 language) != nullptr;
    }
    bool BarShown() const {
        return main_->Spelling->LanguageBar->isVisibleTo(
            main_->Spelling->LanguageBar->parentWidget());
    }
    std::string BarText() const { return main_->Spelling->LanguageText->text().toStdString(); }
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
    EXPECT_EQ(PaneRows(pane),
              (std::vector<std::string>{"2 spelling unknown word \"dragn\": once in 1 entry",
                                        "2 spelling unknown word \"sleepz\": once in 1 entry"}));
    // An edit is spelled again at once, and Undo brings the words back.
    ASSERT_TRUE(main_->Document->Edit(2, {QByteArray(), "The dragon sleepz"}));
    EXPECT_EQ(PaneRows(pane),
              (std::vector<std::string>{"2 spelling unknown word \"sleepz\": once in 1 entry"}));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PaneRows(pane).size(), 2u);
    // A word ignored for the session is no finding any more.
    main_->Spelling->IgnoreWord("dragn");
    EXPECT_EQ(PaneRows(pane),
              (std::vector<std::string>{"2 spelling unknown word \"sleepz\": once in 1 entry"}));
    Trigger("SpellNone");
    EXPECT_TRUE(PaneRows(pane).empty());
}

TEST_F(SpellingTest, ALargeTableIsSpelledBetweenEventsWhileItIsEdited) {
    // Enough entries that the first slice cannot spell them all.
    std::vector<TlkEntry> entries(60000);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].text = i % 1000 == 7 ? "A wyrmz sleeps in the cave of the old mountain"
                                        : "The dragon sleeps in the cave of the old mountain";
    // However fast the machine, the table takes many slices.
    main_->Checks->SetMostPerSlice(500);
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
    WaitForSpelling();
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1007; i < 59007; i += 1000) expected.push_back(i);
    expected.push_back(59500);
    EXPECT_EQ(EntriesWith("wyrmz"), expected);
    ASSERT_EQ(main_->Checks->UnknownWords().size(), 1u);
    EXPECT_EQ(main_->Checks->UnknownWords()[0],
              (TUnknownWord{"wyrmz", expected.size(), std::uint32_t(expected.size()), 1007}));
}

TEST_F(SpellingTest, TheDictionaryFollowsThePageAndTheTextsUntilTheUserChoosesOne) {
    if (!Installed("ru_RU")) GTEST_SKIP() << "ru_RU is not installed";
    // A Russian translation, opened in the system's page.
    const std::string russian = WriteTable("ru.tlk", LinesTable(RussianLines(), "windows-1251"));
    Open(russian);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "en_US");
    ASSERT_TRUE(BarShown());
    EXPECT_EQ(BarText(),
              "This table does not look like en_US: most of its words are unknown to it, and to "
              "every dictionary installed. Is the code page right?");
    // The status bar's offer of the page: the suggested dictionary goes with it.
    QPushButton *page = main_->Status->UseSuggested;
    ASSERT_TRUE(page->isVisible());
    ASSERT_EQ(page->text(), "Use windows-1251");
    QTest::mouseClick(page, Qt::LeftButton);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "ru_RU");
    EXPECT_FALSE(main_->Spelling->IsChosen());
    EXPECT_FALSE(BarShown());
    Trigger("Findings1");
    WaitForSpelling();
    EXPECT_TRUE(main_->Checks->UnknownWords().empty());

    // Chosen by the user, a dictionary stays whatever the page, and the bar offers the one
    // the texts fit.
    Trigger("Spell_en_US");
    main_->Spelling->WaitForLoad();
    ASSERT_TRUE(BarShown());
    EXPECT_EQ(BarText(), "This table does not look like en_US: use ru_RU?");
    ASSERT_TRUE(main_->Spelling->UseLanguage->isVisible());
    QTest::mouseClick(main_->Spelling->UseLanguage, Qt::LeftButton);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "ru_RU");
    EXPECT_TRUE(main_->Spelling->IsChosen());
    EXPECT_FALSE(BarShown());
    Trigger("windows-1252");
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "ru_RU");
    EXPECT_TRUE(BarShown());  // the bytes read as Latin letters fit no dictionary
    // Kept as it is: the bar is not shown again for that dictionary on this table.
    QTest::mouseClick(main_->Spelling->KeepLanguage, Qt::LeftButton);
    EXPECT_FALSE(BarShown());
    Trigger("Close1");
    Open(russian);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "ru_RU");
    EXPECT_FALSE(BarShown());
}

TEST_F(SpellingTest, TheTextsTellTheLanguageTheirPageDoesNot) {
    if (!Installed("de_DE")) GTEST_SKIP() << "de_DE is not installed";
    // Windows-1252 suggests English; the words are German.
    const std::string german = WriteTable("de.tlk", LinesTable(GermanLines(), "windows-1252"));
    Open(german);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "de_DE");
    EXPECT_FALSE(main_->Spelling->IsChosen());
    EXPECT_FALSE(BarShown());
    // An English table in the same page keeps the page's suggestion.
    Open(WriteTable("en.tlk", LinesTable(EnglishLines(), "windows-1252")));
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Spelling->Language(), "en_US");
    EXPECT_FALSE(BarShown());
}

TEST_F(SpellingTest, UnknownWordsAreOneRowEachAfterTheChecksFindings) {
    std::vector<TlkEntry> reference = NumberedEntries(4);
    reference[0].text = "Hello <PlayerName>.";
    reference[1].text = "The dragon sleeps.";
    reference[2].text = "The dragon sleeps.";
    reference[3].text = "The cave is dark.";
    std::vector<TlkEntry> table = reference;
    table[0].text = "Hello.";                        // the token is missing
    table[1].text = "The dragn sleeps, the dragn.";  // two of one word
    table[2].text = "A dragn sleepz.";               // the same original, another text
    table[3].text = "The cave is blorft.";
    const std::string path = WriteTable("fr.tlk", table);
    Open(path);
    main_->Spelling->WaitForLoad();
    files_.QueueFile(QString::fromStdString(WriteTable("en.tlk", reference)));
    WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
    Trigger("CompareWith1");
    Trigger("Findings1");
    TFindingsPane *pane = main_->FindingsPane1;
    const std::vector<std::string> rows = {
        "0 tokens",
        "1 inconsistent",
        "1 spelling unknown word \"dragn\": 3 times in 2 entries",
        "3 spelling unknown word \"blorft\": once in 1 entry",
        "2 spelling unknown word \"sleepz\": once in 1 entry",
    };
    const auto shown = [&] {
        std::vector<std::string> out;
        for (const std::string &row : PaneRows(pane))
            out.push_back(row.find(" spelling ") == std::string::npos
                              ? row.substr(0, row.find(' ', row.find(' ') + 1))
                              : row);
        return out;
    };
    EXPECT_EQ(shown(), rows);
    EXPECT_NE(pane->Summary->text().indexOf("3 unknown words (5 occurrences)"), -1)
        << pane->Summary->text().toStdString();
    // Sorted by any column, the checks' findings stay first.
    pane->View->horizontalHeader()->setSortIndicator(TFindingsModel::MessageColumn,
                                                     Qt::DescendingOrder);
    std::vector<std::string> sorted = shown();
    ASSERT_EQ(sorted.size(), rows.size());
    std::sort(sorted.begin(), sorted.begin() + 2);
    EXPECT_EQ(sorted, (std::vector<std::string>{rows[0], rows[1], rows[4], rows[2], rows[3]}));
    pane->View->horizontalHeader()->setSortIndicator(TFindingsModel::IndexColumn,
                                                     Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<std::string>{rows[0], rows[1], rows[2], rows[4], rows[3]}));
    const auto select = [&](int row) {
        pane->View->setFocus();
        pane->View->setCurrentIndex(pane->View->model()->index(row, 0));
    };

    // Enter on a word: the list shows only the entries holding it, the first in focus.
    select(2);
    Press(Qt::Key_Return);
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    std::vector<int> listed;
    for (const Row &row : Rows()) listed.push_back(row.index.toInt());
    EXPECT_EQ(listed, (std::vector<int>{1, 2}));
    EXPECT_EQ(main_->ListView1->FocusedEntry(), 1);
    ASSERT_TRUE(main_->FilterBar1->OnlyBox->isVisible());
    EXPECT_EQ(main_->FilterBar1->OnlyBox->text(), "entries with \"dragn\"");
    main_->FilterBar1->OnlyBox->click();
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_FALSE(main_->FilterBar1->OnlyBox->isVisible());

    // Ignore sets the word aside in every entry, kept beside the table.
    select(3);
    ASSERT_EQ(PaneRows(pane)[3], rows[4]);
    ASSERT_TRUE(pane->IgnoreFinding->isEnabled());
    pane->IgnoreFinding->trigger();
    EXPECT_EQ(shown(), (std::vector<std::string>{rows[0], rows[1], rows[2], rows[3]}));
    pane->ShowIgnored->setChecked(true);
    const std::vector<std::string> withIgnored = shown();
    EXPECT_NE(std::find(withIgnored.begin(), withIgnored.end(),
                        "2 spelling (ignored) unknown word \"sleepz\": once in 1 entry"),
              withIgnored.end());
    pane->ShowIgnored->setChecked(false);
    EXPECT_NE(ReadBytes(tlk::IgnoredFindings::PathFor(path)).find("\"word\":\"sleepz\""),
              std::string::npos);

    // Add to dictionary: the word is known in every entry, and in the personal list.
    const QString list = QDir(QString::fromStdString(tlk::DefaultWordListFolder()))
                             .filePath(QStringLiteral("en_US.txt"));
    const bool existed = QFile::exists(list);
    const std::string before = ReadBytes(list.toStdString());
    select(3);
    ASSERT_EQ(PaneRows(pane)[3], rows[3]);
    ASSERT_TRUE(pane->AddToDictionary->isEnabled());
    pane->AddToDictionary->trigger();
    const std::string words = ReadBytes(list.toStdString());
    // The list is left as it was, for the other tests and for whoever owns it.
    if (existed)
        WriteBytes(list.toStdString(), before);
    else
        QFile::remove(list);
    EXPECT_EQ(words.substr(0, before.size()), before);
    EXPECT_TRUE(words.ends_with("blorft\n")) << words;
    EXPECT_EQ(shown(), (std::vector<std::string>{rows[0], rows[1], rows[2]}));

    // The word set aside stays so when the table is opened again.
    Trigger("Close1");
    Open(path);
    main_->Spelling->WaitForLoad();
    EXPECT_EQ(main_->Checks->IgnoredWords().size(), 1u);
    for (const TUnknownWord &word : main_->Checks->UnknownWords()) EXPECT_NE(word.word, "sleepz");
}

TEST_F(SpellingTest, ALearnedWordOrAReplaceAllDoesNotSpellTheWholeTableAtOnce) {
    std::vector<TlkEntry> entries(60000);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].text = i % 2 == 0 ? "A wyrmz sleeps in the cave of the old mountain"
                                     : "The dragon sleeps in the cave of the old mountain";
    // However fast the machine, the table takes many slices.
    main_->Checks->SetMostPerSlice(500);
    Open(WriteTable("big.tlk", entries));
    main_->Spelling->WaitForLoad();
    ASSERT_TRUE(main_->Spelling->IsReady());
    Trigger("Findings1");
    WaitForSpelling();
    ASSERT_EQ(main_->Checks->UnknownWords().size(), 1u);
    // Another page: spelled anew, between the window's events.
    Trigger("windows-1251");
    EXPECT_GE(main_->Checks->SpellingProgress(), 0) << "spelled in one go";
    WaitForSpelling();
    ASSERT_EQ(main_->Checks->UnknownWords().size(), 1u);
    // A word learned goes from every entry at once, without the table being spelled anew.
    main_->Spelling->IgnoreWord("wyrmz");
    EXPECT_EQ(main_->Checks->SpellingProgress(), -1);
    EXPECT_TRUE(main_->Checks->UnknownWords().empty());
    // Every entry changed in one step: spelled again between the window's events.
    std::vector<tlk::EntryChange> changes;
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        changes.push_back({i, i % 3 == 0 ? "The drakkon sleeps" : "The dragon sleeps"});
    ASSERT_TRUE(
        main_->Document->ChangeEntries(changes, tlk::Field::Text, QStringLiteral("Replace All")));
    EXPECT_GE(main_->Checks->SpellingProgress(), 0) << "spelled in one go";
    WaitForSpelling();
    ASSERT_EQ(main_->Checks->UnknownWords().size(), 1u);
    EXPECT_EQ(main_->Checks->UnknownWords()[0], (TUnknownWord{"drakkon", 20000, 20000, 0}));
}

TEST_F(SpellingTest, OnlyTheMostFrequentWordsAreListedAndTheSummarySaysHowManyThereAre) {
    // More words than the pane lists, each made up and once, and one word five times.
    const std::size_t made = TCheckCommands::MaxWordRows + 5;
    std::vector<TlkEntry> entries;
    for (std::size_t i = 0; i < made; ++i) {
        std::string word = "qz";
        for (std::size_t n = i, k = 0; k < 4; ++k, n /= 26) word += static_cast<char>('a' + n % 26);
        entries.emplace_back("The " + word + (i < 5 ? " dragn" : ""));
    }
    Open(WriteTable("many.tlk", entries));
    main_->Spelling->WaitForLoad();
    Trigger("Findings1");
    WaitForSpelling();
    EXPECT_EQ(main_->Checks->UnknownWordCount(), made + 1);
    EXPECT_EQ(main_->Checks->UnknownOccurrences(), made + 5);
    ASSERT_EQ(main_->Checks->UnknownWords().size(), TCheckCommands::MaxWordRows);
    EXPECT_EQ(main_->Checks->UnknownWords()[0], (TUnknownWord{"dragn", 5, 5, 0}));
    EXPECT_EQ(main_->FindingsPane1->Summary->text().toStdString(),
              std::to_string(made + 1) + " unknown words (" + std::to_string(made + 5) +
                  " occurrences), the " + std::to_string(TCheckCommands::MaxWordRows) +
                  " most frequent listed");
}

TEST_F(SpellingTest, TheEntryEditorSetsAnEntrysUnknownWordsAsideInEveryEntryAsThePaneDoes) {
    ASSERT_TRUE(main_->Document->Edit(1, {QByteArray(), "A sleepz dragon"}));
    Trigger("Findings1");
    ASSERT_EQ(PaneRows(main_->FindingsPane1).size(), 2u);  // dragn, sleepz
    ClickRow(2);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        ASSERT_EQ(d->ShownFindings(), (QStringList{"spelling: unknown word \"dragn\"",
                                                   "spelling: unknown word \"sleepz\""}));
        d->FindingsList->findChild<QAction *>("IgnoreEntryFindings")->trigger();
        EXPECT_EQ(d->ShownFindings(), QStringList{"No findings."});
        d->Button2->click();
    });
    Press(Qt::Key_Return);
    // Both words, sleepz in entry 1 too.
    EXPECT_TRUE(PaneRows(main_->FindingsPane1).empty());
    EXPECT_EQ(main_->Checks->IgnoredWords().size(), 2u);
    ClickRow(1);
    WhenModal<TfrmEdit> back([](TfrmEdit *d) {
        d->FindingsList->findChild<QAction *>("UnignoreEntryFindings")->trigger();
        EXPECT_EQ(d->ShownFindings(), QStringList{"spelling: unknown word \"sleepz\""});
        d->Button2->click();
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(
        PaneRows(main_->FindingsPane1),
        (std::vector<std::string>{"1 spelling unknown word \"sleepz\": 2 times in 2 entries"}));
}

}  // namespace
