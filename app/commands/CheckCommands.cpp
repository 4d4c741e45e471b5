#include "app/commands/CheckCommands.h"

#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <span>

#include "app/commands/ReferenceCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "gui/Dispose.h"
#include "gui/MessageBox.h"
#include "gui/SliceClock.h"
#include "translation/Spelling.h"

namespace {

// A slice of the checks or of the spelling leaves the window its events well within a
// frame.
constexpr qint64 SliceNs = 8'000'000;

bool IsGroupCheck(tlk::CheckId check) {
    return check == tlk::CheckId::Inconsistent || check == tlk::CheckId::Reused;
}

QStringList ToList(const std::vector<std::string> &words) {
    QStringList list;
    for (const std::string &word : words) list << QString::fromStdString(word);
    return list;
}

std::vector<std::string> FromList(const QStringList &list) {
    std::vector<std::string> words;
    for (const QString &word : list)
        if (!word.trimmed().isEmpty()) words.push_back(word.trimmed().toStdString());
    return words;
}

}  // namespace

tlk::CheckOptions StoredCheckOptions() {
    tlk::CheckOptions options;
    const auto store = settings::Open();
    store->beginGroup(QStringLiteral("checks"));
    // In the editor choosing a dictionary is what turns spelling on.
    options.enabled.set(tlk::Bit(tlk::CheckId::Spelling));
    if (store->contains(QStringLiteral("enabled"))) {
        // The checks the user saw when choosing are as chosen; one added to the program
        // since keeps its default.
        const QStringList known = store->value(QStringLiteral("known")).toStringList();
        const QStringList enabled = store->value(QStringLiteral("enabled")).toStringList();
        for (const tlk::CheckInfo &info : tlk::AllChecks()) {
            const QString key = QString::fromLatin1(info.key);
            const bool seen =
                known.isEmpty() ? info.id < tlk::CheckId::OriginalChanged : known.contains(key);
            if (seen) options.enabled.set(tlk::Bit(info.id), enabled.contains(key));
        }
    }
    options.tokenPattern =
        store->value(QStringLiteral("tokens"), QString::fromUtf8(options.tokenPattern.c_str()))
            .toString()
            .toStdString();
    options.maxRatio = store->value(QStringLiteral("maxRatio"), options.maxRatio).toDouble();
    options.maxRatioShort =
        store->value(QStringLiteral("maxRatioShort"), options.maxRatioShort).toDouble();
    options.minRatio = store->value(QStringLiteral("minRatio"), options.minRatio).toDouble();
    options.minRatioShort =
        store->value(QStringLiteral("minRatioShort"), options.minRatioShort).toDouble();
    options.shortBelow = store->value(QStringLiteral("shortBelow"), options.shortBelow).toUInt();
    options.maxBytes = store->value(QStringLiteral("maxBytes"), options.maxBytes).toUInt();
    if (store->contains(QStringLiteral("doubledExceptions")))
        options.doubledExceptions =
            FromList(store->value(QStringLiteral("doubledExceptions")).toStringList());
    if (store->contains(QStringLiteral("allowedUntranslated")))
        options.allowedUntranslated =
            FromList(store->value(QStringLiteral("allowedUntranslated")).toStringList());
    return options;
}

void StoreCheckOptions(const tlk::CheckOptions &options) {
    const auto store = settings::Open();
    store->beginGroup(QStringLiteral("checks"));
    QStringList enabled;
    for (const tlk::CheckInfo &info : tlk::AllChecks())
        if (options.enabled.test(tlk::Bit(info.id))) enabled << QString::fromLatin1(info.key);
    store->setValue(QStringLiteral("enabled"), enabled);
    QStringList known;
    for (const tlk::CheckInfo &info : tlk::AllChecks()) known << QString::fromLatin1(info.key);
    store->setValue(QStringLiteral("known"), known);
    store->setValue(QStringLiteral("tokens"), QString::fromStdString(options.tokenPattern));
    store->setValue(QStringLiteral("maxRatio"), options.maxRatio);
    store->setValue(QStringLiteral("maxRatioShort"), options.maxRatioShort);
    store->setValue(QStringLiteral("minRatio"), options.minRatio);
    store->setValue(QStringLiteral("minRatioShort"), options.minRatioShort);
    store->setValue(QStringLiteral("shortBelow"), options.shortBelow);
    store->setValue(QStringLiteral("maxBytes"), options.maxBytes);
    store->setValue(QStringLiteral("doubledExceptions"), ToList(options.doubledExceptions));
    store->setValue(QStringLiteral("allowedUntranslated"), ToList(options.allowedUntranslated));
}

