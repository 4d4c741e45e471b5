/*
 * Shows the counted progress in two places: a narrow strip laid over the right edge of the list's
 * rows, and a dialog with a bar chart and a table of checks. The strip keeps one byte of work
 * kinds per pixel row in buckets_, filled from the top down in timed slices; made_ says how far
 * that has come, and painting draws no pixel beyond it. A change of the rows or counts either
 * redoes the pixels it touches or starts the filling over. The dialog gathers bursts of signals
 * with a one-shot timer, then rebuilds its label, chart ranges and table in Refresh().
 */
#include "app/panes/ProgressViews.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/WorkCommands.h"
#include "app/views/EntryList.h"
#include "gui/SliceClock.h"

namespace {
// A slice leaves the window its events well within a frame.
constexpr qint64 SliceNs = 8'000'000;

// Shared by the strip and the chart, so that a colour means the same in both. The strip leaves
// translated entries blank, so the green is the chart's alone.
const QColor TranslatedColour(76, 160, 76);
const QColor UntranslatedColour(150, 150, 150);
const QColor FindingsColour(205, 50, 50);
const QColor ReviewColour(220, 170, 20);
}  // namespace

// ---- The strip ---------------------------------------------------------------

TProgressStrip::TProgressStrip(TProgressCommands &progress, TWorkCommands &work,
                               TEntryCommands &entries, TListView *list)
    : QWidget(list),
      progress_(progress),
      work_(work),
      entries_(entries),
      list_(list),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("ProgressStrip"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Where the entries that need work are: a click goes there"));
    // An interval of 0 fires whenever the event loop has no events waiting, so the slices run
    // between the window's own events.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { Slice(); });
    connect(&progress, &TProgressCommands::recounted, this, [this] { RemakeAll(); });
    // An entry that has no row in the list gives a negative row, and then there is no pixel to
    // redo.
    connect(&progress, &TProgressCommands::entryChanged, this, [this](std::uint32_t entry) {
        const int row = list_->Model()->RowOf(entry);
        if (row >= 0) RowsChanged(row, row);
    });
    // Showing the strip places it as well, since the viewport may have another size by then.
    connect(&progress, &TProgressCommands::countsChanged, this, [this] {
        const bool shown = progress_.IsActive();
        if (shown == isVisible()) return;
        setVisible(shown);
        if (shown) Place();
    });
    // The rows of the list: a filter shows other entries in them.
    const TEntryListModel *model = list->Model();
    // Rows coming, going or being reset shift which rows fall on which pixel, so no summary can be
    // kept.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { RemakeAll(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { RemakeAll(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { RemakeAll(); });
    // Here the rows keep their places, so the pixels they fall on are enough.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                RowsChanged(from.row(), to.row());
            });
    // No layout holds the strip: it has to follow the viewport's size and position itself.
    viewport_ = list->viewport();
    viewport_->installEventFilter(this);
    setVisible(progress.IsActive());
    Place();
}

bool TProgressStrip::eventFilter(QObject *watched, QEvent *event) {
    // The viewport as it was when watched: its last events come while the list is torn
    // down, when the list can no longer be asked for it.
    if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Place();
    return QWidget::eventFilter(watched, event);
}

void TProgressStrip::Place() {
    // Over the right edge of the rows, beside the scroll bar when there is one.
    const QRect rows = viewport_->geometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1: for a viewport over
    // columns 0 to 399 the strip starts at 399 - 6 + 1 = 394 and ends at 399.
    const QRect place(rows.right() - StripWidth + 1, rows.top(), StripWidth, rows.height());
    // The geometry alone is not enough to stop here: there must also be one bucket per pixel of
    // the height, or the summaries have still to be set up.
    if (place == geometry() && static_cast<int>(buckets_.size()) == place.height()) return;
    setGeometry(place);
    // The viewport is a sibling within the list and would otherwise be able to cover the strip.
    raise();
    RemakeAll();
}

// Scales in 64 bits, as p times the row count may not fit an int. With 1,000 rows on 400 pixels,
// pixel 3 gets rows 7 to 9 (3000 / 400 = 7, 4000 / 400 = 10). With 10 rows on 400 pixels both
// divisions for pixel 5 give 0, and the max makes it row 0, so that no pixel is without a row.
std::pair<int, int> TProgressStrip::RowsOf(int p) const {
    const auto pixels = static_cast<std::int64_t>(buckets_.size());
    if (rows_ == 0 || pixels == 0) return {0, 0};
    const auto first = static_cast<int>(p * std::int64_t{rows_} / pixels);
    const auto end = static_cast<int>((p + 1) * std::int64_t{rows_} / pixels);
    return {first, std::max(first + 1, end)};
}

