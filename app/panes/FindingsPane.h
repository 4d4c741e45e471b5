#pragma once
// View › Findings: what the translator checks found, one row per finding (index, check,
// message), then the unknown words, one row per word with how often it stands in how many
// entries; sortable, the checks' findings always first, with a count per check above.
// Moving through the findings from the keyboard (arrows, Home, End) selects each
// finding's entry in the list while the pane keeps the focus; double-click or Enter goes
// to the entry, or shows only the entries holding the word. The context menu sets a
// finding or a word aside or takes it back, adds a word to the dictionary, and makes one
// translation of an inconsistent group everyone's, quoting it.
#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/commands/CheckCommands.h"
#include "translation/TranslationChecks.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableView;
class TEntryCommands;
class TFilterBar;
class TListView;
class TStatusPanels;
class TTableDocument;

class TFindingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IndexColumn, CheckColumn, MessageColumn, ColumnCount };
    explicit TFindingsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // The findings, then the unknown words, each followed by the ones set aside (null:
    // not shown), marked so. Kept in the order last sorted. The rows are read where they
    // are, not copied: whoever owns them sets them again before they change.
    void SetRows(const std::vector<tlk::Finding> &findings,
                 const std::vector<tlk::Finding> *ignored, const std::vector<TUnknownWord> &words,
                 const std::vector<TUnknownWord> *ignoredWords);
    // What a row shows: a finding, or else an unknown word.
    const tlk::Finding *FindingAt(int row) const;
    const TUnknownWord *WordAt(int row) const;
    bool IsIgnored(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // By a column, within each group: the findings stay above the words. Column -1 is
    // the order given: findings by index, words most frequent first.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Row {
        bool word;
        std::uint32_t at;  // in findings_ or words_
    };
    // Rows shown and then those set aside, as one sequence.
    template <typename T>
    struct Parts {
        const std::vector<T> *shown = nullptr;
        const std::vector<T> *aside = nullptr;
        std::size_t size() const {
            return (shown ? shown->size() : 0) + (aside ? aside->size() : 0);
        }
        const T &operator[](std::size_t at) const {
            return at < shown->size() ? (*shown)[at] : (*aside)[at - shown->size()];
        }
    };
    void Order();

    Parts<tlk::Finding> findings_;
    std::size_t firstIgnored_ = 0;
    Parts<TUnknownWord> words_;
    std::size_t firstIgnoredWord_ = 0;
    std::vector<Row> rows_;
    int column_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

class TFindingsPane : public QWidget {
    Q_OBJECT
public:
    TFindingsPane(TTableDocument &document, TCheckCommands &checks, TEntryCommands &entries,
                  TListView *list, TFilterBar *filter, TStatusPanels &status,
                  QWidget *parent = nullptr);

    QLabel *Summary = nullptr;
    QCheckBox *ShowIgnored = nullptr;
    QTableView *View = nullptr;
    QAction *GoTo = nullptr;
    QAction *IgnoreFinding = nullptr;
    QAction *UnignoreFinding = nullptr;
    QAction *UseForAll = nullptr;
    QAction *AddToDictionary = nullptr;
    TFindingsModel *Model() const { return model_; }
    // The finding or the unknown word of the current row, or null.
    const tlk::Finding *Current() const;
    const TUnknownWord *CurrentWord() const;
    // What adds a word to the dictionary in use; false when it could not.
    void SetWordLearner(std::function<bool(const QString &word)> learner) {
        learner_ = std::move(learner);
    }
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
    TFilterBar *filter_;
    TStatusPanels &status_;
    TFindingsModel *model_;
    std::function<bool(const QString &)> learner_;
};

// "unknown word "dragn": 3 times in 2 entries", as the pane shows it.
QString UnknownWordText(const TUnknownWord &word);
