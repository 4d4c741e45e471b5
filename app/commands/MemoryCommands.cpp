/*
 * Builds a translation memory from the open table and its reference, with TMX files and further
 * table pairs added, and answers lookups from it. Rebuild sets up a Job; a timer calls MarkSlice
 * on the window's thread until the translated flags are read, then a worker thread does the rest,
 * and Built takes the result over. Stop ends whichever stage is running and comes before each new
 * start. Entries changed during a build are noted and put in afterwards. The finished Job is kept
 * beside the memory, because the pair used for lookups points into it.
 */
#include "app/commands/MemoryCommands.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/commands/ReferenceCommands.h"
#include "app/document/ReferenceTable.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "app/views/StatusPanels.h"
#include "errors/GlobalExceptions.h"
#include "gui/FileDialog.h"
#include "gui/Modal.h"
#include "gui/SliceClock.h"
#include "memory/Tmx.h"

namespace {
const QString FilesKey = QStringLiteral("memory/files");
const QString PairsKey = QStringLiteral("memory/pairs");
const QString SourceKey = QStringLiteral("memory/sourceLanguage");
const QString TargetKey = QStringLiteral("memory/targetLanguage");
const QString MaxKey = QStringLiteral("memory/maxMatches");
const QString MinKey = QStringLiteral("memory/minSimilarity");
// The window's thread reads which entries are translated for about this long at a time.
constexpr qint64 SliceNs = 8'000'000;
}  // namespace

// One build: what it reads (the reference, copies of the pages, the flags read in slices)
// and what it makes. The thread touches nothing else.
struct TMemoryCommands::Job {
    // Atomic because Stop sets it on the window's thread while the worker reads it.
    std::atomic<bool> cancel{false};
    platform::CodePage tablePage, referencePage;
    const TTLK *table = nullptr;
    const TTLK *reference = nullptr;
    std::uint32_t count = 0;
    // Filled in entry order, so its size is also the next entry to read.
    std::vector<bool> translated;
    std::vector<std::string> files;
    std::vector<TMemoryCommands::Pair> pairs;
    std::vector<TReferenceTable::Loaded> loaded;  // the other pairs' tables, two each
    tlk::memory::TmxLanguages languages;
    std::unique_ptr<tlk::memory::TranslationMemory> result;
    QStringList errors;

    // The pair holds addresses of this Job's pages, not copies, so it is good only as long as the
    // Job lives.
    tlk::memory::TablePair Pair() const {
        tlk::memory::TablePair pair;
        pair.table = table;
        pair.reference = reference;
        pair.tablePage = &tablePage;
        pair.referencePage = &referencePage;
        return pair;
    }
};

TMemoryCommands::TMemoryCommands(TTableDocument &document, TReferenceCommands &reference,
                                 TStatusPanels &status, QAction *settings, QWidget *window)
    : QObject(window),
      document_(document),
      reference_(reference),
      status_(status),
      window_(window) {
    const auto store = settings::Open();
    files_ = store->value(FilesKey).toStringList();
    const QStringList pairs = store->value(PairsKey).toStringList();
    // The pairs are stored as one flat list, table then original; a last string without a partner
    // is ignored, so five strings give two pairs.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) pairs_.push_back({pairs[i], pairs[i + 1]});
    sourceLanguage_ = store->value(SourceKey).toString();
    targetLanguage_ = store->value(TargetKey).toString();
    // A stored value that is no number comes out of toInt as 0 and is raised to 1; 12 matches
    // would become 9.
    maxMatches_ = std::clamp(store->value(MaxKey, 5).toInt(), 1, 9);
    minSimilarity_ = std::clamp(store->value(MinKey, 75).toInt(), 1, 100);

    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { MarkSlice(); });
    connect(settings, &QAction::triggered, this, [this] { ShowSettings(); });
    // The build and the lookups work through plain pointers to the reference's table, so both are
    // ended on this signal and not left to referenceChanged.
    connect(&reference, &TReferenceCommands::referenceLeaving, this, [this] {
        Stop();
        memory_.reset();
        builtJob_.reset();
    });
    connect(&reference, &TReferenceCommands::referenceChanged, this, [this] { Rebuild(); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { Rebuild(); });
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.kind != TTableChange::Changed) {
            Rebuild();
            return;
        }
        if (job_) {
            // Read already, or read later: either way put in again once built.
            for (const TLKRange &run : change.rows)
                for (std::uint32_t e = run.First; e <= run.Last; ++e)
                    changedMeanwhile_.push_back(e);
            return;
        }
        if (!memory_) return;
        // The rows come as runs with Last included, so 3 to 5 updates three entries. The first
        // entry Update refuses ends the patching, and everything is built anew.
        for (const TLKRange &run : change.rows)
            for (std::uint32_t e = run.First; e <= run.Last; ++e)
                if (!memory_->Update(e)) {
                    Rebuild();
                    return;
                }
        Q_EMIT memoryChanged();
    });
}

