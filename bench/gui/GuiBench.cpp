// tlk_gui_bench [PATH]: times the editor over the 1,000,000-entry benchmark table
// (written to PATH, or to a temporary file) against the talk table alone, then its
// spelling, and what follows a change of code page or dictionary: for each, the longest
// time the window handled no event. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/CheckCommands.h"
#include "app/commands/CodePageCommands.h"
#include "app/commands/ReplaceCommands.h"
#include "app/commands/SpellCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "app/views/FilterBar.h"
#include "app/views/StatusPanels.h"
#include "app/window/Application.h"
#include "app/window/frmMain.h"
#include "bench/BenchData.h"
#include "forms/frmFind.h"
#include "forms/frmGoTo.h"
#include "forms/frmReplace.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "tlk/CodePageGuess.h"

namespace {

constexpr int Runs = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak and current resident memory of this process, in MiB.
std::pair<double, double> Memory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double peak = 0, now = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("VmRSS:", 0) == 0) now = std::stod(line.substr(6)) / 1024.0;
    }
    return {peak, now};
}

double Millis(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

// The processor time of the calling thread: a pause much longer than it was spent
// waiting for the processor (a machine busy with other work), not working.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs action once a modal window is up: looked for every millisecond, since a command
// may read a file first while the window goes on.
void OnNextModal(std::function<void()> action) {
    auto *poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
        if (QApplication::activeModalWidget() == nullptr) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The runs neither read nor change the user's remembered window and recent files.
    QTemporaryDir settingsDir;
    // The editor's settings are in the system's format, which setPath does not move.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    SetUpApplication(app);

    const std::string path =
        argc > 1 ? argv[1] : QDir::temp().filePath("tlk_gui_bench.tlk").toStdString();
    benchdata::TableStats stats;
    std::string error;
    if (!benchdata::WriteTable(path, benchdata::DefaultEntries, benchdata::DefaultSeed, &stats,
                               &error)) {
        std::fprintf(stderr, "tlk_gui_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("table: %s, %u entries, %llu bytes\n", path.c_str(), stats.entries,
                static_cast<unsigned long long>(stats.fileBytes));
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));

    // The talk table alone: attach and load header, records and every text.
    std::vector<double> coreLoad, coreFind, coreGuess;
    double coreGrowth = 0;
    for (int run = 0; run < Runs; ++run) {
        TTLK table;
        const double before = Memory().second;
        QElapsedTimer t;
        t.start();
        table.SetFileName(path.c_str());
        table.LoadData();
        const std::uint32_t count = table.GetCount();
        coreLoad.push_back(Millis(t));
        if (run == 0) coreGrowth = Memory().second - before;
        t.restart();
        const std::uint32_t found = table.FindText(benchdata::MissingWord, 0);
        coreFind.push_back(Millis(t));
        t.restart();
        const std::string guessed = tlk::SuggestCodePage(table);
        coreGuess.push_back(Millis(t));
        if (count != stats.entries || found != NotFound || !guessed.empty()) return 1;
    }
    const auto [corePeak, coreNow] = Memory();

    gui::MessageBoxSeam boxes;
    gui::FileDialogSeam files;
    // The runs below time the table alone, without spelling; it is timed on its own.
    settings::Open()->setValue(
        settings::FileKey(QStringLiteral("Spelling"), QString::fromStdString(path)), QString());
    CreateForms();
    frmMain->show();
    QApplication::processEvents();
    TListView *list = frmMain->ListView1;

    std::vector<double> open, gotoLast, findNone, scrollEnd, deleteRows, undoDelete;
    std::vector<double> refilter, replaceAll, undoReplace;
    double refilterPause = 0;
    QString replaced;  // what the status bar said
    const std::string FilterWord = "drag";
    std::vector<std::vector<double>> keystroke(FilterWord.size());
    int filtered = 0;
    double guiGrowth = 0;
    for (int run = 0; run < Runs; ++run) {
        // File, Open until the list has drawn its first rows.
        const double before = Memory().second;
        files.QueueFile(QString::fromStdString(path));
        QElapsedTimer t;
        t.start();
        frmMain->Open1->trigger();
        list->viewport()->repaint();
        open.push_back(Millis(t));
        if (list->ItemCount() != static_cast<int>(stats.entries) || !boxes.shown.empty()) {
            std::fprintf(stderr, "tlk_gui_bench: the table did not open\n");
            return 1;
        }
        QApplication::processEvents();
        if (run == 0) guiGrowth = Memory().second - before;

        // Go to the last entry: from Ok until the list shows it.
        QElapsedTimer g;
        OnNextModal([&] {
            frmGoTo->Edit1->setText(QString::number(stats.entries - 1));
            g.start();
            frmGoTo->Button1Click();
        });
        frmMain->Goto1->trigger();
        list->viewport()->repaint();
        gotoLast.push_back(Millis(g));
        if (list->FocusedIndex() != static_cast<int>(stats.entries) - 1) return 1;

        // Find a word no entry holds: from Ok until the not-found box.
        QElapsedTimer f;
        OnNextModal([&] {
            frmFind->Edit1->setText(QString::fromLatin1(benchdata::MissingWord));
            f.start();
            frmFind->Button1Click();
        });
        boxes.onShow = [&](const gui::Message &) { findNone.push_back(Millis(f)); };
        frmMain->Find1->trigger();
        boxes.onShow = nullptr;
        if (boxes.shown.size() != 1 || boxes.shown[0].caption != "String not found!") return 1;
        boxes.shown.clear();

        // Scrolling from the top to the end of the list and drawing it.
        list->scrollToTop();
        list->viewport()->repaint();
        QElapsedTimer s;
        s.start();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->viewport()->repaint();
        scrollEnd.push_back(Millis(s));
        QApplication::processEvents();

        // Delete every tenth row (100,000 separate rows), then undo it: from the command
        // until the list has drawn the result.
        QItemSelection every10th;
        for (int r = 0; r < 1000000; r += 10)
            every10th.append(
                QItemSelectionRange(list->Model()->index(r, 0), list->Model()->index(r, 2)));
        list->selectionModel()->select(every10th, QItemSelectionModel::ClearAndSelect);
        QElapsedTimer d;
        d.start();
        frmMain->DeleteEntry1->trigger();
        list->viewport()->repaint();
        deleteRows.push_back(Millis(d));
        if (list->ItemCount() != static_cast<int>(stats.entries) - 100000) return 1;
        d.restart();
        frmMain->Undo1->trigger();
        list->viewport()->repaint();
        undoDelete.push_back(Millis(d));
        if (list->ItemCount() != static_cast<int>(stats.entries)) return 1;
        QApplication::processEvents();

        // The live filter: "drag" typed one key at a time, each keystroke timed until
        // the list has drawn the entries that pass. The first scans the whole table,
        // the others only what the one before let through.
        TFilterBar *bar = frmMain->FilterBar1;
        QString typed;
        for (std::size_t key = 0; key < FilterWord.size(); ++key) {
            typed += QLatin1Char(FilterWord[key]);
            QElapsedTimer k;
            k.start();
            bar->FilterEdit->setText(typed);
            while (bar->IsRunning()) QApplication::processEvents();
            list->viewport()->repaint();
            keystroke[key].push_back(Millis(k));
        }
        if (!list->Model()->IsFiltered() || list->ItemCount() == 0) return 1;
        filtered = list->ItemCount();

        // An entry of the filtered list edited so that it no longer passes: from the
        // step until the list has drawn the result without it, and the longest the
        // window went without its events meanwhile (the step, then each slice).
        {
            TTableDocument &document = *frmMain->Document;
            const std::uint32_t leaving = list->Model()->EntryAt(0);
            TEntryValues values;
            values.misc = QByteArray(frmMain->Tlk.GetMisc(leaving));
            values.text = QByteArray("Nothing to see here.");
            values.unk1 = frmMain->Tlk.GetUnk1(leaving);
            values.unk2 = frmMain->Tlk.GetUnk2(leaving);
            QElapsedTimer total;
            total.start();
            document.Edit(leaving, values);
            double longest = Millis(total);
            while (bar->IsRunning()) {
                QElapsedTimer step;
                step.start();
                QApplication::processEvents();
                longest = std::max(longest, Millis(step));
            }
            list->viewport()->repaint();
            refilter.push_back(Millis(total));
            refilterPause = std::max(refilterPause, longest);
            if (list->Model()->RowOf(leaving) >= 0 || !boxes.shown.empty()) return 1;
            frmMain->Undo1->trigger();
            while (bar->IsRunning()) QApplication::processEvents();
        }
        bar->Clear();
        QApplication::processEvents();

        // Replace All of a common word, then its undo: each from the command until the
        // list has drawn the result. The undo selects the step's first entry alone.
        {
            TReplaceCommands *replacer = frmMain->Replacer;
            replacer->Show();
            TfrmReplace *dialog = replacer->Dialog();
            dialog->FindEdit->setText(QStringLiteral("dragon"));
            dialog->ReplaceEdit->setText(QStringLiteral("wyvern"));
            QElapsedTimer r;
            r.start();
            dialog->ReplaceAllButton->click();
            list->viewport()->repaint();
            replaceAll.push_back(Millis(r));
            replaced = frmMain->Status->PanelMessage->text();
            dialog->close();
            QApplication::processEvents();
            r.restart();
            frmMain->Undo1->trigger();
            list->viewport()->repaint();
            undoReplace.push_back(Millis(r));
            if (!replaced.startsWith(QStringLiteral("Replaced")) ||
                list->selectionModel()->selection().size() != 1)
                return 1;
            QApplication::processEvents();
        }
    }
    const auto [guiPeak, guiNow] = Memory();

    // Compare with the table itself as the reference: from the file's choice until the
    // page question (the reference read whole and its page guessed from its bytes), and
    // from the answer until the list shows the reference column.
    double referenceAsk = -1, referenceShown = -1;
    std::vector<double> resizeSteps, largePaint;
    int largeRows = 0;
    {
        files.QueueFile(QString::fromStdString(path));
        QElapsedTimer r;
        OnNextModal([&] {
            referenceAsk = Millis(r);
            if (auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                r.restart();
                ask->accept();
            }
        });
        r.start();
        frmMain->CompareWith1->trigger();
        list->viewport()->repaint();
        referenceShown = Millis(r);
        if (list->Model()->columnCount() != 4) {
            std::fprintf(stderr, "tlk_gui_bench: the reference did not open\n");
            return 1;
        }
        // With the reference column, the window made large and back to its first-run size:
        // from the resize until the list has drawn its rows at the new size (the columns
        // follow the window), and one repaint of the large list (every cell's text drawn
        // on the common baseline, cut where it does not fit).
        for (int run = 0; run < Runs; ++run) {
            for (const QSize size : {QSize(1920, 1200), QSize(607, 416)}) {
                QElapsedTimer t;
                t.start();
                frmMain->resize(size);
                QApplication::processEvents();
                list->viewport()->repaint();
                resizeSteps.push_back(Millis(t));
            }
            frmMain->resize(1920, 1200);
            QApplication::processEvents();
            QElapsedTimer p;
            p.start();
            list->viewport()->repaint();
            largePaint.push_back(Millis(p));
            largeRows = list->viewport()->height() / std::max(1, list->rowHeight(0));
            frmMain->resize(607, 416);
            QApplication::processEvents();
        }
        frmMain->CloseReference1->trigger();
        QApplication::processEvents();
    }

    // What the findings pane shows of the spelling: unknown words, their occurrences.
    const auto unknown = [] {
        return std::to_string(frmMain->Checks->UnknownWordCount()) + " unknown words, " +
               std::to_string(frmMain->Checks->UnknownOccurrences()) + " occurrences";
    };
    // Spelling the whole table for the findings pane, in slices between events: from
    // the dictionary's arrival until the pane shows every unknown word, and the longest
    // the window went without handling its events meanwhile.
    double spellTotal = -1, spellLongest = 0, spellLongestCpu = 0;
    std::string spellFindings;
    frmMain->Findings1->setChecked(true);
    frmMain->Spelling->Choose(QStringLiteral("en_US"));
    frmMain->Spelling->WaitForLoad();
    if (frmMain->Spelling->IsReady()) {
        QElapsedTimer total;
        total.start();
        double cpu = ThreadCpuMs();
        frmMain->Checks->SetSpelling(frmMain->Spelling->Checker());
        spellLongest = Millis(total);
        spellLongestCpu = ThreadCpuMs() - cpu;
        while (frmMain->Checks->SpellingProgress() >= 0) {
            QElapsedTimer step;
            step.start();
            cpu = ThreadCpuMs();
            QApplication::processEvents();
            if (Millis(step) > spellLongest) {
                spellLongest = Millis(step);
                spellLongestCpu = ThreadCpuMs() - cpu;
            }
        }
        spellTotal = Millis(total);
        spellFindings = unknown();
    }

    // What follows a change of page or dictionary while spelling is on (a Russian
    // translation read in the wrong page, then in its own with the right dictionary):
    // from the change until the pane shows every finding again, and the longest the
    // window went without handling its events meanwhile.
    struct Followed {
        const char *what;
        double total = -1, longest = 0, longestCpu = 0;
        std::string findings = {};
    };
    std::vector<Followed> followed;
    const auto follow = [&](const char *what, const std::function<void()> &change) {
        Followed f{what};
        QElapsedTimer total;
        total.start();
        const double cpu = ThreadCpuMs();
        change();
        f.longest = Millis(total);
        f.longestCpu = ThreadCpuMs() - cpu;
        const auto busy = [] {
            return frmMain->Checks->SpellingProgress() >= 0 || frmMain->Spelling->IsBusy() ||
                   frmMain->FilterBar1->IsRunning();
        };
        while (busy()) {
            QElapsedTimer step;
            step.start();
            const double cpu = ThreadCpuMs();
            QApplication::processEvents();
            if (Millis(step) > f.longest) {
                f.longest = Millis(step);
                f.longestCpu = ThreadCpuMs() - cpu;
            }
        }
        f.total = Millis(total);
        f.findings = unknown();
        followed.push_back(f);
    };
    if (frmMain->Spelling->IsReady()) {
        follow("page 1252 -> 1251, en_US chosen",
               [] { frmMain->CodePages->ChooseCodePage(QStringLiteral("windows-1251")); });
        follow("dictionary en_US -> ru_RU",
               [] { frmMain->Spelling->Choose(QStringLiteral("ru_RU")); });
        follow("page 1251 -> 1252, ru_RU chosen",
               [] { frmMain->CodePages->ChooseCodePage(QStringLiteral("windows-1252")); });
        follow("dictionary ru_RU -> en_US",
               [] { frmMain->Spelling->Choose(QStringLiteral("en_US")); });
        // The same table opened as the first time: its dictionary suggested, by the page
        // and then by the texts (English whatever the page).
        settings::Open()->remove(
            settings::FileKey(QStringLiteral("Spelling"), QString::fromStdString(path)));
        files.QueueFile(QString::fromStdString(path));
        frmMain->Open1->trigger();
        follow("open again, dictionary suggested", [] {});
        follow("page 1252 -> 1251, suggested",
               [] { frmMain->CodePages->ChooseCodePage(QStringLiteral("windows-1251")); });
    }

    const auto [spellPeak, spellNow] = Memory();

    auto list_ = [](const std::vector<double> &v) {
        std::string s;
        for (double x : v) s += " " + std::to_string(static_cast<int>(x + 0.5));
        return s;
    };
    std::printf(
        "runs, ms: core load%s; open%s (the first opens into an empty window, the\n"
        "others first release the table opened before)\n",
        list_(coreLoad).c_str(), list_(open).c_str());
    std::printf("core load (SetFileName + LoadData + GetCount): median %.1f ms\n",
                Median(coreLoad));
    std::printf(
        "open until first rows painted:                 median %.1f ms (%.2fx the core load)\n",
        Median(open), Median(open) / Median(coreLoad));
    std::printf("go to last entry, Ok until painted:            median %.2f ms\n",
                Median(gotoLast));
    std::printf(
        "find with no hit, Ok until the box:            median %.1f ms (core FindText %.1f ms)\n",
        Median(findNone), Median(coreFind));
    std::printf("scroll top to end and paint:                   median %.2f ms\n",
                Median(scrollEnd));
    std::printf(
        "window 607x416 <-> 1920x1200 with the reference, until painted: median %.1f ms, "
        "longest %.1f ms; repaint of the large list: median %.1f ms (%d rows in view)\n",
        Median(resizeSteps), *std::max_element(resizeSteps.begin(), resizeSteps.end()),
        Median(largePaint), largeRows);
    std::string keys;
    double worst = 0;
    for (std::size_t key = 0; key < keystroke.size(); ++key) {
        keys += (key > 0 ? " / " : "") + std::to_string(Median(keystroke[key])).substr(0, 5);
        worst = std::max(worst, *std::max_element(keystroke[key].begin(), keystroke[key].end()));
    }
    std::printf(
        "filter keystrokes \"%s\" until painted:     medians %s ms, worst %.1f ms (%d rows)\n",
        FilterWord.c_str(), keys.c_str(), worst, filtered);
    std::printf("delete 100,000 separate rows, until painted:  median %.1f ms\n",
                Median(deleteRows));
    std::printf("undo that delete, until painted:               median %.1f ms\n",
                Median(undoDelete));
    std::printf(
        "compare with (1,000,000-entry reference):    %.0f ms until the page question (its "
        "page guessed in %.0f ms), %.0f ms from the answer until painted\n",
        referenceAsk, Median(coreGuess), referenceShown);
    std::printf(
        "an entry edited out of the filter, until shown: median %.1f ms, longest pause %.1f ms\n",
        Median(refilter), refilterPause);
    std::printf("Replace All \"dragon\", until painted:          median %.1f ms (%s)\n",
                Median(replaceAll), qPrintable(replaced));
    std::printf("undo that Replace All, until painted:          median %.1f ms\n",
                Median(undoReplace));
    if (spellTotal >= 0)
        std::printf(
            "spelling for the findings pane (en_US):        %.0f ms until shown, longest pause "
            "%.0f ms (%.0f ms of it on the window's thread; %s)\n",
            spellTotal, spellLongest, spellLongestCpu, spellFindings.c_str());
    else
        std::printf("spelling for the findings pane: no en_US dictionary\n");
    for (const Followed &f : followed)
        std::printf(
            "%-34s %.0f ms until the findings show, longest pause %.0f ms (%.0f ms of it on the "
            "window's thread; %s)\n",
            f.what, f.total, f.longest, f.longestCpu, f.findings.c_str());
    if (!followed.empty())
        std::printf("memory after the spelling: peak %.0f MiB now %.0f MiB\n", spellPeak, spellNow);
    std::printf("resident growth on loading: core alone %.1f MiB, editor's Open %.1f MiB\n",
                coreGrowth, guiGrowth);
    std::printf(
        "memory: after core loads peak %.0f MiB now %.0f MiB; with the editor peak %.0f MiB now "
        "%.0f MiB\n",
        corePeak, coreNow, guiPeak, guiNow);
    DestroyForms();
    return 0;
}
