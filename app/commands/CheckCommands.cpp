#include "app/commands/CheckCommands.h"

#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <set>

#include "app/commands/ReferenceCommands.h"
#include "app/document/TableDocument.h"
#include "app/services/Settings.h"
#include "gui/MessageBox.h"
#include "translation/Spelling.h"

namespace {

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
        options.enabled.reset();
        for (const QString &key : store->value(QStringLiteral("enabled")).toStringList()) {
            tlk::CheckId id;
            if (tlk::CheckFromKey(key.toStdString(), &id)) options.enabled.set(tlk::Bit(id));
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
      spellTimer_(new QTimer(this)) {
    spellTimer_->setInterval(0);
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
    checker_.reset();
    consistency_.reset();
    checked_.clear();
    const TTLK *reference = reference_.Table();
    if (reference != nullptr && document_.IsOpen()) {
        checker_ = std::make_unique<tlk::TranslationChecker>(options_, document_.Page(),
                                                             reference_.Page());
        if (!checker_->IsValid()) {
            const QString error = QString::fromStdString(checker_->Error());
            checker_.reset();
            gui::ShowMessage(
                gui::ErrorBox(QStringLiteral("The translator checks cannot run: %1").arg(error)));
        } else {
            const TTLK &table = document_.Table();
            checked_ = checker_->CheckAll(table, *reference);
            consistency_ = std::make_unique<tlk::ConsistencyIndex>(
                document_.Page(), reference_.Page(),
                options_.enabled.test(tlk::Bit(tlk::CheckId::Reused)));
            consistency_->Build(table, *reference);
            std::vector<tlk::Finding> groups =
                consistency_->Findings(table, *reference, options_.enabled);
            checked_.insert(checked_.end(), std::make_move_iterator(groups.begin()),
                            std::make_move_iterator(groups.end()));
            tlk::SortFindings(&checked_);
        }
    }
    RestartSpelling();
    Publish();
}

void TCheckCommands::SetSpelling(const tlk::SpellChecker *speller) {
    speller_ = speller;
    RestartSpelling();
    Publish();
}

bool TCheckCommands::IsSpelling() const {
    return speller_ != nullptr && options_.enabled.test(tlk::Bit(tlk::CheckId::Spelling)) &&
           document_.IsOpen();
}

int TCheckCommands::SpellingProgress() const {
    if (!spellTimer_->isActive()) return -1;
    return static_cast<int>(std::uint64_t{spelledTo_} * 100 / std::max(1u, document_.Count()));
}

void TCheckCommands::RestartSpelling() {
    spelled_.clear();
    spelledTo_ = 0;
    spellTimer_->stop();
    if (!IsSpelling()) return;
    // A small table is spelled at once; a large one goes on between events. The
    // callers publish what this slice found.
    SpellSlice();
}

void TCheckCommands::SpellEntry(std::uint32_t entry, std::vector<tlk::Finding> *out) const {
    const TTLK &table = document_.Table();
    const std::string_view text = table.TextView(entry);
    if (text.empty()) return;
    const std::vector<tlk::SpellingError> errors =
        speller_->CheckEntry(table, document_.Page(), reference_.Table(), reference_.Page(), entry);
    if (!errors.empty()) tlk::AppendSpellingFindings(entry, text, document_.Page(), errors, out);
}

bool TCheckCommands::SpellSlice() {
    if (!IsSpelling()) return false;
    const std::uint32_t count = document_.Count();
    QElapsedTimer slice;
    slice.start();
    constexpr qint64 SliceMs = 25;
    while (spelledTo_ < count) {
        SpellEntry(spelledTo_++, &spelled_);
        if ((spelledTo_ & 255u) == 0 && slice.elapsed() >= SliceMs) break;
    }
    const bool done = spelledTo_ >= count;
    if (done)
        spellTimer_->stop();
    else if (!spellTimer_->isActive())
        spellTimer_->start();
    return done;
}

void TCheckCommands::Publish() {
    findings_.clear();
    ignored_.clear();
    findings_.reserve(checked_.size() + spelled_.size());
    std::merge(checked_.begin(), checked_.end(), spelled_.begin(), spelled_.end(),
               std::back_inserter(findings_), tlk::FindingBefore);
    sincePublished_.start();
    MarkAll();
    Q_EMIT findingsChanged();
}

void TCheckCommands::MarkAll() {
    // Ignored findings are set apart here, and every entry marked with its checks.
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
    marks_.assign(document_.Count(), 0);
    for (const tlk::Finding &finding : findings_) {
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
        for (std::uint32_t entry : changed) {
            checker_->CheckEntry(table, *reference, entry, &checked_);
            consistency_->Update(table, entry);
        }
        if (consistency_->HasReused()) {
            // A translation may leave a group of other entries: all groups are made again.
            std::erase_if(checked_, [](const tlk::Finding &f) { return IsGroupCheck(f.check); });
            std::vector<tlk::Finding> groups =
                consistency_->Findings(table, *reference, options_.enabled);
            checked_.insert(checked_.end(), groups.begin(), groups.end());
        } else {
            // A group is named by its first entry: each is made once, however many of its
            // entries changed (a Replace All may change most of them).
            std::set<std::pair<tlk::CheckId, std::uint32_t>> groups;
            for (std::uint32_t entry : changed)
                for (tlk::Finding &group :
                     consistency_->FindingsOf(table, *reference, entry, options_.enabled))
                    if (groups.insert({group.check, group.index}).second)
                        checked_.push_back(std::move(group));
        }
        tlk::SortFindings(&checked_);
    }
    if (IsSpelling()) {
        // Entries not spelled yet are left to the slices.
        std::erase_if(spelled_, [&](const tlk::Finding &f) { return isChanged(f.index); });
        std::vector<tlk::Finding> fresh;
        for (std::uint32_t entry : changed)
            if (entry < spelledTo_) SpellEntry(entry, &fresh);
        const auto middle = spelled_.insert(spelled_.end(), fresh.begin(), fresh.end());
        std::inplace_merge(
            spelled_.begin(), middle, spelled_.end(),
            [](const tlk::Finding &a, const tlk::Finding &b) { return a.index < b.index; });
    }
    Publish();
}

bool TCheckCommands::EntryHas(std::uint32_t entry, const tlk::CheckId *check) const {
    if (entry >= marks_.size()) return false;
    return check == nullptr ? marks_[entry] != 0 : (marks_[entry] & (1u << tlk::Bit(*check))) != 0;
}

std::vector<tlk::Finding> TCheckCommands::CandidateFindings(std::uint32_t entry,
                                                            const QByteArray &text,
                                                            const QByteArray &misc) const {
    std::vector<tlk::Finding> found;
    const std::string_view typed(text.constData(), static_cast<std::size_t>(text.size()));
    const TTLK *reference = reference_.Table();
    if (checker_ && reference != nullptr)
        checker_->CheckCandidate(*reference, entry, typed,
                                 std::string_view(misc.constData(), misc.size()), &found);
    if (IsSpelling() && !typed.empty()) {
        const bool hasReference = reference != nullptr && entry < reference->LoadedCount();
        const std::vector<tlk::SpellingError> errors = speller_->CheckText(
            typed, document_.Page(), hasReference ? reference->TextView(entry) : std::string_view(),
            hasReference ? &reference_.Page() : nullptr);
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
    const std::vector<tlk::Finding> found = CandidateFindings(entry, text, misc);
    if (found.empty()) return;
    for (const tlk::Finding &finding : found) ignoredFile_.Ignore(finding);
    SaveIgnored();
    Publish();
}

void TCheckCommands::UnignoreEntry(std::uint32_t entry) {
    std::vector<tlk::Finding> back;
    for (const tlk::Finding &finding : ignored_)
        if (finding.index == entry) back.push_back(finding);
    bool any = false;
    for (const tlk::Finding &finding : back) any = ignoredFile_.Unignore(finding) || any;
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
