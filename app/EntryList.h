#pragma once
// The entry list: a view that holds nothing but a row count and asks for each
// cell as it draws it. Row i is entry i of the talk table.
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

class TEntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IndexColumn, MiscColumn, TextColumn, ColumnCount };
    using CellSource = std::function<QVariant(int row, int column)>;

    explicit TEntryListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void SetCellSource(CellSource source) { source_ = std::move(source); }
    // Rows are added or taken away at the end only, so whatever the view keeps per
    // row position (selection, focus) stays at its position; every row is redrawn.
    void SetCount(int count);
    void RowsChanged(int first, int last);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int count_ = 0;
    CellSource source_;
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
    void RedrawRows(int first, int last);
    // Clears the selection and redraws the rows. The view would otherwise work out the
    // region of every selected block, which takes seconds for 100,000 separate rows.
    void ClearSelectionNow();
    // Brings pending row-count changes into the scroll range at once.
    void LayOutNow() { executeDelayedItemsLayout(); }
    // Typing a letter selects nothing: the next Del or Ins must act on the row the
    // user picked.
    void keyboardSearch(const QString &) override {}

private:
    TEntryListModel *model_;
};