TCheckCommands::TCheckCommands(TTableDocument &document, TReferenceCommands &reference,
                               QWidget *window)
    : QObject(window),
      document_(document),
      reference_(reference),
      options_(StoredCheckOptions()),
      tally_(std::make_unique<tlk::SpellingTally>()),
      spellTimer_(new QTimer(this)) {
    checkTimer_ = new QTimer(this);
    spellTimer_->setInterval(0);
    checkTimer_->setInterval(0);
    connect(checkTimer_, &QTimer::timeout, this, [this] {
        if (CheckSlice() || sincePublished_.elapsed() >= 500) Publish();
    });
    // What the slices find is shown when the table is done: showing a large table's
    // findings costs more than spelling it. Meanwhile, how far it is.
    connect(spellTimer_, &QTimer::timeout, this, [this] {
        if (SpellSlice())
            Publish();
        else if (sincePublished_.elapsed() >= 500) {
            sincePublished_.start();
            Q_EMIT spellingProgressed();
        }
    });
    connect(&reference, &TReferenceCommands::referenceChanged, this, [this] { Rebuild(); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { Rebuild(); });
    // What was set aside for a file comes with it; an import keeps it in memory until
    // it is saved.
    connect(&document, &TTableDocument::opened, this, [this] { LoadIgnored(); });
    connect(&document, &TTableDocument::openChanged, this, [this](bool open) {
        if (!open) ignoredFile_.Clear();
    });
    connect(&document, &TTableDocument::stateChanged, this,
            [this](const std::vector<std::uint32_t> &entries) {
                std::vector<TLKRange> rows;
                for (const std::uint32_t entry : entries) rows.push_back({entry, entry});
                if (!rows.empty()) Recheck(rows);
            });
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.kind == TTableChange::Changed)
            Recheck(change.rows);
        else
            Rebuild();
    });
    connect(&document, &TTableDocument::saved, this, [this] { SaveIgnored(); });
}

TCheckCommands::~TCheckCommands() = default;

std::string TCheckCommands::IgnorePath() const {
    const QString path = document_.FilePath();
    if (path.isEmpty()) return {};
    return tlk::IgnoredFindings::PathFor(QFile::encodeName(path).toStdString());
}

void TCheckCommands::LoadIgnored() {
    ignoredFile_.Clear();
    const std::string path = IgnorePath();
    std::string error;
    if (!path.empty() && !ignoredFile_.Load(path, &error))
        gui::ShowMessage(gui::ErrorBox(QString::fromStdString(error)));
    // The table was spelled as it came in, before its file of words set aside was read.
    Publish();
}

void TCheckCommands::SaveIgnored() {
    const std::string path = IgnorePath();
    std::string error;
    if (!path.empty() && !ignoredFile_.Save(path, &error))
        gui::ShowMessage(gui::ErrorBox(QString::fromStdString(error)));
}

void TCheckCommands::SetOptions(const tlk::CheckOptions &options) {
    options_ = options;
    StoreCheckOptions(options);
    Rebuild();
}

void TCheckCommands::Rebuild() {
    checkTimer_->stop();
    originals_ = {};  // waits for a sort still reading the index
    checkedTo_ = checkCount_ = 0;
    checker_.reset();
    consistency_.reset();
    checked_.clear();
    QString error;
    const TTLK *reference = reference_.Table();
    if (reference != nullptr && document_.IsOpen()) {
        checker_ = std::make_unique<tlk::TranslationChecker>(options_, document_.Page(),
                                                             reference_.Page());
        // What each translation was confirmed from: the original-changed check.
        checker_->SetState(&document_.State());
        if (!checker_->IsValid()) {
            error = QString::fromStdString(checker_->Error());
            checker_.reset();
        } else {
            consistency_ = std::make_unique<tlk::ConsistencyIndex>(
                document_.Page(), reference_.Page(),
                options_.enabled.test(tlk::Bit(tlk::CheckId::Reused)));
            consistency_->Begin(document_.Table(), *reference);
            checkCount_ = document_.Count();
            // A small table is checked at once; a large one goes on between events.
            CheckSlice();
        }
    }
    RestartSpelling();
    Publish();
    // Said once the views read the findings as they are now: a message box lets them
    // paint meanwhile.
    if (!error.isEmpty())
        gui::ShowMessage(
            gui::ErrorBox(QStringLiteral("The translator checks cannot run: %1").arg(error)));
}

