#pragma once
// View › Findings: what the translator checks found, one row per finding (index, check,
// message), sortable, with a count per check above. Moving through the findings from
// the keyboard (arrows, Home, End) selects each finding's entry in the list while the
// pane keeps the focus; double-click or Enter goes to the entry. The context menu sets a
// finding aside or takes it back, and makes one translation of an inconsistent group
// everyone's, quoting it.
#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "translation/TranslationChecks.h"

class QAction;
class QCheckBox;
class QLabel;
class QSortFilterProxyModel;
class QTableView;
class TCheckCommands;
class TEntryCommands;
class TListView;
class TStatusPanels;
class TTableDocument;

class TFindingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IndexColumn, CheckColumn, MessageColumn, ColumnCount };
    explicit TFindingsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // The findings shown; ignored ones are marked so.
    void SetFindings(std::vector<tlk::Finding> findings, std::size_t firstIgnored);
    const tlk::Finding &At(int row) const { return findings_[static_cast<std::size_t>(row)]; }
    bool IsIgnored(int row) const { return static_cast<std::size_t>(row) >= firstIgnored_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<tlk::Finding> findings_;
    std::size_t firstIgnored_ = 0;
};

class TFindingsPane : public QWidget {
    Q_OBJECT
public:
    TFindingsPane(TTableDocument &document, TCheckCommands &checks, TEntryCommands &entries,
                  TListView *list, TStatusPanels &status, QWidget *parent = nullptr);

    QLabel *Summary = nullptr;
    QCheckBox *ShowIgnored = nullptr;
    QTableView *View = nullptr;
    QAction *GoTo = nullptr;
    QAction *IgnoreFinding = nullptr;
    QAction *UnignoreFinding = nullptr;
    QAction *UseForAll = nullptr;
    TFindingsModel *Model() const { return model_; }
    // The finding of the current row, or null.
    const tlk::Finding *Current() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void ShowSummary();
    void UpdateActions();
    void GoToCurrent();
    // The list selects the current finding's entry; the focus stays here.
    void FollowCurrent();
    // The entry whose translation "use for all" gives the group: the one the list has
    // in focus when it is one of the group's, otherwise the group's first.
    std::uint32_t SourceOf(const tlk::Finding &group) const;
    QString QuotedText(std::uint32_t entry) const;
    void UseTranslationForAll();

    TTableDocument &document_;
    TCheckCommands &checks_;
    TEntryCommands &entries_;
    TListView *list_;
    TStatusPanels &status_;
    TFindingsModel *model_;
    QSortFilterProxyModel *sorted_;
};