TMemoryCommands::~TMemoryCommands() {
    // A worker still running would go on using the tables, and deleting a running QThread ends the
    // program.
    Stop();
}

void TMemoryCommands::SetSources(const QStringList &files, const QString &source,
                                 const QString &target) {
    files_ = files;
    sourceLanguage_ = source;
    targetLanguage_ = target;
    Store();
    Rebuild();
}

void TMemoryCommands::SetPairs(std::vector<Pair> pairs) {
    pairs_ = std::move(pairs);
    Store();
    Rebuild();
}

// Nothing is rebuilt: Lookup passes the limits with each query, so the signal alone is enough.
// Values out of range are pulled in, 0 to 1 and 12 matches to 9.
void TMemoryCommands::SetLimits(int maxMatches, int minSimilarity) {
    maxMatches_ = std::clamp(maxMatches, 1, 9);
    minSimilarity_ = std::clamp(minSimilarity, 1, 100);
    Store();
    Q_EMIT memoryChanged();
}

void TMemoryCommands::Store() const {
    const auto store = settings::Open();
    store->setValue(FilesKey, files_);
    QStringList pairs;
    for (const Pair &pair : pairs_) pairs << pair.table << pair.original;
    store->setValue(PairsKey, pairs);
    store->setValue(SourceKey, sourceLanguage_);
    store->setValue(TargetKey, targetLanguage_);
    store->setValue(MaxKey, maxMatches_);
    store->setValue(MinKey, minSimilarity_);
}