// The inverse of RowsOf(), but with both ends included. Row 3 of 10 on 400 pixels spans 120 to
// 159: 1200 / 10, and (1600 - 1) / 10. Without rows or pixels the answer is {0, -1}, over which a
// loop from first to last does nothing.
std::pair<int, int> TProgressStrip::PixelsOf(int row) const {
    const auto pixels = static_cast<std::int64_t>(buckets_.size());
    if (rows_ == 0 || pixels == 0) return {0, -1};
    const auto first = static_cast<int>(row * pixels / rows_);
    const auto last = static_cast<int>(((row + 1) * pixels - 1) / rows_);
    return {std::min<int>(first, pixels - 1), std::min<int>(last, pixels - 1)};
}

unsigned TProgressStrip::Summarize(int p) const {
    const auto [first, end] = RowsOf(p);
    const TEntryListModel *model = list_->Model();
    // Kinds that work_ does not count at present are masked out, so a pixel having just those
    // stays blank.
    const unsigned counted = work_.Kinds();
    unsigned kinds = 0;
    for (int row = first; row < end && row < rows_; ++row)
        kinds |= progress_.KindsAt(model->EntryAt(row));
    return kinds & counted;
}

// Gives 0 outside the strip and also for a pixel not summarized yet; IsBusy() tells whether a 0
// may still change.
unsigned TProgressStrip::KindsAt(int y) const {
    if (y < 0 || y >= static_cast<int>(buckets_.size())) return 0;
    return buckets_[static_cast<std::size_t>(y)];
}

bool TProgressStrip::IsBusy() const {
    return made_ < static_cast<int>(buckets_.size());
}

// Also restarts a pass under way, as made_ goes back to the top. rows_ is taken here together with
// the buckets, because the mapping between rows and pixels needs both to be of the same moment.
void TProgressStrip::RemakeAll() {
    rows_ = list_->Model()->rowCount();
    buckets_.assign(static_cast<std::size_t>(std::max(0, height())), 0);
    made_ = 0;
    // With nothing to summarize, made_ goes to the end at once, so IsBusy() is false; a timer
    // still running stops itself in the next Slice().
    if (progress_.IsActive() && rows_ > 0)
        timer_->start();
    else
        made_ = static_cast<int>(buckets_.size());
    update();
}

void TProgressStrip::RowsChanged(int first, int last) {
    // A different row count means the mapping itself is out of date, not just the pixels of these
    // rows.
    if (rows_ != list_->Model()->rowCount()) {
        RemakeAll();
        return;
    }
    if (rows_ == 0 || buckets_.empty() || first < 0) return;
    // Many rows at once (a filter, a Replace All): made again in slices.
    if (last - first > rows_ / 4 + 64) {
        // For 1,000 rows the limit is 1000 / 4 + 64 = 314. The 64 lets a short list be redone in
        // place whatever changed.
        RemakeAll();
        return;
    }
    const int from = PixelsOf(first).first;
    const int to = PixelsOf(std::min(last, rows_ - 1)).second;
    // Pixels from made_ on are left to the running pass, which will read the new kinds when it
    // gets there.
    for (int p = from; p <= to && p < made_; ++p)
        buckets_[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(Summarize(p));
    update(0, from, width(), to - from + 1);
}

void TProgressStrip::Slice() {
    const gui::SliceClock clock(SliceNs);
    const int pixels = static_cast<int>(buckets_.size());
    // The clock is asked after a pixel is made, so a slice gets at least one done however slow it
    // is, and the loop in Finish() comes to an end.
    while (made_ < pixels) {
        buckets_[static_cast<std::size_t>(made_)] = static_cast<std::uint8_t>(Summarize(made_));
        ++made_;
        if (clock.Over()) break;
    }
    if (made_ >= pixels) timer_->stop();
    update();
}

void TProgressStrip::Finish() {
    while (IsBusy()) Slice();
}

// Untranslated outranks findings, and findings outrank the rest: a pixel with both an untranslated
// entry and one with findings is grey. The set must not be empty, as 0 would get the review
// colour; paintEvent() skips such pixels.
QColor TProgressStrip::ColourOf(unsigned kinds) {
    if ((kinds & TWorkCommands::Untranslated) != 0) return UntranslatedColour;
    if ((kinds & TWorkCommands::WithFindings) != 0) return FindingsColour;
    // Kinds the table's state adds later.
    return ReviewColour;
}

void TProgressStrip::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Window));
    // Runs of one colour as one rectangle: at most a few hundred, however long the list.
    const int last = std::min(dirty.bottom(), made_ - 1);
    int p = std::max(0, dirty.top());
    while (p <= last) {
        const unsigned kinds = buckets_[static_cast<std::size_t>(p)];
        int end = p + 1;
        if (kinds == 0) {
            while (end <= last && buckets_[static_cast<std::size_t>(end)] == 0) ++end;
        } else {
            // Compared by colour and not by set, so neighbours with different kinds but the same
            // colour still make one rectangle.
            const QColor colour = ColourOf(kinds);
            while (end <= last && buckets_[static_cast<std::size_t>(end)] != 0 &&
                   ColourOf(buckets_[static_cast<std::size_t>(end)]) == colour)
                ++end;
            // The leftmost column stays background, which sets the marks off from the rows.
            painter.fillRect(1, p, width() - 1, end - p, colour);
        }
        p = end;
    }
}

void TProgressStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || rows_ == 0 || buckets_.empty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int p = std::clamp(static_cast<int>(event->position().y()), 0,
                             static_cast<int>(buckets_.size()) - 1);
    // The mark nearest to the click, a few pixels off included: marks are one pixel high.
    const TEntryListModel *model = list_->Model();
    // Goes outwards, above before below: a click on pixel 100 tries 100, 99, 101, 98, 102, 97 and
    // 103.
    for (int off = 0; off <= 3; ++off) {
        for (const int q : {p - off, p + off}) {
            // Summarized afresh instead of read from buckets_, so a click also finds marks the
            // slices have not reached.
            if (q < 0 || q >= static_cast<int>(buckets_.size()) || Summarize(q) == 0) continue;
            const auto [first, end] = RowsOf(q);
            for (int row = first; row < end && row < rows_; ++row)
                if ((progress_.KindsAt(model->EntryAt(row)) & work_.Kinds()) != 0) {
                    entries_.ShowRow(row, true);
                    return;
                }
        }
    }
    // No mark near: the list goes there all the same.
    entries_.ShowRow(std::min(RowsOf(p).first, rows_ - 1), true);
}

// ---- The chart ---------------------------------------------------------------

TProgressChart::TProgressChart(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProgressChart"));
    setMinimumHeight(60);
}

void TProgressChart::SetRanges(std::vector<Range> ranges) {
    // The size hint depends on the number of ranges alone; new figures for as many ranges need no
    // new layout.
    if (ranges.size() != ranges_.size()) updateGeometry();
    ranges_ = std::move(ranges);
    update();
}

QSize TProgressChart::sizeHint() const {
    const int line = fontMetrics().height() + 4;
    // One line for the legend and one per range: 3 ranges with lines of 20 pixels give 20 * 4 + 4
    // = 84.
    return {460, line * (static_cast<int>(ranges_.size()) + 1) + 4};
}

void TProgressChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height() + 4;
    // The legend, then a bar per run of entries.
    struct Part {
        const char *name;
        QColor colour;
    };
    // The order must be that of counts[] below, as one index picks both the count and its colour.
    const Part parts[] = {{"translated", TranslatedColour},
                          {"with findings", FindingsColour},
                          {"needs review", ReviewColour},
                          {"untranslated", UntranslatedColour}};
    int x = 4;
    for (const Part &part : parts) {
        painter.fillRect(x, 4, 10, 10, part.colour);
        const QString name = QString::fromLatin1(part.name);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(x + 14, 4 + metrics.ascent() - 1, name);
        x += 24 + metrics.horizontalAdvance(name);
    }
    // The widest label decides where the bars begin, so that they line up.
    int labels = 0;
    for (const Range &range : ranges_)
        labels = std::max(labels, metrics.horizontalAdvance(
                                      QStringLiteral("%1–%2").arg(range.first).arg(range.last)));
    const int barLeft = labels + 12;
    const int barWidth = std::max(10, width() - barLeft - 6);
    int y = line + 2;
    for (const Range &range : ranges_) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(4, y + metrics.ascent(),
                         QStringLiteral("%1–%2").arg(range.first).arg(range.last));
        const std::uint32_t counts[] = {range.share.translated, range.share.withFindings,
                                        range.share.needsReview, range.share.untranslated};
        // Both ends belong to the range, so 0–39 is 40 entries; the max keeps the division from
        // meeting a zero.
        const double whole = std::max<std::uint32_t>(1, range.last - range.first + 1);
        double at = 0;
        // Both edges come from the running sum, so neighbouring parts meet without gaps from
        // rounding. For 40 entries on a bar of 200 pixels, 20 translated fill 0 to 100 and 10 with
        // findings 100 to 150. A part that comes to no whole pixel is not drawn.
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            const double next = at + counts[i] / whole;
            const int left = barLeft + static_cast<int>(at * barWidth);
            const int right = barLeft + static_cast<int>(next * barWidth);
            if (right > left) painter.fillRect(left, y, right - left, line - 4, parts[i].colour);
            at = next;
        }
        y += line;
    }
}

