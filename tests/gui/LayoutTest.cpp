// The main window's layout and drawing at its first-run size and at a large and a small
// one: the filter box keeps its room, the last text column takes the window's width, the
// rows draw on one baseline, cut cells show their text as a tooltip, the panes give way
// to the list, and the dialogs show their whole texts.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "EditorFixture.h"
#include "app/commands/SpellCommands.h"
#include "app/panes/FindingsPane.h"
#include "app/views/FilterBar.h"
#include "app/views/PreviewPane.h"
#include "forms/frmEdit.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"

namespace {

const QSize FirstRun(607, 398);  // the client area below the menu bar
const QSize Large(1600, 1000);

class LayoutTest : public EditorTest {
protected:
    // A table of long texts (cut in a row at the first-run size), a line break in some,
    // and its reference, whose last entry it lacks.
    void OpenWithReference(int count = 30) {
        std::vector<TlkEntry> table, reference;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            table.push_back(
                {"Traduction " + n + " " + std::string(80, 'a') + (i % 3 == 1 ? "\nsuite" : ""),
                 "HHH" + n});
            reference.push_back({"Original " + n + " " + std::string(80, 'b'), "HHH" + n});
        }
        reference.pop_back();
        Open(WriteTable("fr.tlk", table));
        // No unknown words: the checks against the reference alone.
        main_->Spelling->WaitForLoad();
        Trigger("SpellNone");
        files_.QueueFile(QString::fromStdString(WriteTable("en.tlk", reference)));
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        Trigger("CompareWith1");
    }
    // The window at a client size (below the menu bar), its layouts settled.
    void Resize(QSize client) {
        main_->resize(client.width(), client.height() + main_->menuBar()->height());
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    // Opens the filter's menu of folded options by its button, and runs pick on it while
    // it is up.
    void PickFolded(std::function<void(QMenu *)> pick) {
        auto picked = std::make_shared<bool>(false);
        QTimer::singleShot(0, [picked, pick] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                pick(menu);
                *picked = true;
                menu->close();
            }
        });
        QTest::mouseClick(main_->FilterBar1->MoreButton, Qt::LeftButton);
        EXPECT_TRUE(*picked) << "no menu of folded options";
        Settle();
    }
    QRect Cell(int row, int column) const {
        return main_->ListView1->visualRect(main_->ListView1->Model()->index(row, column));
    }
    // The tooltip the list shows over a cell, as plain text; empty when none shows.
    QString ToolTipOver(int row, int column) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QWidget *viewport = main_->ListView1->viewport();
        const QPoint at = Cell(row, column).center();
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        if (!QToolTip::isVisible()) return QString();
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        return shown.toPlainText();
    }
};

// Whether a control shows its whole text: a check box or label at its hint's width, a
// push button with its caption inside its frame.
bool ShowsWholeText(const QWidget *control, int room) {
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        const QStyle *style = control->style();
        const int frame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control) +
                          style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
        return control->width() >=
               control->fontMetrics().horizontalAdvance(button->text()) + 2 * frame;
    }
    return control->width() >= std::min(control->sizeHint().width(), room);
}

// Every visible child of parent that shows a text: inside parent, apart from the
// others and showing its whole text (or as much as a row of parent holds). Returns what
// is wrong, empty when nothing.
std::string CheckTexts(const QWidget *parent) {
    std::string wrong;
    std::vector<const QWidget *> seen;
    for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || (qobject_cast<const QAbstractButton *>(child) == nullptr &&
                                    qobject_cast<const QLabel *>(child) == nullptr &&
                                    qobject_cast<const QComboBox *>(child) == nullptr &&
                                    qobject_cast<const QGroupBox *>(child) == nullptr &&
                                    qobject_cast<const QLineEdit *>(child) == nullptr))
            continue;
        const std::string name = child->objectName().toStdString();
        if (!parent->rect().contains(child->geometry())) wrong += name + " sticks out; ";
        if (!ShowsWholeText(child, parent->contentsRect().width() - 4)) wrong += name + " is cut; ";
        for (const QWidget *other : seen)
            if (other->geometry().intersects(child->geometry()))
                wrong += name + " overlaps " + other->objectName().toStdString() + "; ";
        seen.push_back(child);
    }
    return wrong;
}

