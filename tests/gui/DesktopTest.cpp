// What a desktop editor does beyond its menus: a file named on the command line,
// a table dropped on the window, File > Recent files, the preview pane, and what is
// remembered between runs.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QUrl>

#include "EditorFixture.h"
#include "app/services/RecentFiles.h"
#include "app/services/Settings.h"
#include "app/window/Application.h"

namespace {

using gui::MsgResult;

class DesktopTest : public EditorTest {
protected:
    // Sends a drag of urls over the window and, when it was accepted, the drop.
    // Returns whether the window accepted the drag.
    bool DropOnWindow(const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = main_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main_, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main_, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QApplication::processEvents();  // the open runs after the drop
        return true;
    }
    QStringList RecentFiles() const { return main_->Recent->Files(); }
    QStringList RecentCaptions() const {
        QStringList captions;
        for (QAction *item : main_->RecentFiles1->actions()) captions << item->text();
        return captions;
    }
    void TypeIntoFirstRow() {
        ClickRow(0);
        Press(Qt::Key_Backspace);  // Clear entry: the table is modified
        ASSERT_TRUE(main_->Tlk.IsModified());
    }
};

TEST_F(DesktopTest, CommandLineOpensTheFileAsFileOpenDoes) {
    // No file: the editor starts empty, without a box.
    OpenFromCommandLine({"tlkedit"});
    EXPECT_TRUE(TableCommandsEnabled(false));
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a");
    EXPECT_TRUE(boxes_.shown.empty());

    // A name relative to the working folder: the title names the full path.
    const std::string path = WriteTable("game.tlk", NumberedEntries(3));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(Path("")));
    OpenFromCommandLine({"tlkedit", "game.tlk"});
    QDir::setCurrent(saved);
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + path));
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Panel(1), "Total entries: 3");
    EXPECT_TRUE(TableCommandsEnabled(true));
    EXPECT_EQ(Rows(), (std::vector<Row>{NumberedRow(0), NumberedRow(1), NumberedRow(2)}));
    EXPECT_TRUE(boxes_.shown.empty());
    // The open dialog offers it next time, as if it had been chosen there.
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(files_.shown.size(), 1u);
    EXPECT_EQ(files_.shown[0].offeredName, QString::fromStdString(path));

    // A file that is not a table: the error box of Open, and no table.
    const std::string junk = Path("junk.tlk");
    WriteBytes(junk, std::string(40, 'x'));
    OpenFromCommandLine({"tlkedit", QString::fromStdString(junk)});
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error");
    EXPECT_EQ(boxes_.shown[0].text,
              "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!");
    EXPECT_TRUE(TableCommandsEnabled(false));
    EXPECT_EQ(Panel(0), "Ready");
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + path));
}

TEST_F(DesktopTest, ADroppedTableOpensAfterTheSaveQuestion) {
    const std::string first = WriteTable("first.tlk", NumberedEntries(2));
    const std::string second = WriteTable("second.tlk", NumberedEntries(4));

    // Not a table by its name, or not a local file: the drag is refused.
    EXPECT_FALSE(DropOnWindow({QUrl::fromLocalFile(QString::fromStdString(Path("notes.txt")))}));
    EXPECT_FALSE(DropOnWindow({QUrl(QStringLiteral("https://example.org/x.tlk"))}));
    EXPECT_TRUE(TableCommandsEnabled(false));

    ASSERT_TRUE(DropOnWindow({QUrl::fromLocalFile(QString::fromStdString(first))}));
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + first));
    EXPECT_EQ(main_->ListView1->ItemCount(), 2);

    // Unsaved changes: asked first; No gives them up and the dropped table opens.
    TypeIntoFirstRow();
    boxes_.QueueAnswer(MsgResult::No);
    ASSERT_TRUE(DropOnWindow({QUrl::fromLocalFile(QString::fromStdString(Path("notes.txt"))),
                              QUrl::fromLocalFile(QString::fromStdString(second))}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Do you whant to save changes?");
    EXPECT_EQ(Title(), QString::fromStdString("Vardelm TLK editor v0.03a - " + second));
    EXPECT_EQ(Panel(1), "Total entries: 4");
    EXPECT_EQ(RowAt(0), NumberedRow(0));
}

TEST_F(DesktopTest, RecentFilesKeepTheLastEightMostRecentFirst) {
    EXPECT_TRUE(RecentFiles().isEmpty());
    EXPECT_FALSE(main_->RecentFiles1->menuAction()->isEnabled());

    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << QString::fromStdString(
            WriteTable("t" + std::to_string(i) + ".tlk", NumberedEntries(i + 1)));
        Open(paths.back().toStdString());
    }
    // A failed open is not recorded.
    Open(Path("missing.tlk"));
    boxes_.shown.clear();
    const QStringList expected{paths[9], paths[8], paths[7], paths[6],
                               paths[5], paths[4], paths[3], paths[2]};
    EXPECT_EQ(RecentFiles(), expected);
    ASSERT_EQ(RecentCaptions().size(), 8);
    EXPECT_EQ(RecentCaptions()[0], "&1 " + paths[9]);
    EXPECT_EQ(RecentCaptions()[7], "&8 " + paths[2]);

    // Choosing one opens it and moves it to the top, once.
    Trigger("RecentFile3");
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a - " + paths[7]);
    EXPECT_EQ(Panel(1), "Total entries: 8");
    EXPECT_EQ(RecentFiles().mid(0, 3), (QStringList{paths[7], paths[9], paths[8]}));
    EXPECT_EQ(RecentFiles().size(), 8);

    // One that has gone is taken off the list with a note, and nothing is opened.
    ASSERT_TRUE(QFile::remove(paths[8]));
    Trigger("RecentFile3");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Message");
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(paths[8] + "\n"))
        << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(Title(), "Vardelm TLK editor v0.03a - " + paths[7]);
    EXPECT_FALSE(RecentFiles().contains(paths[8]));
    EXPECT_EQ(RecentCaptions().size(), 7);

    // Kept between runs.
    const QStringList before = RecentFiles();
    Restart();
    EXPECT_EQ(RecentFiles(), before);
    EXPECT_TRUE(main_->RecentFiles1->menuAction()->isEnabled());
}

