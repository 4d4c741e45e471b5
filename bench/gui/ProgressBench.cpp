// tlk_progress_bench [FOLDER]: the progress at a glance on the 1,000,000-entry benchmark
// table translated against a 1,000,000-entry reference, the findings pane and the
// translation pane open: the figures made from scratch, the strip's summaries made and
// painted, the focus moving to another entry until the translation pane has drawn it
// (and until the translation memory's matches follow), the next entry that needs work
// (F8), and one commit in the pane until the list, the findings pane and the status
// bar's figures have followed. For each, the longest time the window handled no event.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/CheckCommands.h"
#include "app/commands/EntryCommands.h"
#include "app/commands/MemoryCommands.h"
#include "app/commands/ProgressCommands.h"
#include "app/document/TableDocument.h"
#include "app/panes/FindingsPane.h"
#include "app/panes/ProgressViews.h"
#include "app/panes/TranslationPane.h"
#include "app/services/Settings.h"
#include "app/views/StatusPanels.h"
#include "app/window/Application.h"
#include "app/window/frmMain.h"
#include "bench/BenchData.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"

namespace {

constexpr int Runs = 5;

double Millis(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Longest(const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
}

// The events run until done() holds: the time until then, and the longest single turn
// of the loop (the longest the window gave no answer), counting the time before the
// first turn from `since`.
std::pair<double, double> RunUntil(const QElapsedTimer &since, const std::function<bool()> &done) {
    double longest = Millis(since);
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents();
        longest = std::max(longest, Millis(turn));
    }
    return {Millis(since), longest};
}

// When the window has drawn the pane's new entry: the pane painted it, and the window's
// paint of that turn is over. The paint is a posted event, delivered before the loop runs
// timers; the pane's own timer for the memory's lookup comes right after it, in the same
// turn, which is why the turn as a whole is no measure of when the texts were seen.
class DrawnWatch : public QObject {
public:
    explicit DrawnWatch(TTranslationPane *pane) : pane_(pane) { qApp->installEventFilter(this); }
    void Arm(const QElapsedTimer *since, int entry) {
        since_ = since;
        entry_ = entry;
        painted_ = false;
        at_ = -1;
    }
    double At() const { return at_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!since_ || at_ >= 0 || pane_->Entry() != entry_) return false;
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == pane_ || pane_->isAncestorOf(widget)) painted_ = true;
        } else if (event->type() == QEvent::Timer && painted_ && watched->parent() == pane_ &&
                   pane_->MatchesPending()) {
            at_ = Millis(*since_);
        }
        return false;
    }

private:
    TTranslationPane *pane_;
    int entry_ = -1;
    bool painted_ = false;
    const QElapsedTimer *since_ = nullptr;
    double at_ = -1;
};

