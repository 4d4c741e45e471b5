/*
 * Keeps the kinds of work and word weight of each entry together with totals that must match them,
 * and puts the totals on the status panel. An entry's share goes into the totals through Add and
 * has to come out with the same stored kinds and words, so nothing else may overwrite a counted
 * entry. Two cursors drive the timer's slices: made_ counts entries for the first time, then
 * looked_ compares their kinds again after new findings. Entries below made_ are in the totals and
 * the rest are not, which is why Refresh passes over the rest. Restart throws all of it away and
 * begins at entry 0.
 */
#include "app/commands/ProgressCommands.h"

#include <QTimer>
#include <algorithm>
#include <type_traits>

#include "app/commands/CheckCommands.h"
#include "app/commands/ReferenceCommands.h"
#include "app/commands/WorkCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/StatusPanels.h"
#include "gui/SliceClock.h"

namespace {
// A slice leaves the window its events well within a frame.
constexpr qint64 SliceNs = 8'000'000;
}  // namespace

// The division rounds down: 1999 of 2000 gives 199900 / 2000 = 99, not 100. A whole of 0 (an empty
// table, or originals without words) gives 0 instead of dividing by zero.
int Percent(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    return static_cast<int>(part * 100 / whole);
}

// A word is counted at its first byte, where a run of spaces ends, so "one  two\n" gives 2 and a
// text of blanks gives 0.
std::uint32_t CountWords(std::string_view text) {
    std::uint32_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

TProgressCommands::TProgressCommands(TTableDocument &document, TReferenceCommands &reference,
                                     TCheckCommands &checks, TWorkCommands &work,
                                     TStatusPanels &status, QObject *parent)
    : QObject(parent),
      document_(document),
      reference_(reference),
      checks_(checks),
      work_(work),
      status_(status),
      timer_(new QTimer(this)) {
    // With an interval of 0 the timer fires each time the event loop has worked off its waiting
    // events, so counting fills the idle time.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { Slice(); });
    connect(&document, &TTableDocument::changed, this,
            [this](const TTableChange &change) { TableChanged(change); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { Restart(); });
    connect(&document, &TTableDocument::openChanged, this, [this] { Restart(); });
    connect(&reference, &TReferenceCommands::referenceChanged, this, [this] { Restart(); });
    connect(&checks, &TCheckCommands::findingsChanged, this, [this] { FindingsChanged(); });
    // Only the kinds are read again here, not the words. The totals are announced once after the
    // whole list, while entryChanged goes out per entry.
    connect(&document, &TTableDocument::stateChanged, this,
            [this](const std::vector<std::uint32_t> &entries) {
                for (const std::uint32_t entry : entries) Refresh(entry, false);
                Q_EMIT countsChanged();
            });
    Restart();
}

TProgressCommands::~TProgressCommands() = default;

// Both cursors stand at Size() when the work is done; either one short of it means that slices
// still have to run.
bool TProgressCommands::IsCounting() const {
    return active_ && (made_ < Size() || looked_ < Size());
}

// Emptying kinds_ makes Size() 0, so a late Slice or Refresh finds nothing to do and KindsAt
// answers 0.
void TProgressCommands::Stop() {
    timer_->stop();
    active_ = false;
    kinds_.clear();
    words_.clear();
    counts_ = {};
    made_ = looked_ = 0;
}

void TProgressCommands::Restart() {
    Stop();
    // The figures of the table or reference before no longer hold.
    status_.ShowProgress(QString());
    active_ = document_.IsOpen() && reference_.Table() != nullptr;
    if (active_) {
        const std::uint32_t count = document_.Count();
        kinds_.assign(count, 0);
        words_.assign(count, 0);
        counts_.entries = count;
        // The number of findings comes whole from the checks and is not summed over the entries,
        // so Add never touches it.
        counts_.findings = checks_.Findings().size() + checks_.UnknownWordCount();
        // Making the figures looks every entry's findings up.
        looked_ = count;
        timer_->start();
    }
    Show();
    Q_EMIT recounted();
    Q_EMIT countsChanged();
}

// kinds_ and words_ are indexed by entry and sized to the table, so a change of another kind than
// Changed cannot be patched in and starts the count over.
void TProgressCommands::TableChanged(const TTableChange &change) {
    if (change.kind != TTableChange::Changed) {
        Restart();
        return;
    }
    if (!active_) return;
    // The 64-bit counter can step past a Last of 4294967295; a 32-bit one would wrap to 0 and
    // never end the loop.
    for (const TLKRange &range : change.rows)
        for (std::uint64_t entry = range.First; entry <= range.Last; ++entry)
            Refresh(static_cast<std::uint32_t>(entry), true);
    Show();
    Q_EMIT countsChanged();
}

void TProgressCommands::FindingsChanged() {
    if (!active_) return;
    // The total is right at once, while the kinds per entry follow in slices. If the first count
    // is still under way, Slice completes it before starting on looked_.
    counts_.findings = checks_.Findings().size() + checks_.UnknownWordCount();
    // Which entries the new findings are about is not told: each entry is looked up
    // again between events. The entries just changed were counted with the new findings
    // already.
    looked_ = 0;
    timer_->start();
    Show();
    Q_EMIT countsChanged();
}

// Weighing by the reference keeps an entry's weight the same while its translation is edited, so
// the share of words moves only with what is translated.
std::uint32_t TProgressCommands::WeightOf(std::uint32_t entry) const {
    const TTLK *reference = reference_.Table();
    if (reference != nullptr && entry < reference->LoadedCount())
        return CountWords(reference->TextView(entry));
    return CountWords(document_.Table().TextView(entry));
}

// A sign of 1 puts the entry's stored share in, -1 takes it out: a total of 10 words less an entry
// of 3 becomes 10 + (-1 * 3) = 7. The kinds overlap, so one entry can raise several totals.
void TProgressCommands::Add(std::uint32_t entry, int sign) {
    const unsigned kinds = kinds_[entry];
    const std::int64_t words = words_[entry];
    const bool translated = (kinds & TWorkCommands::Untranslated) == 0;
    const auto add = [sign](auto &total, bool counts, std::int64_t by = 1) {
        if (counts)
            total = static_cast<std::remove_reference_t<decltype(total)>>(total + sign * by);
    };
    add(counts_.words, true, words);
    add(counts_.translated, translated);
    add(counts_.translatedWords, translated, words);
    add(counts_.untranslated, !translated);
    add(counts_.withFindings, (kinds & TWorkCommands::WithFindings) != 0);
    add(counts_.needsReview, (kinds & TWorkCommands::NeedsReview) != 0);
}

void TProgressCommands::Refresh(std::uint32_t entry, bool words) {
    // Entries not made yet are counted when the slices reach them.
    if (entry >= made_ || entry >= Size()) return;
    const std::uint8_t before = kinds_[entry];
    // Must come before kinds_ and words_ are overwritten: taking out the new values instead of the
    // old would leave the totals off for good.
    Add(entry, -1);
    kinds_[entry] = static_cast<std::uint8_t>(work_.KindsOf(entry));
    if (words) words_[entry] = WeightOf(entry);
    Add(entry, 1);
    if (kinds_[entry] != before) Q_EMIT entryChanged(entry);
}

void TProgressCommands::Slice() {
    const std::uint32_t count = Size();
    if (!active_ || (made_ >= count && looked_ >= count)) {
        timer_->stop();
        return;
    }
    const gui::SliceClock clock(SliceNs);
    const bool making = made_ < count;
    std::uint32_t done = 0;
    while (made_ < count || looked_ < count) {
        if (made_ < count) {
            kinds_[made_] = static_cast<std::uint8_t>(work_.KindsOf(made_));
            words_[made_] = WeightOf(made_);
            Add(made_, 1);
            ++made_;
        } else {
            // The kinds are compared first, so an entry whose kinds stayed the same costs no
            // change of the totals.
            if (static_cast<std::uint8_t>(work_.KindsOf(looked_)) != kinds_[looked_])
                Refresh(looked_, false);
            ++looked_;
        }
        ++done;
        // The clock is read only at every 256th entry to keep it cheap. The limit per slice is at
        // least 1, so each slice gets further.
        if (done >= mostPerSlice_ || ((done & 255u) == 0 && clock.Over())) break;
    }
    // The timer keeps running here, and its next timeout goes on from the cursors.
    if (made_ < count || looked_ < count) return;
    timer_->stop();
    Show();
    if (making) Q_EMIT recounted();
    Q_EMIT countsChanged();
}

// Lifting the entry limit does not lift the clock's, so one call of Slice may not be enough and
// the loop repeats it. While not active, IsCounting is false and nothing runs.
void TProgressCommands::Finish() {
    const std::uint32_t most = mostPerSlice_;
    mostPerSlice_ = UINT32_MAX;
    while (IsCounting()) Slice();
    mostPerSlice_ = most;
}

TProgressShare TProgressCommands::ShareOf(std::uint32_t first, std::uint32_t last) const {
    TProgressShare share;
    // The sum is made in 64 bits so that a last of 4294967295 does not wrap to 0. Entries not
    // counted yet are left out: 10 to 19 with made_ at 15 gives the share of 10 to 14, five
    // entries.
    const std::uint32_t end = std::min<std::uint64_t>(std::uint64_t{last} + 1, made_);
    for (std::uint32_t entry = first; entry < end; ++entry) {
        const unsigned kinds = kinds_[entry];
        if ((kinds & TWorkCommands::Untranslated) != 0)
            ++share.untranslated;
        else if ((kinds & TWorkCommands::NeedsReview) != 0)
            ++share.needsReview;
        else if ((kinds & TWorkCommands::WithFindings) != 0)
            ++share.withFindings;
        else
            ++share.translated;
    }
    return share;
}

QString TProgressCommands::Text() const {
    const TProgressCounts &c = counts_;
    return QStringLiteral("Translated %1% (%2% of words), %3 to review, %4")
        .arg(Percent(c.translated, c.entries))
        .arg(Percent(c.translatedWords, c.words))
        .arg(c.needsReview + c.originalChanged)
        .arg(c.findings == 1 ? QStringLiteral("1 finding")
                             : QStringLiteral("%1 findings").arg(c.findings));
}

void TProgressCommands::Show() {
    if (!active_) {
        status_.ShowProgress(QString());
        return;
    }
    // The figures of a table half counted would mislead: the last ones stay meanwhile.
    if (made_ < Size()) {
        // Restart empties the panel first, so this text goes in once per count and later calls
        // leave it alone.
        if (status_.ProgressText().isEmpty())
            status_.ShowProgress(QStringLiteral("Counting the progress..."));
        return;
    }
    status_.ShowProgress(Text());
}