TEST_F(DesktopTest, PreviewPaneShowsTheFocusedEntrysWholeText) {
    EXPECT_EQ(main_->View1->actions().value(0), main_->PreviewPane1);  // first of the menu
    EXPECT_EQ(main_->PreviewPane1->text(), "Preview pane");
    auto *pane = main_->findChild<QPlainTextEdit *>("Preview1");
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isVisible());  // off until asked for: the list fills the window
    EXPECT_TRUE(pane->isReadOnly());

    const std::string longText = std::string(300, 'a') + "\nsecond line\n\nlast \xe9";
    Open(WriteTable("p.tlk", {{"short", "m"}, {longText, "m2"}}));
    Trigger("PreviewPane1");
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->toPlainText().isEmpty());  // no row has the focus yet

    ClickRow(1);
    EXPECT_EQ(pane->toPlainText(),
              QString(300, 'a') + QString::fromUtf8("\nsecond line\n\nlast \u00e9"));
    Press(Qt::Key_Up);
    EXPECT_EQ(pane->toPlainText(), "short");
    Press(Qt::Key_Backspace);  // Clear entry: the pane follows the change
    EXPECT_EQ(pane->toPlainText(), "");

    Trigger("PreviewPane1");
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(DesktopTest, PlaceSizeColumnsFolderAndPaneAreRememberedBetweenRuns) {
    // The first run: the window where it has always started.
    EXPECT_EQ(main_->pos(), QPoint(222, 117));
    EXPECT_EQ(main_->centralWidget()->width(), 607);
    const int clientHeight = main_->height() - main_->menuBar()->height();
    EXPECT_EQ(clientHeight, 398);
    QHeaderView *columns = main_->ListView1->horizontalHeader();
    const QList<int> firstWidths{columns->sectionSize(0), columns->sectionSize(1),
                                 columns->sectionSize(2)};
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(files_.shown.size(), 1u);
    EXPECT_EQ(files_.shown[0].offeredFolder, "");

    // This run: moved, resized, columns widened, a table opened in a folder of its
    // own, the preview on.
    QDir(QString::fromStdString(Path(""))).mkpath("tables");
    Open(WriteTable("tables/t.tlk", NumberedEntries(2)));
    main_->move(30, 40);
    main_->resize(500, 300);
    columns->resizeSection(0, firstWidths[0] + 11);
    columns->resizeSection(2, firstWidths[2] + 33);
    Trigger("PreviewPane1");
    QApplication::processEvents();

    Restart();
    EXPECT_EQ(main_->pos(), QPoint(30, 40));
    EXPECT_EQ(main_->size(), QSize(500, 300));
    columns = main_->ListView1->horizontalHeader();
    EXPECT_EQ(columns->sectionSize(0), firstWidths[0] + 11);
    EXPECT_EQ(columns->sectionSize(1), firstWidths[1]);
    EXPECT_EQ(columns->sectionSize(2), firstWidths[2] + 33);
    EXPECT_TRUE(main_->PreviewPane1->isChecked());
    // No table is opened again, and the open dialog starts in the last folder.
    EXPECT_TRUE(TableCommandsEnabled(false));
    files_.shown.clear();
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(files_.shown.size(), 1u);
    EXPECT_EQ(files_.shown[0].offeredName, "");
    EXPECT_EQ(files_.shown[0].offeredFolder, QString::fromStdString(Path("tables")));

    // Stored in the run's own configuration folder, not the user's.
    EXPECT_TRUE(
        settings::Open()->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + '/'));
    EXPECT_TRUE(QFile::exists(settings::Open()->fileName()));
}

}  // namespace
