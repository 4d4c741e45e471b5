#pragma once
// The entry list: a view that holds nothing but a row count and asks for each
// cell as it draws it. Row i is entry i of the talk table, unless a filter shows only
// some entries: then the model keeps which entry each row shows.
#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <vector>

struct TTableChange;
class TTableDocument;

class TEntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IndexColumn, MiscColumn, TextColumn, ColumnCount };
    // After the three, while a reference table is open.
    static constexpr int ReferenceColumn = ColumnCount;
    // Asked for a cell of an entry (not of a row).
    using CellSource = std::function<QVariant(int entry, int column)>;

    explicit TEntryListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void SetCellSource(CellSource source) { source_ = std::move(source); }
    // The rows follow the document's changes from now on.
    void Follow(TTableDocument *document);
    // Rows are added or taken away at the end only, so whatever the view keeps per
    // row position (selection, focus) stays at its position; every row is redrawn.
    // Also drops a filter: every entry shows again.
    void SetCount(int count);
    void RowsChanged(int first, int last);

    // Shows only these entries (ascending) of a table of tableCount entries, each in
    // the row of its position here.
    void SetRowMap(std::vector<std::uint32_t> entries, std::uint32_t tableCount);
    // The table's entry count as the rows know it, filtered or not.
    std::uint32_t TableCount() const { return tableCount_; }
    void SetReferenceColumn(bool shown);
    bool IsFiltered() const { return filtered_; }
    const std::vector<std::uint32_t> &RowMap() const { return rows_; }
    std::uint32_t EntryAt(int row) const;
    // The row that shows entry, or -1 while the filter hides it.
    int RowOf(std::uint32_t entry) const;
    // The first row that shows entry or a later one; the row count when none does.
    int RowAtOrAfter(std::uint32_t entry) const;
    // Entries inserted or removed in the table, for a filtered list: the rows keep
    // naming the same entries, and inserted entries show. Rows are added or taken
    // away at the end, as SetCount does.
    void EntriesInserted(std::uint32_t first, std::uint32_t count);
    void EntriesRemoved(std::uint32_t first, std::uint32_t count);
    // Redraws the rows of entries first..last.
    void EntriesChanged(std::uint32_t first, std::uint32_t last);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // SetCount dropped the filter.
    void FilterDropped();

private:
    // Brings the row count to rows_'s size and redraws every row.
    void CountFromRows();
    void TableChanged(const TTableChange &change);

    int count_ = 0;
    CellSource source_;
    TTableDocument *document_ = nullptr;
    bool filtered_ = false;
    bool referenceColumn_ = false;
    std::uint32_t tableCount_ = 0;
    std::vector<std::uint32_t> rows_;  // while filtered: the entry of each row
};

class TListView : public QTableView {
    Q_OBJECT
public:
    explicit TListView(QWidget *parent = nullptr);

    TEntryListModel *Model() const { return model_; }
    void SetItemCount(int count);
    int ItemCount() const { return model_->rowCount(); }
    // The row at the top of the visible area, or -1 when the list is empty.
    int TopIndex() const;
    // The row with the focus rectangle, or -1.
    int FocusedIndex() const;
    // The entry of the focused row, or -1.
    int FocusedEntry() const;
    void RedrawRows(int first, int last);
    // Clears the selection and redraws the rows. The view would otherwise work out the
    // region of every selected block, which takes seconds for 100,000 separate rows.
    void ClearSelectionNow();
    // Brings pending row-count changes into the scroll range at once.
    void LayOutNow() { executeDelayedItemsLayout(); }
    // Typing a letter selects nothing: the next Del or Ins must act on the row the
    // user picked.
    void keyboardSearch(const QString &) override {}

    // The height of every row.
    int RowHeight() const;
    // The columns' widths as set by hand (or restored), by column; 0 for a text column
    // that follows the window. The columns that follow the window share the room the
    // others leave, and the last column takes the rest, or its own width where that is
    // more.
    QList<int> ColumnWidths() const;
    void SetColumnWidths(const QList<int> &widths);
    // The column follows the window again, whatever width it was given.
    void FollowWindow(int column);
    // Low enough for a small window, high enough to leave a few rows in view.
    QSize minimumSizeHint() const override;
    // The height below which the panes beside the list give way to it.
    int ComfortableHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Widths as ColumnWidths() says.
    void FitColumns();
    // The list's height with rows rows in view.
    int HeightFor(int rows) const;

    TEntryListModel *model_;
    QList<int> widths_;  // by column, as ColumnWidths()
    bool fitting_ = false;
};