// The timer goes first so that no slice can start another thread, then the flag, then the wait.
// The Job is let go only after the thread has ended.
void TMemoryCommands::Stop() {
    slices_.stop();
    if (job_) job_->cancel = true;
    if (thread_ != nullptr) {
        // Cancelled, the build stops within a few thousand units.
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    job_.reset();
    changedMeanwhile_.clear();
}

void TMemoryCommands::Rebuild() {
    Stop();
    memory_.reset();
    builtJob_.reset();
    errors_.clear();
    const TTLK *reference = reference_.Table();
    if (!document_.IsOpen() || reference == nullptr) {
        Q_EMIT memoryChanged();
        return;
    }
    auto job = std::make_shared<Job>();
    job->tablePage = document_.Page();
    job->referencePage = reference_.Page();
    job->table = &document_.Table();
    job->reference = reference;
    // Only entries both tables have can form a pair: 100 in the table and 80 in the reference give
    // 80.
    job->count = std::min(document_.Count(), reference->LoadedCount());
    job->translated.reserve(job->count);
    for (const QString &file : files_) job->files.push_back(file.toStdString());
    job->pairs = pairs_;
    job->languages.source = sourceLanguage_.toStdString();
    job->languages.target = targetLanguage_.toStdString();
    job_ = std::move(job);
    // Sent while memory_ is empty, so a lookup made now finds nothing instead of old matches;
    // Built sends it again when the build is over.
    Q_EMIT memoryChanged();
    slices_.start();
}

void TMemoryCommands::MarkSlice() {
    Job &job = *job_;
    const tlk::memory::TablePair pair = job.Pair();
    const gui::SliceClock clock(SliceNs);
    while (job.translated.size() < job.count) {
        const auto entry = static_cast<std::uint32_t>(job.translated.size());
        job.translated.push_back(tlk::memory::IsTranslated(pair, entry));
        // The clock is read after entries 1023, 2047 and so on, once in 1024, to keep its cost out
        // of the loop. After the return the timer, with its interval of 0, calls again once
        // waiting events are handled.
        if ((entry & 1023u) == 1023u && clock.Over()) return;
    }
    slices_.stop();
    // The rest on a thread of its own: the TMX files and the index, over the reference
    // (which does not change) and the flags just read.
    std::shared_ptr<Job> running = job_;
    // The thread holds its own share of the Job and captures nothing else, so members such as
    // files_ and pairs_ can change meanwhile.
    thread_ = QThread::create([running] {
        std::vector<tlk::memory::FileUnits> files;
        for (const std::string &path : running->files) {
            tlk::memory::TmxReadResult read;
            std::string error;
            if (tlk::memory::ReadTmx(path, running->languages, &read, &error))
                files.push_back(std::move(read.units));
            else
                running->errors << QString::fromStdString(error);
            if (running->cancel) return;
        }
        std::vector<tlk::memory::TablePair> others;
        for (const TMemoryCommands::Pair &other : running->pairs) {
            try {
                running->loaded.push_back(TReferenceTable::Load(other.table));
                running->loaded.push_back(TReferenceTable::Load(other.original));
            } catch (GlobalExceptions::Exception *error) {
                running->errors << QStringLiteral("%1: %2").arg(
                    other.table, QString::fromLocal8Bit(error->GetErrorText()));
                delete error;
                // If the original fails after its table was read, the count is odd: with one good
                // pair before, 3 goes back to 2. Later pairs rely on that, taking the last two as
                // theirs.
                if (running->loaded.size() % 2 != 0) running->loaded.pop_back();
                continue;
            }
            // Starts from the open pair, so the other tables are read with the open table's and
            // the reference's code pages; only the tables and the name are replaced.
            tlk::memory::TablePair pair = running->Pair();
            pair.table = running->loaded[running->loaded.size() - 2].table.get();
            pair.reference = running->loaded.back().table.get();
            pair.name = other.table.toStdString();
            others.push_back(pair);
            if (running->cancel) return;
        }
        tlk::memory::TablePair pair = running->Pair();
        pair.translated = &running->translated;
        running->result = tlk::memory::TranslationMemory::Build(&pair, others, std::move(files),
                                                                &running->cancel);
    });
    // With this as context the call is queued to the window's thread. Connected before start, so
    // that even a build that ends at once is heard.
    connect(thread_, &QThread::finished, this, [this, running] { Built(running.get()); });
    thread_->start(QThread::LowPriority);
}

void TMemoryCommands::Built(Job *job) {
    // The notice of a stopped build can still be waiting in the queue. Its lambda keeps that Job
    // alive, so a newer Job cannot have the same address and the comparison holds.
    if (job != job_.get()) return;  // one stopped since
    // finished is sent from the thread before it has quite ended, so it is waited for before the
    // delete.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // Kept and not let go, because pair_ below points at the pages inside this Job.
    builtJob_ = std::move(job_);
    memory_ = std::move(builtJob_->result);
    errors_ = builtJob_->errors;
    pair_ = builtJob_->Pair();
    pair_.table = &document_.Table();
    if (memory_) {
        for (const std::uint32_t entry : changedMeanwhile_)
            if (!memory_->Update(entry)) break;
        // Said only when a file failed: a built memory shows in the pane's matches.
        if (!errors_.isEmpty())
            status_.ShowMessage(QStringLiteral("Translation memory: not read: %1")
                                    .arg(errors_.join(QStringLiteral("; "))));
    }
    changedMeanwhile_.clear();
    Q_EMIT memoryChanged();
}

// Does without the event loop: slices are run directly and the thread is polled for 5 ms at a
// time. Built empties job_, which ends the loop, and the queued finished notice then no longer
// matches job_ and does nothing.
void TMemoryCommands::WaitForBuild() {
    while (job_) {
        if (slices_.isActive()) MarkSlice();
        if (thread_ != nullptr && thread_->wait(5)) Built(job_.get());
    }
}

std::string TMemoryCommands::OriginalOf(std::uint32_t entry) const {
    // memory_ is tested first because pair_.reference is set only by Built and is not to be
    // followed once the memory is gone.
    if (!memory_ || entry >= pair_.reference->LoadedCount()) return {};
    return tlk::memory::PairSourceText(pair_, entry);
}

std::vector<tlk::memory::Match> TMemoryCommands::Lookup(std::uint32_t entry) const {
    if (!memory_ || entry >= document_.Count() || entry >= pair_.reference->LoadedCount())
        return {};
    tlk::memory::LookupOptions options;
    options.maxMatches = static_cast<std::size_t>(maxMatches_);
    options.minSimilarity = minSimilarity_;
    // Left out so that the entry is not offered its own translation as a match.
    options.excludeEntry = entry;
    return memory_->Lookup(OriginalOf(entry), options);
}

void TMemoryCommands::ShowSettings() {
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("MemorySettings"));
    dialog.setWindowTitle(QStringLiteral("Translation memory"));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("MemoryFiles"));
    list->addItems(files_);
    auto *add = new QPushButton(QStringLiteral("Add TMX file..."), &dialog);
    add->setObjectName(QStringLiteral("MemoryAdd"));
    auto *remove = new QPushButton(QStringLiteral("Remove"), &dialog);
    remove->setObjectName(QStringLiteral("MemoryRemove"));
    auto *pairs = new QListWidget(&dialog);
    pairs->setObjectName(QStringLiteral("MemoryPairs"));
    // Edited as a copy whose order matches the list's rows, so that a row number serves both;
    // pairs_ changes only after OK.
    std::vector<Pair> chosenPairs = pairs_;
    const auto pairText = [](const Pair &pair) {
        return QStringLiteral("%1 (original: %2)").arg(pair.table, pair.original);
    };
    for (const Pair &pair : chosenPairs) pairs->addItem(pairText(pair));
    auto *addPair = new QPushButton(QStringLiteral("Add table pair..."), &dialog);
    addPair->setObjectName(QStringLiteral("MemoryAddPair"));
    auto *removePair = new QPushButton(QStringLiteral("Remove"), &dialog);
    removePair->setObjectName(QStringLiteral("MemoryRemovePair"));
    // Takes two dialogs, table then original; cancelling either adds nothing. The captures by
    // reference hold because this function stays on the stack while the modal dialog runs.
    connect(addPair, &QPushButton::clicked, &dialog, [&, pairs] {
        gui::FileDialog table(gui::FileDialog::Kind::Open,
                              QStringLiteral("Translated table (*.tlk)|*.tlk"));
        if (!table.Execute()) return;
        gui::FileDialog original(gui::FileDialog::Kind::Open,
                                 QStringLiteral("Its original (*.tlk)|*.tlk"));
        if (!original.Execute()) return;
        chosenPairs.push_back({table.FileName, original.FileName});
        pairs->addItem(pairText(chosenPairs.back()));
    });
    connect(removePair, &QPushButton::clicked, &dialog, [&, pairs] {
        const int row = pairs->currentRow();
        if (row < 0) return;
        chosenPairs.erase(chosenPairs.begin() + row);
        delete pairs->takeItem(row);
    });
    auto *source = new QLineEdit(sourceLanguage_, &dialog);
    source->setObjectName(QStringLiteral("MemorySource"));
    source->setPlaceholderText(QStringLiteral("as the file says"));
    auto *target = new QLineEdit(targetLanguage_, &dialog);
    target->setObjectName(QStringLiteral("MemoryTarget"));
    target->setPlaceholderText(QStringLiteral("as the file says"));
    auto *most = new QSpinBox(&dialog);
    most->setObjectName(QStringLiteral("MemoryMaxMatches"));
    most->setRange(1, 9);
    most->setValue(maxMatches_);
    auto *least = new QSpinBox(&dialog);
    least->setObjectName(QStringLiteral("MemoryMinSimilarity"));
    least->setRange(1, 100);
    least->setSuffix(QStringLiteral(" %"));
    least->setValue(minSimilarity_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(add, &QPushButton::clicked, &dialog, [list] {
        gui::FileDialog open(gui::FileDialog::Kind::Open,
                             QStringLiteral("TMX files (*.tmx)|*.tmx|All files (*)|*"));
        if (open.Execute() && list->findItems(open.FileName, Qt::MatchExactly).isEmpty())
            list->addItem(open.FileName);
    });
    connect(remove, &QPushButton::clicked, &dialog, [list] { delete list->currentItem(); });

    auto *fileButtons = new QVBoxLayout;
    fileButtons->addWidget(add);
    fileButtons->addWidget(remove);
    fileButtons->addStretch(1);
    auto *filesRow = new QHBoxLayout;
    filesRow->addWidget(list, 1);
    filesRow->addLayout(fileButtons);
    auto *pairButtons = new QVBoxLayout;
    pairButtons->addWidget(addPair);
    pairButtons->addWidget(removePair);
    pairButtons->addStretch(1);
    auto *pairsRow = new QHBoxLayout;
    pairsRow->addWidget(pairs, 1);
    pairsRow->addLayout(pairButtons);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Source language of the files:"), source);
    form->addRow(QStringLiteral("Target language of the files:"), target);
    form->addRow(QStringLiteral("Matches shown:"), most);
    form->addRow(QStringLiteral("Least similarity:"), least);
    auto *column = new QVBoxLayout(&dialog);
    column->addLayout(filesRow, 1);
    column->addLayout(pairsRow, 1);
    column->addLayout(form);
    column->addWidget(buttons);
    // Cancel returns before any member is written. On OK the limits go straight in, as the spin
    // boxes hold them to the ranges SetLimits uses, and one Rebuild covers all the fields.
    if (gui::ShowModal(dialog, window_) != QDialog::Accepted) return;
    QStringList files;
    for (int i = 0; i < list->count(); ++i) files << list->item(i)->text();
    maxMatches_ = most->value();
    minSimilarity_ = least->value();
    if (chosenPairs != pairs_) pairs_ = chosenPairs;
    files_ = files;
    sourceLanguage_ = source->text().trimmed();
    targetLanguage_ = target->text().trimmed();
    Store();
    Rebuild();
}