// ---- The window --------------------------------------------------------------

TProgressWindow::TProgressWindow(TProgressCommands &progress, TCheckCommands &checks,
                                 QWidget *parent)
    : QDialog(parent), progress_(progress), checks_(checks), later_(new QTimer(this)) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    auto *column = new QVBoxLayout(this);
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextFormat(Qt::PlainText);
    column->addWidget(Summary);
    Chart = new TProgressChart(this);
    column->addWidget(Chart, 2);
    Checks = new QTableWidget(0, ColumnCount, this);
    Checks->setObjectName(QStringLiteral("ChecksTable"));
    Checks->setHorizontalHeaderLabels(
        {QStringLiteral("Check"), QStringLiteral("Findings"), QStringLiteral("Set aside")});
    Checks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Checks->verticalHeader()->setVisible(false);
    Checks->horizontalHeader()->setSectionResizeMode(CheckColumn, QHeaderView::Stretch);
    column->addWidget(Checks, 1);
    later_->setSingleShot(true);
    later_->setInterval(150);
    connect(later_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&progress, &TProgressCommands::countsChanged, this, [this] { RefreshLater(); });
    connect(&progress, &TProgressCommands::recounted, this, [this] { RefreshLater(); });
    connect(&checks, &TCheckCommands::findingsChanged, this, [this] { RefreshLater(); });
    resize(520, 560);
}

void TProgressWindow::ShowWindow() {
    show();
    raise();
    activateWindow();
}

// Signals that came while the window was hidden were dropped by RefreshLater(), so the figures are
// made anew here.
void TProgressWindow::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    Refresh();
}

void TProgressWindow::RefreshLater() {
    // A timer already running is not started again: a steady stream of changes still gets its
    // refresh 150 ms after the first, instead of putting it off each time.
    if (isVisible() && !later_->isActive()) later_->start();
}

void TProgressWindow::Refresh() {
    // A refresh still waiting would just repeat this one.
    later_->stop();
    if (!progress_.IsActive())
        Summary->setText(QStringLiteral("The progress shows while a reference is open."));
    else if (!progress_.IsMade())
        Summary->setText(QStringLiteral("Counting the progress..."));
    else
        Summary->setText(progress_.Text());

    std::vector<TProgressChart::Range> ranges;
    // Without progress the count is 0, so there are no parts and the loop that divides by them
    // does not run.
    const std::uint32_t count = progress_.IsActive() ? progress_.Size() : 0;
    const std::uint32_t parts = std::min(MostRanges, count);
    for (std::uint32_t i = 0; i < parts; ++i) {
        TProgressChart::Range range;
        // Each range ends just before the next begins. For 50 entries in 20 parts the first is 0–1
        // and the second 2–4 (50 / 20 = 2, 100 / 20 = 5). As there are no more parts than entries,
        // none is empty; 64 bits keep the product from overflowing.
        range.first = static_cast<std::uint32_t>(std::uint64_t{i} * count / parts);
        range.last = static_cast<std::uint32_t>(std::uint64_t{i + 1} * count / parts - 1);
        range.share = progress_.ShareOf(range.first, range.last);
        ranges.push_back(range);
    }
    Chart->SetRanges(std::move(ranges));

    const auto all = tlk::AllChecks();
    std::vector<std::uint64_t> found(all.size()), aside(all.size());
    // The id's number is the index into both vectors, so the ids have to run from 0 to below the
    // number of checks.
    const auto slot = [](tlk::CheckId id) { return static_cast<std::size_t>(id); };
    for (const tlk::Finding &finding : checks_.Findings()) ++found[slot(finding.check)];
    for (const tlk::Finding &finding : checks_.Ignored()) ++aside[slot(finding.check)];
    // Unknown words are kept apart from the findings and are added to the spelling check's row
    // here.
    found[slot(tlk::CheckId::Spelling)] += checks_.UnknownWordCount();
    aside[slot(tlk::CheckId::Spelling)] += checks_.IgnoredWords().size();
    Checks->setRowCount(static_cast<int>(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto put = [this, row](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            if (column != CheckColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces, so a refresh can simply set
            // new ones.
            Checks->setItem(row, column, item);
        };
        put(CheckColumn, QString::fromLatin1(all[i].name));
        put(FindingsColumn, QString::number(found[slot(all[i].id)]));
        put(IgnoredColumn, QString::number(aside[slot(all[i].id)]));
    }
}