TEST_F(LayoutTest, TheFilterBoxKeepsRoomForItsTextAtEveryWidth) {
    OpenWithReference();
    TFilterBar *bar = main_->FilterBar1;
    // Every option shows: the reference's states and the findings' choices.
    ASSERT_TRUE(bar->ReferenceBox->isVisibleTo(bar));
    ASSERT_TRUE(bar->FindingsBox->isVisibleTo(bar));
    QLineEdit *box = bar->FilterEdit;
    const QString typed(25, QLatin1Char('x'));
    // Where the cursor stands in the empty box, and where after the text when the box
    // has not scrolled it.
    const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    const int room = box->fontMetrics().horizontalAdvance(typed);
    box->setText(typed);
    for (const int width : {main_->minimumWidth(), 420, FirstRun.width(), Large.width()}) {
        SCOPED_TRACE(width);
        Resize({width, FirstRun.height()});
        ASSERT_EQ(main_->width(), width);
        // The text fits whole: with the cursor at its end, nothing has scrolled out.
        box->end(false);
        const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_GE(cursor.left() - start, room);
        EXPECT_LE(cursor.right(), box->width());
        EXPECT_EQ(CheckTexts(bar), "");
        EXPECT_GE(main_->ListView1->mapTo(main_, QPoint(0, 0)).y(),
                  bar->mapTo(main_, QPoint(0, bar->height())).y());
    }
    // At the large width nothing had to move: one row.
    EXPECT_EQ(bar->height(), bar->ReferenceBox->height() + 4);
}

TEST_F(LayoutTest, OptionsThatDoNotFitAreInTheMenuOfTheirButton) {
    OpenWithReference();
    TFilterBar *bar = main_->FilterBar1;
    Resize(FirstRun);
    EXPECT_FALSE(bar->MoreButton->isVisible());
    // The narrowest window: the box and the count keep their room, every option folds.
    Resize({main_->minimumWidth(), FirstRun.height()});
    ASSERT_TRUE(bar->MoreButton->isVisible());
    for (QWidget *option : std::initializer_list<QWidget *>{
             bar->CaseBox, bar->RegexBox, bar->EmptyBox, bar->ReferenceBox, bar->FindingsBox})
        EXPECT_FALSE(option->isVisible()) << option->objectName().toStdString();
    QStringList items;
    PickFolded([&](QMenu *menu) {
        for (QAction *item : menu->actions()) items << item->text();
        for (QAction *item : menu->actions())
            if (item->text() == "empty texts only") item->trigger();
    });
    EXPECT_EQ(items, QStringList({"Case sensitive", "Regular expression", "empty texts only",
                                  "Reference", "Findings"}));
    EXPECT_TRUE(bar->EmptyBox->isChecked());
    EXPECT_EQ(Panel(1), "Total entries: 30");
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);  // no text is empty
    EXPECT_TRUE(bar->MoreButton->font().bold());  // a folded option at work
    PickFolded([](QMenu *menu) {
        for (QAction *item : menu->actions())
            if (item->text() == "empty texts only") item->trigger();
    });
    EXPECT_FALSE(bar->EmptyBox->isChecked());
    EXPECT_FALSE(bar->MoreButton->font().bold());

    // A choice made in a submenu, then seen in its box when the window is wide again.
    // (Which options still fit at this width depends on the font's widths.)
    Resize({420, FirstRun.height()});
    ASSERT_FALSE(bar->FindingsBox->isVisible());
    PickFolded([](QMenu *menu) {
        for (QAction *item : menu->actions())
            if (item->menu() != nullptr && item->text() == "Findings")
                for (QAction *choice : item->menu()->actions())
                    if (choice->text() == "has findings") choice->trigger();
    });
    for (int i = 0; i < 1000 && bar->IsRunning(); ++i) QTest::qWait(1);
    EXPECT_EQ(bar->FindingsBox->currentText(), "has findings");
    EXPECT_TRUE(main_->ListView1->Model()->IsFiltered());
    EXPECT_GT(main_->ListView1->ItemCount(), 0);
    EXPECT_LT(main_->ListView1->ItemCount(), 30);
    Resize(Large);
    EXPECT_TRUE(bar->FindingsBox->isVisible());
    EXPECT_FALSE(bar->MoreButton->isVisible());
}

