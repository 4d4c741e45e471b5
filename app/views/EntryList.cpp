#include "app/views/EntryList.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "app/document/TableDocument.h"

void TEntryListModel::SetCount(int count) {
    if (count < 0) count = 0;
    if (filtered_) {
        filtered_ = false;
        rows_ = {};
        Q_EMIT FilterDropped();
    }
    tableCount_ = static_cast<std::uint32_t>(count);
    if (count > count_) {
        beginInsertRows(QModelIndex(), count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows(QModelIndex(), count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    if (count_ > 0) RowsChanged(0, count_ - 1);
}

void TEntryListModel::Follow(TTableDocument *document) {
    document_ = document;
    connect(document, &TTableDocument::changed, this,
            [this](const TTableChange &change) { TableChanged(change); });
    // The same bytes read in another page.
    connect(document, &TTableDocument::codePageChanged, this, [this] {
        if (count_ > 0) RowsChanged(0, count_ - 1);
    });
}

void TEntryListModel::TableChanged(const TTableChange &change) {
    const std::vector<TLKRange> &runs = change.rows;
    if (change.kind == TTableChange::Changed) {
        // Only the rows in view of the changed entries are drawn again.
        if (!runs.empty()) EntriesChanged(runs.front().First, runs.back().Last);
        return;
    }
    const std::uint32_t count = document_->Count();
    std::uint32_t moved = 0;
    for (const TLKRange &r : runs) moved += r.Last - r.First + 1;
    const std::uint32_t expected =
        change.kind == TTableChange::Inserted ? tableCount_ + moved : tableCount_ - moved;
    // The filtered rows keep naming their entries, and new entries show; when the
    // counts do not agree, every entry shows again.
    if (filtered_ && change.kind != TTableChange::Replaced && !runs.empty() && expected == count) {
        if (change.kind == TTableChange::Inserted) {
            for (const TLKRange &r : runs) EntriesInserted(r.First, r.Last - r.First + 1);
        } else {
            for (auto r = runs.rbegin(); r != runs.rend(); ++r)
                EntriesRemoved(r->First, r->Last - r->First + 1);
        }
        return;
    }
    SetCount(static_cast<int>(count));
}

void TEntryListModel::RowsChanged(int first, int last) {
    if (first < 0 || last >= count_ || first > last) return;
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1), {Qt::DisplayRole});
}

void TEntryListModel::CountFromRows() {
    const auto count = static_cast<int>(rows_.size());
    if (count > count_) {
        beginInsertRows(QModelIndex(), count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows(QModelIndex(), count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    if (count_ > 0) RowsChanged(0, count_ - 1);
}

void TEntryListModel::SetRowMap(std::vector<std::uint32_t> entries, std::uint32_t tableCount) {
    // A new set of rows: selection and focus of the old ones mean nothing now.
    beginResetModel();
    filtered_ = true;
    tableCount_ = tableCount;
    rows_ = std::move(entries);
    count_ = static_cast<int>(rows_.size());
    endResetModel();
}

std::uint32_t TEntryListModel::EntryAt(int row) const {
    if (!filtered_) return static_cast<std::uint32_t>(row);
    return row >= 0 && row < count_ ? rows_[static_cast<std::size_t>(row)] : 0;
}

int TEntryListModel::RowAtOrAfter(std::uint32_t entry) const {
    if (!filtered_) return std::min(static_cast<int>(entry), count_);
    return static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), entry) - rows_.begin());
}

int TEntryListModel::RowOf(std::uint32_t entry) const {
    const int row = RowAtOrAfter(entry);
    return row < count_ && EntryAt(row) == entry ? row : -1;
}

void TEntryListModel::EntriesInserted(std::uint32_t first, std::uint32_t count) {
    if (!filtered_ || count == 0) return;
    tableCount_ += count;
    const auto at = rows_.begin() + RowAtOrAfter(first);
    for (auto it = at; it != rows_.end(); ++it) *it += count;
    std::vector<std::uint32_t> added(count);
    for (std::uint32_t k = 0; k < count; ++k) added[k] = first + k;
    rows_.insert(at, added.begin(), added.end());
    CountFromRows();
}

void TEntryListModel::EntriesRemoved(std::uint32_t first, std::uint32_t count) {
    if (!filtered_ || count == 0) return;
    tableCount_ -= std::min(count, tableCount_);
    const auto from = rows_.begin() + RowAtOrAfter(first);
    const auto to = rows_.begin() + RowAtOrAfter(first + count);
    for (auto it = to; it != rows_.end(); ++it) *it -= count;
    rows_.erase(from, to);
    CountFromRows();
}

void TEntryListModel::EntriesChanged(std::uint32_t first, std::uint32_t last) {
    if (!filtered_) {
        RowsChanged(static_cast<int>(first), static_cast<int>(last));
        return;
    }
    const int from = RowAtOrAfter(first);
    const int to = last == UINT32_MAX ? count_ : RowAtOrAfter(last + 1);
    if (from < to) RowsChanged(from, to - 1);
}

int TEntryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count_;
}

int TEntryListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount + (referenceColumn_ ? 1 : 0);
}

void TEntryListModel::SetReferenceColumn(bool shown) {
    if (shown == referenceColumn_) return;
    if (shown) {
        beginInsertColumns(QModelIndex(), ReferenceColumn, ReferenceColumn);
        referenceColumn_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), ReferenceColumn, ReferenceColumn);
        referenceColumn_ = false;
        endRemoveColumns();
    }
}

QVariant TEntryListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !source_) return QVariant();
    if (index.row() >= count_) return QVariant();
    return source_(static_cast<int>(EntryAt(index.row())), index.column());
}

QVariant TEntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
        case IndexColumn:
            return QStringLiteral("Index");
        case MiscColumn:
            return QStringLiteral("Misc.");
        case TextColumn:
            return QStringLiteral("Text");
        case ReferenceColumn:
            return referenceColumn_ ? QVariant(QStringLiteral("Reference")) : QVariant();
    }
    return QVariant();
}

Qt::ItemFlags TEntryListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

namespace {
// Rows: the font's height and a pixel above and below.
int RowHeightFor(const QFontMetrics &metrics) {
    return metrics.height() + 2;
}

// Rows the list keeps in view however small the window, and the rows it asks the panes
// beside it to make room for before they keep their height.
constexpr int MinimumRows = 6;
constexpr int ComfortableRows = 8;
// The narrowest a text column that follows the window is made: narrow enough for the
// text and the reference beside each other in a small window.
constexpr int NarrowestText = 60;
// Characters of a text measured to draw a cell: more than any cell shows.
constexpr int DrawnCharacters = 4096;

// A cell keeps to one line: each line break of its text (LF, CR or CR LF) is drawn
// as a return arrow, so that the lines do not run into each other. Every cell draws
// its text on the same baseline, placed by the list's own font: a character that font
// lacks (the arrow among them) comes from another font, whose taller line would move
// the text of its cell up or down, and the row's height with it. A cut text shows
// whole as the cell's tooltip.
class SingleLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString OneLine(QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    }
    QString displayText(const QVariant &value, const QLocale &) const override {
        QString text = OneLine(value.toString().left(DrawnCharacters));
        text.replace(QLatin1Char('\n'), QChar(0x21B5));
        return text;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(RowHeightFor(option.fontMetrics));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        const QRect box = TextBox(item);
        // The style draws the background, the selection and the focus; the text is ours.
        item.text.clear();
        const QWidget *widget = item.widget;
        QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        if (text.isEmpty() || box.width() <= 0) return;

        const QFontMetrics metrics(item.font);
        const QPalette::ColorGroup group =
            !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                  : QPalette::Inactive;
        const QPalette::ColorRole role =
            item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, role));
        painter->setClipRect(box);
        const int baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
        painter->drawText(QPoint(box.left(), baseline),
                          metrics.elidedText(text, item.textElideMode, box.width()));
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (item.text.isEmpty() ||
            QFontMetrics(item.font).horizontalAdvance(item.text) <= TextBox(item).width()) {
            QToolTip::hideText();
            return true;
        }
        // As rich text that keeps every space and line break: a text that looks like
        // markup shows as typed.
        const QString whole = OneLine(index.data().toString()).toHtmlEscaped();
        QToolTip::showText(event->globalPos(),
                           QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(whole),
                           view->viewport(), option.rect);
        return true;
    }