void TCheckCommands::SetSpelling(const tlk::SpellChecker *speller) {
    speller_ = speller;
    RestartSpelling();
    Publish();
}

bool TCheckCommands::CheckSlice() {
    const TTLK *reference = reference_.Table();
    if (!checker_ || reference == nullptr || !IsChecking()) return true;
    const TTLK &table = document_.Table();
    const gui::SliceClock slice(SliceNs);
    // The entries are checked in index order after every entry checked before: what they
    // find goes at the end of the sorted findings.
    const std::uint32_t step = std::min<std::uint32_t>(256, mostPerSlice_);
    const bool first = checkedTo_ == 0;
    if (checkedTo_ < checkCount_) {
        std::uint32_t done = 0;
        while (checkedTo_ < checkCount_ && done < mostPerSlice_) {
            // At most a step, what the slice may still take, and the table's end.
            const std::uint32_t end =
                checkedTo_ + std::min({checkCount_ - checkedTo_, step, mostPerSlice_ - done});
            checker_->CheckRange(table, *reference, checkedTo_, end, &checked_);
            consistency_->HashRange(table, *reference, checkedTo_, end);
            done += end - checkedTo_;
            checkedTo_ = end;
            if (slice.Over()) break;
        }
        if (checkedTo_ < checkCount_) {
            // Room for all the findings, as many as the first slice suggests: otherwise
            // a third of a million of them are moved to larger storage within one slice.
            if (first && checkedTo_ > 0)
                checked_.reserve(checked_.size() +
                                 checked_.size() * 5 / 4 * (checkCount_ / checkedTo_));
            if (!checkTimer_->isActive()) checkTimer_->start(0);
            return false;
        }
        if (!first) {
            // A table checked over many slices is large: sorting its originals into
            // groups would hold the window a tenth of a second. Another thread sorts
            // them while the timer looks in now and then.
            originals_ = std::async(std::launch::async, [index = consistency_.get()] {
                return index->SortedOriginals();
            });
            checkTimer_->start(4);
            return false;
        }
    }
    std::vector<tlk::ConsistencyIndex::Keyed> sortedOriginals;
    if (originals_.valid()) {
        if (originals_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        sortedOriginals = originals_.get();
    } else {
        sortedOriginals = consistency_->SortedOriginals();
    }
    checkTimer_->stop();
    // The last entry done: what is missing, and the groups, which need every entry.
    const std::size_t sorted = checked_.size();
    checker_->CheckMissing(table.LoadedCount(), reference->LoadedCount(), &checked_);
    consistency_->Finish(std::move(sortedOriginals));
    std::vector<tlk::Finding> groups = consistency_->Findings(table, *reference, options_.enabled);
    checked_.insert(checked_.end(), std::make_move_iterator(groups.begin()),
                    std::make_move_iterator(groups.end()));
    tlk::MergeFindings(&checked_, sorted);
    return true;
}

bool TCheckCommands::IsSpelling() const {
    return speller_ != nullptr && options_.enabled.test(tlk::Bit(tlk::CheckId::Spelling)) &&
           document_.IsOpen();
}

int TCheckCommands::SpellingProgress() const {
    if (!spellTimer_->isActive()) return -1;
    // Entries waiting to be spelled again count as not spelled.
    const std::uint64_t done =
        tally_->Spelled() - std::min<std::uint64_t>(respell_.size(), tally_->Spelled());
    return static_cast<int>(done * 100 / std::max(1u, document_.Count()));
}

void TCheckCommands::RestartSpelling() {
    spellTimer_->stop();
    respell_.clear();
    // Freeing what a large table's spelling found takes a while: not on this thread.
    if (tally_->Spelled() > 0) {
        gui::DisposeLater(std::move(tally_));
        tally_ = std::make_unique<tlk::SpellingTally>();
    }
    if (!IsSpelling()) return;
    // A small table is spelled at once; a large one goes on between events. The
    // callers publish what this slice found.
    SpellSlice();
}

std::vector<tlk::SpellingError> TCheckCommands::SpellEntry(std::uint32_t entry) const {
    const TTLK &table = document_.Table();
    if (table.TextView(entry).empty()) return {};
    return speller_->CheckEntry(table, document_.Page(), reference_.Table(), reference_.Page(),
                                entry);
}

bool TCheckCommands::SpellSlice() {
    if (!IsSpelling()) return false;
    const std::uint32_t count = document_.Count();
    // Short slices: the window answers between them. An entry takes microseconds, a long
    // one or one of unknown words a little more: the clock is read every few entries.
    const gui::SliceClock slice(SliceNs);
    std::uint32_t done = 0;
    const auto timeUp = [&] {
        ++done;
        return done >= mostPerSlice_ || ((done & 7u) == 0 && slice.Over());
    };
    while (!respell_.empty()) {
        const std::uint32_t entry = respell_.back();
        respell_.pop_back();
        if (entry < count) tally_->Replace(entry, SpellEntry(entry));
        if (timeUp()) break;
    }
    if (respell_.empty()) {
        while (tally_->Spelled() < count) {
            tally_->Append(SpellEntry(tally_->Spelled()));
            if (timeUp()) break;
        }
    }
    const bool finished = respell_.empty() && tally_->Spelled() >= count;
    if (finished)
        spellTimer_->stop();
    else if (!spellTimer_->isActive())
        spellTimer_->start();
    return finished;
}

bool TCheckCommands::WordHidden(std::uint32_t id) const {
    const tlk::SpellingTally::Word &word = tally_->Words()[id];
    return word.learned ||
           (ignoredFile_.HasIgnoredWords() && ignoredFile_.IsWordIgnored(word.word));
}

void TCheckCommands::Publish() {
    split_ = ignoredFile_.HasIgnoredFindings();
    if (split_)
        findings_ = checked_;
    else
        findings_.clear();
    ignored_.clear();
    // Only the most frequent words are listed: a table spelled in another language's
    // dictionary has hundreds of thousands, and sorting and showing them all would hold
    // the window after every edit.
    const std::deque<tlk::SpellingTally::Word> &all = tally_->Words();
    std::vector<std::uint32_t> live, aside;
    unknownWords_ = 0;
    unknownOccurrences_ = 0;
    for (std::uint32_t id = 0; id < all.size(); ++id) {
        const tlk::SpellingTally::Word &word = all[id];
        if (word.occurrences == 0 || word.learned) continue;
        if (ignoredFile_.HasIgnoredWords() && ignoredFile_.IsWordIgnored(word.word)) {
            aside.push_back(id);
            continue;
        }
        live.push_back(id);
        ++unknownWords_;
        unknownOccurrences_ += word.occurrences;
    }
    // Listed most frequent first, then by word; which of equally frequent words make the
    // list is decided by the numbers alone (the first met), to keep comparing words out
    // of the selection among hundreds of thousands.
    const auto more = [&all](std::uint32_t a, std::uint32_t b) {
        return all[a].occurrences != all[b].occurrences ? all[a].occurrences > all[b].occurrences
                                                        : a < b;
    };
    const auto before = [&all](std::uint32_t a, std::uint32_t b) {
        return all[a].occurrences != all[b].occurrences ? all[a].occurrences > all[b].occurrences
                                                        : all[a].word < all[b].word;
    };
    const auto list = [&](std::vector<std::uint32_t> &ids, std::vector<TUnknownWord> *rows) {
        if (ids.size() > MaxWordRows) {
            std::nth_element(ids.begin(), ids.begin() + MaxWordRows, ids.end(), more);
            ids.resize(MaxWordRows);
        }
        std::sort(ids.begin(), ids.end(), before);
        rows->clear();
        rows->reserve(ids.size());
        for (const std::uint32_t id : ids)
            rows->push_back({all[id].word, all[id].occurrences, all[id].entries, all[id].first});
    };
    list(live, &words_);
    list(aside, &ignoredWords_);
    sincePublished_.start();
    MarkAll();
    Q_EMIT findingsChanged();
}

void TCheckCommands::MarkAll() {
    // Ignored findings are set apart here, and every entry marked with its checks.
    if (split_) {
        std::vector<tlk::Finding> kept;
        kept.reserve(findings_.size());
        for (tlk::Finding &finding : findings_) {
            if (ignoredFile_.IsIgnored(finding))
                ignored_.push_back(std::move(finding));
            else
                kept.push_back(std::move(finding));
        }
        findings_ = std::move(kept);
        tlk::SortFindings(&ignored_);
    }
    marks_.assign(document_.Count(), 0);
    for (const tlk::Finding &finding : Findings()) {
        const auto bit = static_cast<std::uint16_t>(1u << tlk::Bit(finding.check));
        if (!finding.entries.empty()) {
            for (std::uint32_t entry : finding.entries)
                if (entry < marks_.size()) marks_[entry] |= bit;
        } else {
            for (std::uint64_t e = finding.index; e <= std::max(finding.index, finding.last); ++e)
                if (e < marks_.size()) marks_[e] |= bit;
        }
    }
}

void TCheckCommands::Recheck(const std::vector<TLKRange> &rows) {
    std::vector<std::uint32_t> changed;
    for (const TLKRange &r : rows)
        for (std::uint64_t e = r.First; e <= r.Last; ++e)
            changed.push_back(static_cast<std::uint32_t>(e));
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    const auto isChanged = [&](std::uint32_t entry) {
        return std::binary_search(changed.begin(), changed.end(), entry);
    };
    const TTLK *reference = reference_.Table();
    if (checker_ && reference != nullptr) {
        const TTLK &table = document_.Table();
        const auto touches = [&](const tlk::Finding &f) {
            if (!IsGroupCheck(f.check) && f.check != tlk::CheckId::Missing)
                return isChanged(f.index);
            return IsGroupCheck(f.check) &&
                   std::any_of(f.entries.begin(), f.entries.end(), isChanged);
        };
        // The changed entries' findings go, and are made again from what the entries
        // hold now.
        std::erase_if(checked_, touches);
        // What is left is in order: the new findings are sorted alone and merged in,
        // rather than sorting a large table's hundreds of thousands again.
        std::size_t sorted = checked_.size();
        for (std::uint32_t entry : changed) {
            // One the slices have not reached yet is checked when they do.
            if (entry < checkedTo_) checker_->CheckEntry(table, *reference, entry, &checked_);
            consistency_->Update(table, entry);
        }
        // While the slices run, the groups wait for the last of them.
        if (!IsChecking()) {
            if (consistency_->HasReused()) {
                // A translation may leave a group of other entries: all groups are made
                // again.
                std::erase_if(checked_,
                              [](const tlk::Finding &f) { return IsGroupCheck(f.check); });
                std::vector<tlk::Finding> groups =
                    consistency_->Findings(table, *reference, options_.enabled);
                checked_.insert(checked_.end(), groups.begin(), groups.end());
                sorted = 0;
            } else {
                // A group is named by its first entry: each is made once, however many of
                // its entries changed (a Replace All may change most of them).
                std::set<std::pair<tlk::CheckId, std::uint32_t>> groups;
                for (std::uint32_t entry : changed)
                    for (tlk::Finding &group :
                         consistency_->FindingsOf(table, *reference, entry, options_.enabled))
                        if (groups.insert({group.check, group.index}).second)
                            checked_.push_back(std::move(group));
            }
        }
        tlk::MergeFindings(&checked_, sorted);
    }
    if (IsSpelling()) {
        // Entries not spelled yet are left to the slices; those spelled are spelled again
        // first, one slice at once (an edit shows at once) and the rest after it (a
        // Replace All of half the table does not hold the window).
        for (std::uint32_t entry : changed)
            if (entry < tally_->Spelled()) respell_.push_back(entry);
        std::sort(respell_.begin(), respell_.end(), std::greater<>());
        respell_.erase(std::unique(respell_.begin(), respell_.end()), respell_.end());
        SpellSlice();
    }
    Publish();
}

bool TCheckCommands::EntryHas(std::uint32_t entry, const tlk::CheckId *check) const {
    const auto spelling = [&] {
        for (const std::uint32_t id : tally_->EntryWords(entry))
            if (!WordHidden(id)) return true;
        return false;
    };
    if (check != nullptr && *check == tlk::CheckId::Spelling) return spelling();
    const bool marked =
        entry < marks_.size() &&
        (check == nullptr ? marks_[entry] != 0 : (marks_[entry] & (1u << tlk::Bit(*check))) != 0);
    return marked || (check == nullptr && spelling());
}

bool TCheckCommands::EntryHasWord(std::uint32_t entry, const std::string &word) const {
    const std::int64_t id = tally_->IdOf(word);
    if (id < 0) return false;
    const std::span<const std::uint32_t> words = tally_->EntryWords(entry);
    return std::find(words.begin(), words.end(), static_cast<std::uint32_t>(id)) != words.end();
}

void TCheckCommands::IgnoreWord(const std::string &word) {
    ignoredFile_.IgnoreWord(word);
    SaveIgnored();
    Publish();
}

void TCheckCommands::UnignoreWord(const std::string &word) {
    if (!ignoredFile_.UnignoreWord(word)) return;
    SaveIgnored();
    Publish();
}

void TCheckCommands::WordLearned(const std::string &word) {
    // Published even when the tally does not hold the word: a filter by unknown words
    // runs again on what was published.
    tally_->Learn(word);
    Publish();
}

std::vector<tlk::Finding> TCheckCommands::CandidateFindings(std::uint32_t entry,
                                                            const QByteArray &text,
                                                            const QByteArray &misc,
                                                            std::vector<std::string> *words) const {
    std::vector<tlk::Finding> found;
    const std::string_view typed(text.constData(), static_cast<std::size_t>(text.size()));
    const TTLK *reference = reference_.Table();
    if (checker_ && reference != nullptr)
        checker_->CheckCandidate(*reference, entry, typed,
                                 std::string_view(misc.constData(), misc.size()), &found);
    if (IsSpelling() && !typed.empty()) {
        const bool hasReference = reference != nullptr && entry < reference->LoadedCount();
        std::vector<tlk::SpellingError> errors = speller_->CheckText(
            typed, document_.Page(), hasReference ? reference->TextView(entry) : std::string_view(),
            hasReference ? &reference_.Page() : nullptr);
        // A word set aside in every entry is set aside here too.
        std::erase_if(errors, [this](const tlk::SpellingError &error) {
            return ignoredFile_.IsWordIgnored(error.word);
        });
        if (words != nullptr)
            for (const tlk::SpellingError &error : errors) words->push_back(error.word);
        tlk::AppendSpellingFindings(entry, typed, document_.Page(), errors, &found);
    }
    return found;
}

std::optional<QStringList> TCheckCommands::FindingsFor(std::uint32_t entry, const QByteArray &text,
                                                       const QByteArray &misc) const {
    if (!IsRunning()) return std::nullopt;
    QStringList lines;
    for (const tlk::Finding &finding : CandidateFindings(entry, text, misc))
        if (!ignoredFile_.IsIgnored(finding))
            lines << QStringLiteral("%1: %2").arg(QLatin1String(tlk::InfoOf(finding.check).key),
                                                  QString::fromStdString(finding.message));
    return lines;
}

void TCheckCommands::Ignore(const tlk::Finding &finding) {
    ignoredFile_.Ignore(finding);
    SaveIgnored();
    Publish();
}

void TCheckCommands::Unignore(const tlk::Finding &finding) {
    if (!ignoredFile_.Unignore(finding)) return;
    SaveIgnored();
    Publish();
}

void TCheckCommands::IgnoreFor(std::uint32_t entry, const QByteArray &text,
                               const QByteArray &misc) {
    std::vector<std::string> words;
    const std::vector<tlk::Finding> found = CandidateFindings(entry, text, misc, &words);
    if (found.empty()) return;
    // An unknown word is set aside as the findings pane lists it: in every entry.
    for (const tlk::Finding &finding : found)
        if (finding.check != tlk::CheckId::Spelling) ignoredFile_.Ignore(finding);
    for (const std::string &word : words) ignoredFile_.IgnoreWord(word);
    SaveIgnored();
    Publish();
}

void TCheckCommands::UnignoreEntry(std::uint32_t entry) {
    std::vector<tlk::Finding> back;
    for (const tlk::Finding &finding : ignored_)
        if (finding.index == entry) back.push_back(finding);
    bool any = false;
    for (const tlk::Finding &finding : back) any = ignoredFile_.Unignore(finding) || any;
    // The entry's unknown words set aside in every entry are taken back too.
    if (IsSpelling() && entry < document_.Count())
        for (const tlk::SpellingError &error : SpellEntry(entry))
            any = ignoredFile_.UnignoreWord(error.word) || any;
    if (!any) return;
    SaveIgnored();
    Publish();
}

bool TCheckCommands::UseForAll(const tlk::Finding &group, std::uint32_t source) {
    if (group.check != tlk::CheckId::Inconsistent || source >= document_.Count()) return false;
    const std::string_view text = document_.Table().TextView(source);
    std::vector<tlk::EntryChange> changes;
    for (std::uint32_t entry : group.entries)
        if (entry != source && entry < document_.Count() &&
            document_.Table().TextView(entry) != text)
            changes.push_back({entry, std::string(text)});
    if (changes.empty()) return false;
    return document_.ChangeEntries(
        std::move(changes), tlk::Field::Text,
        QStringLiteral("Use entry %1's translation for %2")
            .arg(source)
            .arg(EntriesText(static_cast<std::uint32_t>(group.entries.size()))));
}