TEST_F(LayoutTest, TheLastTextColumnTakesTheWindowsWidth) {
    TListView *list = main_->ListView1;
    QHeaderView *columns = list->horizontalHeader();
    auto fills = [&] {
        return columns->sectionViewportPosition(columns->count() - 1) +
                   columns->sectionSize(columns->count() - 1) ==
               list->viewport()->width();
    };
    OpenWithReference();
    Trigger("CloseReference1");
    for (const QSize size : {FirstRun, Large}) {
        Resize(size);
        EXPECT_TRUE(fills()) << size.width();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    }
    // With a reference, its column is the last, and the text column shares the room
    // with it, whatever width it was set to before.
    columns->resizeSection(TEntryListModel::TextColumn, 900);
    {
        WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
        files_.QueueFile(QString::fromStdString(Path("en.tlk")));
        Trigger("CompareWith1");
    }
    for (const QSize size : {FirstRun, Large}) {
        Resize(size);
        EXPECT_TRUE(fills()) << size.width();
        EXPECT_NEAR(columns->sectionSize(TEntryListModel::TextColumn),
                    columns->sectionSize(TEntryListModel::ReferenceColumn), 1);
    }
    Trigger("CloseReference1");
    EXPECT_TRUE(fills());

    // Widths set by hand stay: a wider index column narrows the text column, and a text
    // column set wider than the window makes the list scroll.
    columns->resizeSection(TEntryListModel::IndexColumn, 120);
    Settle();
    EXPECT_EQ(columns->sectionSize(TEntryListModel::IndexColumn), 120);
    EXPECT_TRUE(fills());
    Resize(FirstRun);
    columns->resizeSection(TEntryListModel::TextColumn, 700);
    Settle();
    EXPECT_EQ(columns->sectionSize(TEntryListModel::TextColumn), 700);
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    Resize(Large);
    EXPECT_TRUE(fills());

    // The next run keeps the widths set by hand, not the widths the large window gave.
    Restart();
    list = main_->ListView1;
    columns = list->horizontalHeader();
    Resize(FirstRun);
    EXPECT_EQ(columns->sectionSize(TEntryListModel::IndexColumn), 120);
    EXPECT_EQ(columns->sectionSize(TEntryListModel::TextColumn), 700);
    columns->resizeSection(TEntryListModel::TextColumn, 200);  // back into the window
    Resize(Large);
    Restart();
    list = main_->ListView1;
    columns = list->horizontalHeader();
    Resize(FirstRun);
    EXPECT_TRUE(fills());
}

TEST_F(LayoutTest, FindingsRowsAreAsHighAsTheListsRows) {
    OpenWithReference();
    Trigger("Findings1");
    QTableView *findings = main_->FindingsPane1->View;
    ASSERT_GT(findings->model()->rowCount(), 0);
    EXPECT_EQ(findings->rowHeight(0), main_->ListView1->rowHeight(0));
}

// A paint device that keeps where each run of text is drawn: the point of a run is on
// its baseline, in the device's coordinates.
class TextRuns : public QPaintDevice {
public:
    struct Run {
        QPointF at;
        QString text;
    };
    std::vector<Run> runs;

    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 4000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(std::vector<Run> &runs) : QPaintEngine(AllFeatures), runs_(runs) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override {
            runs_.push_back({transform_.map(at), item.text()});
        }

    private:
        std::vector<Run> &runs_;
        QTransform transform_;
    };
    mutable Engine engine_{runs};
};

