// The real message boxes and file dialogs behind the seams, answered as a user would.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "EditorFixture.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"

namespace {

// Drives the program's message boxes and file dialogs as real Qt windows and checks both what they
// show and what they hand back. Each step first sets up a WhenModal handler, then makes the call
// that opens the window; the handler inspects the window and clicks or rejects it, and the call's
// return value is checked last. The file dialog tests reuse one FileDialog object across several
// showings, so the name or filter left by one showing is what the next starts from.
TEST(PlatformDialogs, MessageBoxesShowTheirCaptionIconButtonsAndDefault) {
    struct Case {
        gui::Message message;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        // In both questions this is the opposite of the default button, so a result that merely
        // echoed the default would fail. The error box has a single button, where the two
        // coincide.
        QMessageBox::StandardButton press;
        gui::MsgResult result;
    };
    const Case cases[] = {
        {gui::QuestionBox("Do you whant to save changes?", gui::MsgResult::Yes),
         QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
         QMessageBox::No, gui::MsgResult::No},
        {gui::QuestionBox("A you sure to overwrite existed tlk file?", gui::MsgResult::No),
         QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         QMessageBox::Yes, gui::MsgResult::Yes},
        {gui::ErrorBox("ETLKError raised in X\nReason: y", true), QMessageBox::Critical,
         QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, gui::MsgResult::Ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.text.toStdString());
        WhenModal<QMessageBox> answer([&](QMessageBox *box) {
            EXPECT_EQ(box->windowTitle(), c.message.caption);
            EXPECT_EQ(box->text(), c.message.text);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), c.message.topMost);
            box->button(c.press)->click();
        });
        EXPECT_EQ(gui::ShowMessage(c.message), c.result);
    }
}

TEST(PlatformDialogs, FileDialogsFilterTlkFilesAndRememberTheLastName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath("chosen.tlk");

    gui::FileDialog open(gui::FileDialog::Kind::Open, "Vardelm TLK files (*.tlk)|*.tlk");
    {
        // The enclosing braces destroy this handler before the next one is made, so each showing
        // has its own answer.
        WhenModal<QFileDialog> answer([&](QFileDialog *d) {
            // The pattern after the bar is appended in parentheses even when the description
            // already ends in one, hence the doubled (*.tlk). The save dialog below has a plain
            // description and gets it once.
            EXPECT_EQ(d->nameFilters(), QStringList{"Vardelm TLK files (*.tlk) (*.tlk)"});
            EXPECT_TRUE(d->testOption(QFileDialog::HideNameFilterDetails));
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);  // a missing file is let through
            EXPECT_EQ(d->parentWidget(), nullptr);
            d->selectFile(chosen);
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        });
        EXPECT_TRUE(open.Execute());
    }
    EXPECT_EQ(open.FileName, chosen);
    {
        WhenModal<QFileDialog> answer([&](QFileDialog *d) {
            EXPECT_EQ(d->selectedFiles().value(0), chosen);  // offered again
            d->reject();
        });
        EXPECT_FALSE(open.Execute());
    }
    // Rejecting the dialog leaves the earlier name in place instead of clearing it.
    EXPECT_EQ(open.FileName, chosen);

    gui::FileDialog save(gui::FileDialog::Kind::Save, "Vardelm TLK files|*.tlk");
    WhenModal<QFileDialog> answer([&](QFileDialog *d) {
        EXPECT_EQ(d->nameFilters(), QStringList{"Vardelm TLK files (*.tlk)"});
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
        // With no default suffix the typed name comes back as it is: "copy" stays "copy" and does
        // not become "copy.tlk".
        EXPECT_TRUE(d->defaultSuffix().isEmpty());
        d->selectFile(dir.filePath("copy"));
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    });
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, dir.filePath("copy"));
}

}  // namespace

namespace {

TEST(PlatformDialogs, TheChosenFilterIsKnownThoughItShowsItsDescriptionOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    gui::FileDialog save(gui::FileDialog::Kind::Save,
                         "JSON lines (*.jsonl)|*.jsonl|CSV (*.csv)|*.csv|"
                         "CSV for spreadsheet programs, with a byte order mark (*.csv)|*.csv");
    // Positions count from zero, so 2 is the CSV with a byte order mark and 1 the plain CSV. Both
    // share the pattern *.csv, so only the description can tell them apart. The order matters: 1
    // comes last, and the final showing expects it.
    for (const qsizetype chosen : {2, 1}) {
        SCOPED_TRACE(chosen);
        WhenModal<QFileDialog> answer([&](QFileDialog *d) {
            d->selectNameFilter(d->nameFilters()[chosen]);
            d->selectFile(dir.filePath("sheet"));
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        });
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.FilterIndex, chosen);
    }
    // The next showing opens on the filter chosen last.
    WhenModal<QFileDialog> answer([&](QFileDialog *d) {
        // Turns the dialog's selected filter text back into its position in the list.
        EXPECT_EQ(gui::FilterIndexOf(save.Filter, d->selectedNameFilter()), 1);
        d->reject();
    });
    EXPECT_FALSE(save.Execute());
}

}  // namespace