private:
    // Where the text of a cell goes, inside the margins the style keeps.
    static QRect TextBox(const QStyleOptionViewItem &item) {
        const QWidget *widget = item.widget;
        const QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
            .adjusted(margin, 0, -margin, 0);
    }
};
}  // namespace

TListView::TListView(QWidget *parent) : QTableView(parent), model_(new TEntryListModel(this)) {
    setModel(model_);
    setItemDelegate(new SingleLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);

    // Fixed, equal row heights: nothing is measured per row, whatever the count.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight());

    QHeaderView *columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    columns->resizeSection(TEntryListModel::IndexColumn, 60);
    columns->resizeSection(TEntryListModel::MiscColumn, 130);
    columns->resizeSection(TEntryListModel::TextColumn, 390);
    // The text column follows the window until its width is set by hand.
    widths_ = {60, 130, 0};
    connect(columns, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (fitting_) return;
        if (column >= widths_.size()) widths_.resize(column + 1);
        widths_[column] = size;
        FitColumns();
    });
    const auto columnsChanged = [this] {
        widths_.resize(model_->columnCount());
        FitColumns();
    };
    connect(model_, &QAbstractItemModel::columnsInserted, this, columnsChanged);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, columnsChanged);
}

int TListView::RowHeight() const {
    return RowHeightFor(fontMetrics());
}

QList<int> TListView::ColumnWidths() const {
    QList<int> widths = widths_;
    widths.resize(horizontalHeader()->count());
    return widths;
}

void TListView::SetColumnWidths(const QList<int> &widths) {
    QHeaderView *columns = horizontalHeader();
    for (int i = 0; i < widths.size() && i < columns->count(); ++i)
        if (widths[i] > 0) columns->resizeSection(i, widths[i]);
}

void TListView::FollowWindow(int column) {
    if (column < 0 || column >= widths_.size()) return;
    widths_[column] = 0;
    FitColumns();
}

void TListView::FitColumns() {
    QHeaderView *columns = horizontalHeader();
    const int last = columns->count() - 1;
    if (last < 0) return;
    // The room the columns of set widths leave, shared by those that follow the window;
    // the last takes what is left, or its own width where that is more.
    int room = viewport()->width();
    std::vector<int> following;
    for (int i = 0; i < last; ++i) {
        if (widths_.value(i) > 0)
            room -= columns->sectionSize(i);
        else
            following.push_back(i);
    }
    const int share = std::max(NarrowestText, room / static_cast<int>(following.size() + 1));
    std::vector<std::pair<int, int>> sizes;
    for (const int i : following) {
        sizes.emplace_back(i, share);
        room -= share;
    }
    const int set = widths_.value(last);
    sizes.emplace_back(last, std::max(room, set > 0 ? set : NarrowestText));
    fitting_ = true;
    for (const auto &[column, width] : sizes)
        if (columns->sectionSize(column) != width) columns->resizeSection(column, width);
    fitting_ = false;
}

void TListView::resizeEvent(QResizeEvent *event) {
    // Also the viewport's, which the scroll area passes here.
    QTableView::resizeEvent(event);
    FitColumns();
}

int TListView::HeightFor(int rows) const {
    const QHeaderView *columns = horizontalHeader();
    const int header = columns->isHidden() ? 0 : columns->sizeHint().height();
    return 2 * frameWidth() + header + rows * RowHeight();
}

int TListView::ComfortableHeight() const {
    const QScrollBar *across = horizontalScrollBar();
    return HeightFor(ComfortableRows) + (across->isVisible() ? across->height() : 0);
}

QSize TListView::minimumSizeHint() const {
    QSize size = QTableView::minimumSizeHint();
    size.setHeight(HeightFor(MinimumRows));
    return size;
}

void TListView::SetItemCount(int count) {
    model_->SetCount(count);
}

int TListView::TopIndex() const {
    return rowAt(0);
}

int TListView::FocusedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TListView::FocusedEntry() const {
    const int row = FocusedIndex();
    return row < 0 ? -1 : static_cast<int>(model_->EntryAt(row));
}

void TListView::ClearSelectionNow() {
    {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->clearSelection();
    }
    viewport()->update();
}

void TListView::RedrawRows(int first, int last) {
    model_->RowsChanged(first, last);
}