TEST_F(LayoutTest, RowsWithALineBreakKeepTheBaselineAndTheHeight) {
    // The arrow that stands for a line break comes from another font than the letters.
    std::vector<TlkEntry> entries, reference;
    for (const char *text : {"HHH", "HHH\nHHH", "HHH\r\nHH", "HHH", "HH\nH\nH"}) {
        entries.push_back({text, "HHH"});
        reference.push_back({text, "HHH"});
    }
    Open(WriteTable("t.tlk", entries));
    main_->Spelling->WaitForLoad();
    Trigger("SpellNone");
    files_.QueueFile(QString::fromStdString(WriteTable("r.tlk", reference)));
    WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
    Trigger("CompareWith1");
    TListView *list = main_->ListView1;
    TextRuns drawn;
    list->viewport()->render(&drawn);
    // Every run of a row's cells stands on the baseline of its index.
    auto baselines = [&](int row, int column) {
        std::vector<qreal> found;
        for (const TextRuns::Run &run : drawn.runs)
            if (Cell(row, column).contains(run.at.toPoint())) found.push_back(run.at.y());
        return found;
    };
    QAbstractItemDelegate *delegate = list->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(list);
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        SCOPED_TRACE(row);
        const std::vector<qreal> index = baselines(row, TEntryListModel::IndexColumn);
        ASSERT_EQ(index.size(), 1u);
        EXPECT_EQ(index[0] - Cell(row, 0).top(), baselines(0, 0).at(0) - Cell(0, 0).top());
        for (int column = 0; column <= TEntryListModel::ReferenceColumn; ++column) {
            const std::vector<qreal> runs = baselines(row, column);
            EXPECT_FALSE(runs.empty()) << "column " << column;
            for (const qreal y : runs) EXPECT_EQ(y, index[0]) << "column " << column;
            EXPECT_EQ(delegate->sizeHint(option, list->Model()->index(row, column)).height(),
                      list->rowHeight(row));
        }
    }
}

TEST_F(LayoutTest, CutCellsShowTheirWholeTextAsATooltip) {
    // Cut at the first-run size, whole in the large window but for row 1's text.
    std::vector<TlkEntry> entries{
        {"short", "m"},
        {"<b>" + std::string(200, 'w') + "</b>\nsecond  line", "m"},
        {std::string(50, 'w'), "m"},
    };
    const std::vector<TlkEntry> reference{{"Short", "m"}, {std::string(60, 'r'), "m"}};
    Open(WriteTable("t.tlk", entries));
    main_->Spelling->WaitForLoad();
    Trigger("SpellNone");
    files_.QueueFile(QString::fromStdString(WriteTable("r.tlk", reference)));
    WhenModal<QInputDialog> page([](QInputDialog *d) { d->accept(); });
    Trigger("CompareWith1");
    const int text = TEntryListModel::TextColumn, ref = TEntryListModel::ReferenceColumn;
    Resize(FirstRun);
    EXPECT_EQ(ToolTipOver(0, text), "");
    const QString markup = QString::fromStdString("<b>" + std::string(200, 'w') + "</b>");
    EXPECT_EQ(ToolTipOver(1, text), markup + "\nsecond  line");
    EXPECT_EQ(ToolTipOver(1, ref), QString(60, 'r'));
    EXPECT_EQ(ToolTipOver(2, text), QString(50, 'w'));
    EXPECT_EQ(ToolTipOver(0, ref), "");
    Resize(Large);
    EXPECT_EQ(ToolTipOver(1, ref), "");
    EXPECT_EQ(ToolTipOver(2, text), "");
    EXPECT_EQ(ToolTipOver(1, text), markup + "\nsecond  line");

    // The preview pane shows the reference's text beside the table's.
    Trigger("PreviewPane1");
    auto *own = main_->findChild<QPlainTextEdit *>("Preview1");
    auto *original = main_->findChild<QPlainTextEdit *>("PreviewReference");
    ASSERT_NE(original, nullptr);
    ClickRow(1);
    EXPECT_TRUE(original->isVisible());
    EXPECT_EQ(own->toPlainText().left(3), "<b>");
    EXPECT_EQ(original->toPlainText(), QString(60, 'r'));
    ClickRow(2);  // beyond the reference's end
    EXPECT_EQ(original->toPlainText(), "");
    EXPECT_EQ(original->placeholderText(), "(not in the reference)");
    Trigger("CloseReference1");
    EXPECT_FALSE(original->isVisible());
    EXPECT_EQ(own->toPlainText(), QString(50, 'w'));
}

