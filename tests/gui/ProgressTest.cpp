// Progress at a glance: the status bar's figures, the strip beside the list's scroll
// bar and View › Progress, on a seeded pair, as the translator works.
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "EditorFixture.h"
#include "app/commands/CheckCommands.h"
#include "app/commands/ProgressCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/commands/WorkCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/ProgressViews.h"
#include "app/panes/TranslationPane.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "support/TlkBytes.h"

namespace {

class ProgressTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Open(WriteTable("de.tlk", Translation()));
        main_->Spelling->WaitForLoad();
        Trigger("SpellNone");
        // No figures, no panel and no strip without a reference.
        EXPECT_FALSE(main_->Status->PanelProgress->isVisible());
        EXPECT_FALSE(main_->ProgressStrip->isVisible());
        OpenReference();
        WaitCounted();
    }
    void OpenReference() {
        files_.QueueFile(QString::fromStdString(WriteTable("en.tlk", Original())));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
    }
    void WaitCounted() {
        for (int i = 0;
             i < 10000 && (main_->Progress->IsCounting() || main_->ProgressStrip->IsBusy()); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(main_->Progress->IsCounting());
    }
    // Words of the originals: 3, 2, 2, 4, 1, 1.
    static std::vector<TlkEntry> Original() {
        return {{"Take the sword."},   {"Hello <PlayerName>."}, {"Good night."},
                {"The gate is open."}, {"Farewell."},           {"Run!"}};
    }
    // 0 and 4 translated, 1 translated without its token, 2 the original, 3 and 5 empty.
    static std::vector<TlkEntry> Translation() {
        return {{"Nimm das Schwert."}, {"Hallo."}, {"Good night."}, {""}, {"Lebewohl."}, {""}};
    }
    QString PanelText() const { return main_->Status->PanelProgress->text(); }
    std::uint64_t ShownFindings() const {
        return main_->Checks->Findings().size() + main_->Checks->UnknownWordCount();
    }
    // A click on the strip's pixel row y.
    void ClickStrip(int y) {
        QTest::mouseClick(main_->ProgressStrip, Qt::LeftButton, {},
                          QPoint(TProgressStrip::StripWidth / 2, y));
        QApplication::processEvents();
    }
    int MiddleOf(int row) const {
        const auto [first, last] = main_->ProgressStrip->PixelsOf(row);
        return (first + last) / 2;
    }
};

