#pragma once
// How far the translation is, at a glance: a strip beside the list's scroll bar that
// shows over the whole list where the entries that need work are, coloured by kind (a
// click goes there), and View › Progress, a window with the figures per run of entries
// and per check. Both draw what TProgressCommands counted; neither counts anything.
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/commands/ProgressCommands.h"

class QLabel;
class QTableWidget;
class QTimer;
class TCheckCommands;
class TEntryCommands;
class TListView;
class TWorkCommands;

// The strip: one summary per pixel row of the list's rows that fall on it (the kinds
// of work among them), made in slices when the rows or their kinds change, so that
// painting only draws the summaries.
class TProgressStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int StripWidth = 6;

    TProgressStrip(TProgressCommands &progress, TWorkCommands &work, TEntryCommands &entries,
                   TListView *list);

    // The kinds of work (a set of TWorkCommands::Kind) of the rows on pixel row y.
    unsigned KindsAt(int y) const;
    // The pixel rows row spans.
    std::pair<int, int> PixelsOf(int row) const;
    // Whether the summaries are being made.
    bool IsBusy() const;
    // Makes what waits at once (for a benchmark and tests).
    void Finish();
    // The colour of the most pressing kind of a set.
    static QColor ColourOf(unsigned kinds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows on pixel row p: [first, end).
    std::pair<int, int> RowsOf(int p) const;
    unsigned Summarize(int p) const;
    void Place();
    void RemakeAll();
    void RowsChanged(int first, int last);
    void Slice();

    TProgressCommands &progress_;
    TWorkCommands &work_;
    TEntryCommands &entries_;
    TListView *list_;
    QWidget *viewport_ = nullptr;
    QTimer *timer_;
    std::vector<std::uint8_t> buckets_;
    int rows_ = 0;  // the row count the summaries are of
    // Summaries made up to here (buckets_.size() when done).
    int made_ = 0;
};

// A bar per run of entries, each bar split into translated, with findings, needs
// review and untranslated.
class TProgressChart : public QWidget {
    Q_OBJECT
public:
    explicit TProgressChart(QWidget *parent = nullptr);
    struct Range {
        std::uint32_t first = 0, last = 0;
        TProgressShare share;
    };
    void SetRanges(std::vector<Range> ranges);
    const std::vector<Range> &Ranges() const { return ranges_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Range> ranges_;
};

class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    // At most this many runs of entries in the chart.
    static constexpr std::uint32_t MostRanges = 20;
    enum Column { CheckColumn, FindingsColumn, IgnoredColumn, ColumnCount };

    TProgressWindow(TProgressCommands &progress, TCheckCommands &checks, QWidget *parent);

    QLabel *Summary = nullptr;
    TProgressChart *Chart = nullptr;
    QTableWidget *Checks = nullptr;

    // Shows the window and brings it to the front.
    void ShowWindow();
    // The figures again (while shown; soon after a change).
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RefreshLater();

    TProgressCommands &progress_;
    TCheckCommands &checks_;
    QTimer *later_;
};
