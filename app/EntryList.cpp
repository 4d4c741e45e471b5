/*
 * Feeds a table view from a row count and a callback, so that only the cells being drawn are ever
 * fetched. TListView owns a TEntryListModel and passes count changes and redraws to it; the model
 * turns them into Qt's row and data signals and asks its cell source for contents. The delegate
 * then folds line breaks so that a cell stays on one line.
 */
#include "app/EntryList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

// A negative count is taken as 0. Qt needs count_ to change between the begin and end calls, and
// their row ranges are inclusive: going from 10 to 12 rows inserts rows 10 to 11, going back
// removes the same two.
void TEntryListModel::SetCount(int count) {
    if (count < 0) count = 0;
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

// A range that does not fit is dropped whole, not clipped: with 10 rows, 8 to 10 redraws nothing.
void TEntryListModel::RowsChanged(int first, int last) {
    if (first < 0 || last >= count_ || first > last) return;
    Q_EMIT dataChanged(index(first, 0), index(last, ColumnCount - 1), {Qt::DisplayRole});
}

// A valid parent is a cell, and cells have no children in a table.
int TEntryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count_;
}

int TEntryListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEntryListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !source_) return QVariant();
    if (index.row() >= count_) return QVariant();
    return source_(index.row(), index.column());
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
    }
    return QVariant();
}

Qt::ItemFlags TEntryListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

namespace {
// A cell keeps to one line: each line break of its text (LF, CR or CR LF) is drawn
// as a return arrow, so that the lines do not run into each other.
class SingleLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // CR LF goes first so that the pair gives one arrow and not two: "a\r\nb\rc" becomes
    // "a\nb\rc", then "a\nb\nc", then two arrows.
    QString displayText(const QVariant &value, const QLocale &) const override {
        QString text = value.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\n'), QChar(0x21B5));
        return text;
    }
};
}  // namespace

TListView::TListView(QWidget *parent) : QTableView(parent), model_(new TEntryListModel(this)) {
    setModel(model_);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    setItemDelegate(new SingleLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab then moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);

    // Fixed, equal row heights: nothing is measured per row, whatever the count.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered so that the header's minimum cannot hold the rows taller than the font height plus 2
    // pixels.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 2);

    QHeaderView *columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    columns->resizeSection(TEntryListModel::IndexColumn, 60);
    columns->resizeSection(TEntryListModel::MiscColumn, 130);
    columns->resizeSection(TEntryListModel::TextColumn, 390);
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

// While the signals are blocked, no listener of the selection model hears of the change, so the
// viewport has to be repainted by hand. The current row keeps the focus.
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