// The generated table as the reference, and a translation of it: a fifth of the texts
// left as the original, a tenth empty, the rest "translated" (letters shifted).
bool WritePair(const std::string &original, const std::string &translation) {
    TTLK table;
    table.SetFileName(original.c_str());
    table.LoadData();
    std::uint64_t rng = 7;
    for (std::uint32_t i = 0; i < table.GetCount(); ++i) {
        rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
        const unsigned roll = static_cast<unsigned>(rng >> 33) % 10;
        if (roll < 2) continue;
        std::string text(table.TextView(i));
        if (roll == 2) {
            text.clear();
        } else {
            for (char &c : text)
                if (c >= 'a' && c <= 'y') ++c;
        }
        table.SetText(i, text.c_str());
    }
    table.SaveTable(translation.c_str());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    SetUpApplication(app);

    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const std::string original = QDir(folder).filePath("original.tlk").toStdString();
    const std::string translation = QDir(folder).filePath("translation.tlk").toStdString();
    benchdata::TableStats stats;
    std::string error;
    if (!benchdata::WriteTable(original, benchdata::DefaultEntries, benchdata::DefaultSeed, &stats,
                               &error)) {
        std::fprintf(stderr, "tlk_progress_bench: %s\n", error.c_str());
        return 1;
    }
    try {
        WritePair(original, translation);
    } catch (...) {
        std::fprintf(stderr, "tlk_progress_bench: cannot write the translation\n");
        return 1;
    }
    std::printf("pair: %u entries against a reference of as many\n", stats.entries);

    gui::MessageBoxSeam boxes;
    gui::FileDialogSeam files;
    settings::Open()->setValue(
        settings::FileKey(QStringLiteral("Spelling"), QString::fromStdString(translation)),
        QString());
    CreateForms();
    frmMain->resize(1280, 900);
    frmMain->show();
    QApplication::processEvents();
    files.QueueFile(QString::fromStdString(translation));
    frmMain->Open1->trigger();
    frmMain->Findings1->setChecked(true);
    files.QueueFile(QString::fromStdString(original));
    // The page question is answered when it comes (the reference is read first).
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            ask->accept();
            answer.stop();
        }
    });
    answer.start();
    // Opening the reference: until the checks, the progress and the strip have followed,
    // and the longest the window gave no answer meanwhile, as a timer ticking every
    // millisecond sees it (in the loops that wait inside the command too).
    QElapsedTimer opening, sinceTick;
    double openingLongest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        openingLongest = std::max(openingLongest, Millis(sinceTick));
        sinceTick.start();
    });
    opening.start();
    sinceTick.start();
    heartbeat.start();
    frmMain->CompareWith1->trigger();
    frmMain->TranslationPane1->setChecked(true);
    QApplication::processEvents();
    TProgressCommands *progress = frmMain->Progress;
    TProgressStrip *strip = frmMain->ProgressStrip;
    TListView *list = frmMain->ListView1;
    if (!progress->IsActive() || frmMain->Document->Count() != stats.entries) {
        std::fprintf(stderr, "tlk_progress_bench: the pair did not open\n");
        return 1;
    }
    const auto idle = [&] {
        return !progress->IsCounting() && !strip->IsBusy() && !frmMain->Checks->IsChecking();
    };
    const double openingTotal = RunUntil(opening, idle).first;
    heartbeat.stop();
    openingLongest = std::max(openingLongest, Millis(sinceTick));

    // The figures from scratch, in slices, until the panel shows them.
    std::vector<double> scratchTotal, scratchLongest;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        progress->Recount();
        const auto [total, longest] = RunUntil(t, [&] { return !progress->IsCounting(); });
        scratchTotal.push_back(total);
        scratchLongest.push_back(longest);
        RunUntil(QElapsedTimer(), idle);
    }
    const QString figures = frmMain->Status->ProgressText();

    // The strip: its summaries made again over the whole list, and one paint.
    std::vector<double> stripMake, stripLongest, stripPaint;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        Q_EMIT progress->recounted();
        const auto [total, longest] = RunUntil(t, [&] { return !strip->IsBusy(); });
        stripMake.push_back(total);
        stripLongest.push_back(longest);
        QElapsedTimer p;
        p.start();
        strip->repaint();
        stripPaint.push_back(Millis(p));
    }

    // The focus moved to another entry: until the window has drawn the pane's texts and
    // findings, then until the memory's matches are painted too.
    TTranslationPane *pane = frmMain->Translation;
    frmMain->Memory->WaitForBuild();
    RunUntil(QElapsedTimer(), idle);
    DrawnWatch drawn(pane);
    std::vector<double> focusShown, focusMatched, focusLongest;
    for (int run = 0; run < Runs; ++run) {
        const int row = 5000 + run * 104729;
        QElapsedTimer t;
        t.start();
        drawn.Arm(&t, row);
        frmMain->Entries->ShowRow(row, false);
        RunUntil(t, [&] {
            return pane->Entry() == row && (drawn.At() >= 0 || !pane->MatchesPending());
        });
        focusShown.push_back(drawn.At() >= 0 ? drawn.At() : Millis(t));
        const auto [total, longest] = RunUntil(t, [&] { return !pane->MatchesPending(); });
        pane->repaint();
        focusMatched.push_back(Millis(t));
        focusLongest.push_back(longest);
        RunUntil(QElapsedTimer(), idle);
    }

    // The next entry that needs work (F8), until the window has drawn it in the list and
    // the pane.
    std::vector<double> nextWork;
    for (int run = 0; run < Runs; ++run) {
        const int from = list->FocusedEntry();
        QElapsedTimer t;
        t.start();
        frmMain->NextNeedingWork1->trigger();
        drawn.Arm(&t, list->FocusedEntry());
        RunUntil(t, [&] {
            return pane->Entry() == list->FocusedEntry() &&
                   (drawn.At() >= 0 || !pane->MatchesPending());
        });
        nextWork.push_back(drawn.At() >= 0 ? drawn.At() : Millis(t));
        if (list->FocusedEntry() <= from) {
            std::fprintf(stderr, "tlk_progress_bench: F8 did not move on\n");
            return 1;
        }
        RunUntil(QElapsedTimer(), idle);
    }
    drawn.Arm(nullptr, -1);

    // One commit in the translation pane (Done and next) until the list, the findings
    // pane and the status bar have drawn it; then until the findings are looked up again
    // for the figures.
    std::vector<double> commitShown, commitSettled, commitLongest;
    for (int run = 0; run < Runs; ++run) {
        const int row = 1000 + run * 7919;
        frmMain->Entries->ShowRow(row, false);
        QApplication::processEvents();
        pane->TextBox->setPlainText(QStringLiteral("Translated in the bench, run %1.").arg(run));
        QElapsedTimer t;
        t.start();
        pane->DoneAndNext();
        list->viewport()->repaint();
        frmMain->FindingsPane1->repaint();
        frmMain->StatusBar1->repaint();
        strip->repaint();
        commitShown.push_back(Millis(t));
        const auto [total, longest] = RunUntil(t, idle);
        commitSettled.push_back(total);
        commitLongest.push_back(longest);
        if (frmMain->Document->Table()
                .TextView(static_cast<std::uint32_t>(row))
                .rfind("Translated in the bench", 0) != 0) {
            std::fprintf(stderr, "tlk_progress_bench: the commit was not stored\n");
            return 1;
        }
    }

    std::printf("figures: %s\n", qPrintable(figures));
    std::printf(
        "opening the reference, until checked and counted: %.0f ms; longest pause %.0f ms\n",
        openingTotal, openingLongest);
    std::printf(
        "figures from scratch, until shown:        median %.0f ms, worst %.0f ms; longest "
        "pause %.1f ms\n",
        Median(scratchTotal), Longest(scratchTotal), Longest(scratchLongest));
    std::printf(
        "strip summaries over the whole list:      median %.1f ms, longest pause %.1f ms (%d "
        "pixel rows)\n",
        Median(stripMake), Longest(stripLongest), strip->height());
    std::printf("strip paint:                              median %.2f ms, worst %.2f ms\n",
                Median(stripPaint), Longest(stripPaint));
    std::printf(
        "focus to another entry, pane drawn:       median %.1f ms, worst %.1f ms; with the "
        "memory's matches: median %.1f ms, longest pause %.1f ms\n",
        Median(focusShown), Longest(focusShown), Median(focusMatched), Longest(focusLongest));
    std::printf("next entry that needs work (F8), drawn:   median %.1f ms, worst %.1f ms\n",
                Median(nextWork), Longest(nextWork));
    std::printf(
        "one commit in the pane, until list, findings pane, status bar and strip drawn: "
        "median %.1f ms, worst %.1f ms\n",
        Median(commitShown), Longest(commitShown));
    std::printf(
        "  and until the findings are looked up again for the figures: median %.0f ms, "
        "longest pause %.1f ms\n",
        Median(commitSettled), Longest(commitLongest));
    DestroyForms();
    return 0;
}