TEST_F(LayoutTest, InASmallWindowThePanesGiveWayToTheList) {
    OpenWithReference(200);
    Trigger("TranslationPane1");  // shown with the reference; here the other two
    ASSERT_FALSE(main_->TranslationDock->isVisible());
    Trigger("PreviewPane1");
    Trigger("Findings1");
    QWidget *preview = main_->Preview;
    QWidget *findings = main_->FindingsDock;
    TListView *list = main_->ListView1;
    const int row = list->rowHeight(0);
    auto rowsInView = [&] { return list->viewport()->height() / row; };
    Resize(FirstRun);
    EXPECT_GE(rowsInView(), 8);
    const int previewHeight = preview->height(), findingsHeight = findings->height();
    // A larger window goes to the list.
    Resize(Large);
    EXPECT_EQ(preview->height(), previewHeight);
    EXPECT_EQ(findings->height(), findingsHeight);
    EXPECT_GE(rowsInView(), 40);

    // About as small as the window goes: its least height grows a little with the font.
    main_->resize(420, 320);
    Settle();
    ASSERT_EQ(main_->width(), 420);
    ASSERT_LE(main_->height(), 330);
    EXPECT_GE(rowsInView(), 6);
    EXPECT_LT(preview->height(), previewHeight);
    EXPECT_LT(findings->height(), findingsHeight);
    EXPECT_GE(preview->height(), 2 * preview->fontMetrics().lineSpacing());
    EXPECT_GE(main_->FindingsPane1->View->viewport()->height(), row);
    // The status panels show their whole text; a long message gives way, and shows
    // whole as its tooltip.
    files_.QueueFile(QString::fromStdString(Path("an export with a rather long name.jsonl")), 0);
    Trigger("Export1");
    auto *message = main_->findChild<QLabel *>("PanelMessage");
    ASSERT_TRUE(message->text().startsWith("Exported 200 entries to "));
    for (const char *name : {"Panel0", "Panel1", "PanelCodePage"}) {
        auto *panel = main_->findChild<QLabel *>(name);
        EXPECT_GE(panel->width(), panel->sizeHint().width()) << name;
    }
    EXPECT_EQ(Panel(1), "Total entries: 200");
    EXPECT_LT(message->width(), message->sizeHint().width());
    QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), message->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(message, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), message->text());
}

TEST_F(LayoutTest, DialogsShowTheirWholeTextsAndTitles) {
    Open(WriteTable("t.tlk", NumberedEntries(3)));
    // Whether the window's title shows whole in a title bar with an icon and a close
    // button, in the system's title font in bold, as some desktops draw it.
    auto titleFits = [](const QWidget *window) {
        QStyleOptionTitleBar bar;
        bar.initFrom(window);
        bar.text = window->windowTitle();
        bar.titleBarFlags =
            window->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        bar.rect = QRect(0, 0, window->width(), 20);
        const QRect label = window->style()->subControlRect(QStyle::CC_TitleBar, &bar,
                                                            QStyle::SC_TitleBarLabel, window);
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        return QFontMetrics(font).horizontalAdvance(bar.text) <= label.width();
    };
    {
        WhenModal<TfrmFind> find([&](TfrmFind *d) {
            EXPECT_EQ(CheckTexts(d), "");
            EXPECT_TRUE(titleFits(d));
            EXPECT_EQ(d->CheckBox1->pos(), QPoint(8, 40));
            // Where it stands, or further right where the first box's text needs it.
            EXPECT_EQ(d->CheckBox2->y(), 40);
            EXPECT_GE(d->CheckBox2->x(), 112);
            d->Button2Click();
        });
        Press(Qt::Key_F7);
    }
    {
        WhenModal<TfrmGoTo> go([&](TfrmGoTo *d) {
            EXPECT_EQ(CheckTexts(d), "");
            EXPECT_TRUE(titleFits(d));
            EXPECT_EQ(d->windowTitle(), "Enter Entry number");
            EXPECT_GE(d->width(), 160);
            EXPECT_EQ(d->height(), 73);
            d->Button2Click();
        });
        Press(Qt::Key_F5);
    }
    {
        WhenModal<TfrmEdit> edit([&](TfrmEdit *d) {
            d->CheckBox1->setChecked(true);
            EXPECT_EQ(CheckTexts(d), "");
            d->Button2->click();
        });
        ClickRow(0);
        Press(Qt::Key_Return);
    }
}

}  // namespace