TEST_F(ProgressTest, ThePanelShowsTheSharesAndFollowsACommitAndTheReference) {
    ASSERT_TRUE(main_->Status->PanelProgress->isVisible());
    ASSERT_GT(ShownFindings(), 0u);  // entry 1 lacks its token
    // 3 of 6 entries; 6 of the originals' 13 words.
    EXPECT_EQ(PanelText(), QStringLiteral("Translated 50% (46% of words), 0 to review, %1 findings")
                               .arg(ShownFindings()));
    const TProgressCounts &counts = main_->Progress->Counts();
    EXPECT_EQ(counts.untranslated, 3u);
    // The empty and untranslated entries have findings of their own checks too.
    std::uint32_t withFindings = 0;
    for (std::uint32_t entry = 0; entry < 6; ++entry)
        withFindings += main_->Checks->EntryHas(entry, nullptr) ? 1 : 0;
    EXPECT_EQ(counts.withFindings, withFindings);
    EXPECT_GE(withFindings, 1u);

    // Entry 3 translated in the pane: Done and next stores it.
    ClickRow(3);
    QApplication::processEvents();
    QPlainTextEdit *text = main_->Translation->TextBox;
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Das Tor ist offen."));
    Press(Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    // Followed at once, before the findings are looked up again.
    EXPECT_EQ(PanelText().left(30), QStringLiteral("Translated 66% (76% of words),"));
    WaitCounted();
    EXPECT_EQ(PanelText(), QStringLiteral("Translated 66% (76% of words), 0 to review, %1 findings")
                               .arg(ShownFindings()));
    // Undone: back where it was.
    Trigger("Undo1");
    WaitCounted();
    EXPECT_TRUE(PanelText().startsWith(QStringLiteral("Translated 50% (46% of words)")));

    Trigger("CloseReference1");
    WaitCounted();
    EXPECT_FALSE(main_->Status->PanelProgress->isVisible());
    EXPECT_FALSE(main_->ProgressStrip->isVisible());
}

// Figures made over many slices, with edits before and after the entry the slices
// have reached, are those made at once.
TEST_F(ProgressTest, FiguresMadeInSlicesCountEachEditOnce) {
    const TProgressCounts atOnce = main_->Progress->Counts();
    main_->Progress->SetMostPerSlice(1);
    main_->Progress->Recount();
    QApplication::processEvents();
    ASSERT_TRUE(main_->Progress->IsCounting());
    EXPECT_EQ(PanelText(), QStringLiteral("Counting the progress..."));
    main_->Document->EditText(0, "");       // already counted: untranslated now
    main_->Document->EditText(5, "Lauf!");  // not yet counted
    WaitCounted();
    main_->Progress->SetMostPerSlice(UINT32_MAX);
    const TProgressCounts sliced = main_->Progress->Counts();
    main_->Progress->Recount();
    main_->Progress->Finish();
    EXPECT_EQ(sliced, main_->Progress->Counts());
    // "Take the sword." out (3 words), "Run!" in (1): as many entries translated.
    EXPECT_EQ(sliced.translatedWords, atOnce.translatedWords - 2);
    EXPECT_EQ(sliced.translated, atOnce.translated);
}

TEST_F(ProgressTest, TheStripMarksEntriesThatNeedWorkAndAClickGoesThere) {
    TProgressStrip *strip = main_->ProgressStrip;
    ASSERT_TRUE(strip->isVisible());
    ASSERT_GT(strip->height(), 6 * 4);
    // Each row's band shows its kinds, coloured by the most pressing.
    const unsigned expected[] = {
        0, TWorkCommands::WithFindings, TWorkCommands::Untranslated, TWorkCommands::Untranslated,
        0, TWorkCommands::Untranslated};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(strip->KindsAt(MiddleOf(row)) & ~TWorkCommands::WithFindings,
                  expected[row] & ~TWorkCommands::WithFindings)
            << row;
    EXPECT_NE(strip->KindsAt(MiddleOf(1)) & TWorkCommands::WithFindings, 0u);
    const QImage image = strip->grab().toImage();
    EXPECT_EQ(image.pixelColor(3, MiddleOf(3)), TProgressStrip::ColourOf(expected[3]));
    EXPECT_NE(image.pixelColor(3, MiddleOf(0)), TProgressStrip::ColourOf(expected[3]));

    ClickRow(0);
    ClickStrip(MiddleOf(3));
    EXPECT_EQ(FocusedRow(), 3);
    ClickStrip(MiddleOf(1));
    EXPECT_EQ(FocusedRow(), 1);

    // Under a filter the strip follows the list's rows: "Ha" leaves entry 1 alone.
    main_->FilterBar1->FilterEdit->setText(QStringLiteral("Hallo"));
    for (int i = 0; i < 1000 && main_->FilterBar1->IsRunning(); ++i) QApplication::processEvents();
    WaitCounted();
    ASSERT_EQ(main_->ListView1->ItemCount(), 1);
    EXPECT_NE(strip->KindsAt(strip->height() / 2) & TWorkCommands::WithFindings, 0u);
    EXPECT_EQ(strip->KindsAt(strip->height() / 2) & TWorkCommands::Untranslated, 0u);
}

TEST_F(ProgressTest, TheProgressWindowShowsEachRunOfEntriesAndEachCheck) {
    Trigger("Progress1");
    auto *window = main_->findChild<TProgressWindow *>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->Summary->text(), main_->Status->PanelProgress->text());
    // Six entries: a run each.
    const auto &ranges = window->Chart->Ranges();
    ASSERT_EQ(ranges.size(), 6u);
    const auto share = [&](int i) {
        const TProgressShare s = ranges[static_cast<std::size_t>(i)].share;
        return std::vector<std::uint32_t>{s.translated, s.withFindings, s.needsReview,
                                          s.untranslated};
    };
    EXPECT_EQ(share(0), (std::vector<std::uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(share(1), (std::vector<std::uint32_t>{0, 1, 0, 0}));
    EXPECT_EQ(share(2), (std::vector<std::uint32_t>{0, 0, 0, 1}));
    EXPECT_EQ(ranges[5].first, 5u);
    EXPECT_EQ(ranges[5].last, 5u);
    // The tokens check found entry 1.
    QTableWidget *checks = window->Checks;
    int tokens = -1;
    for (int row = 0; row < checks->rowCount(); ++row)
        if (checks->item(row, TProgressWindow::CheckColumn)->text() == QStringLiteral("Tokens"))
            tokens = row;
    ASSERT_GE(tokens, 0);
    EXPECT_EQ(checks->item(tokens, TProgressWindow::FindingsColumn)->text(), "1");

    // Entry 1 given its token: the window follows.
    main_->Document->EditText(1, "Hallo <PlayerName>.");
    WaitCounted();
    window->Refresh();
    EXPECT_EQ(share(1), (std::vector<std::uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(checks->item(tokens, TProgressWindow::FindingsColumn)->text(), "0");
    window->close();
}

}  // namespace
