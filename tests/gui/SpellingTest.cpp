// Spell-checking in the editor with Debian's dictionaries: the dictionary chosen per
// table (and suggested from its page), unknown words underlined in the entry editor as
// they are typed, suggestions and Add to dictionary on a right-click, and the filter.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include "EditorFixture.h"
#include "app/FilterBar.h"
#include "app/SpellCommands.h"
#include "forms/frmEdit.h"

namespace {

class SpellingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (!QFile::exists("/usr/share/hunspell/en_US.dic"))
            GTEST_SKIP() << "Debian's English dictionary is not installed";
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

TEST_F(SpellingTest, UnknownWordsAreUnderlinedAsTypedAndCorrectedFromTheMenu) {
    ClickRow(2);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        QApplication::processEvents();
        EXPECT_EQ(Underlined(d->Memo1), (std::vector<std::string>{"4+5", "10+6"}));
        // The menu on "dragn": its first suggestion replaces it.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            auto *first = menu->findChild<QAction *>("FirstSuggestion");
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->text(), "drag");
            first->trigger();
            menu->close();
        });
        const QRect word =
            d->Memo1->cursorRect(QTextCursor(d->Memo1->document()->findBlockByNumber(0)));
        QContextMenuEvent click(QContextMenuEvent::Mouse, word.topLeft() + QPoint(30, 2),
                                d->Memo1->viewport()->mapToGlobal(word.topLeft() + QPoint(30, 2)));
        QApplication::sendEvent(d->Memo1, &click);
        EXPECT_TRUE(d->Memo1->toPlainText().startsWith("The drag "))
            << d->Memo1->toPlainText().toStdString();
        // Typing brings the underlines up to date at once.
        d->Memo1->moveCursor(QTextCursor::End);
        TypeText(d->Memo1, " wyrmz");
        EXPECT_EQ(Underlined(d->Memo1).back(), "16+5");
        d->Button2->click();
    });
    Press(Qt::Key_Return);
}

TEST_F(SpellingTest, TheFilterShowsTheEntriesWithUnknownWords) {
    QCheckBox *box = main_->FilterBar1->SpellingBox;
    ASSERT_TRUE(box->isVisibleTo(main_->FilterBar1));
    box->setChecked(true);
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QTest::qWait(1);
    std::vector<int> shown;
    for (const Row &row : Rows()) shown.push_back(row.index.toInt());
    EXPECT_EQ(shown, std::vector<int>{2});
}

}  // namespace
