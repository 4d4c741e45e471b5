/*
 * Runs the translator checks over the open table and its reference, and keeps the findings in two
 * sorted lists, shown and ignored, with a bit mask per entry. Rebuild makes everything anew when
 * the reference, code page, options or table shape changes, while Recheck replaces only what
 * edited entries can affect. Both end in MarkAll, which splits the findings by the ignore file and
 * recomputes the marks, and then emit findingsChanged. Setting a finding aside or taking it back
 * saves the ignore file and re-splits the existing findings through Resort, without checking
 * again. checker_ and consistency_ are created and dropped together, and a null checker_ means
 * that the checks are not running.
 */
#include "app/CheckCommands.h"

#include <QFile>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <set>

#include "app/ReferenceCommands.h"
#include "app/Settings.h"
#include "app/TableDocument.h"
#include "gui/MessageBox.h"

namespace {

// These two checks report groups of entries and come from the consistency index, so Recheck has to
// remove and remake them by group instead of by single entry.
bool IsGroupCheck(tlk::CheckId check) {
    return check == tlk::CheckId::Inconsistent || check == tlk::CheckId::Reused;
}

QStringList ToList(const std::vector<std::string> &words) {
    QStringList list;
    for (const std::string &word : words) list << QString::fromStdString(word);
    return list;
}

// Words are trimmed and blank ones dropped: " the " comes back as "the", and a line of spaces
// gives nothing.
std::vector<std::string> FromList(const QStringList &list) {
    std::vector<std::string> words;
    for (const QString &word : list)
        if (!word.trimmed().isEmpty()) words.push_back(word.trimmed().toStdString());
    return words;
}

}  // namespace

// Starts from the defaults of CheckOptions and overrides only what is in the settings, so a key
// that was never stored leaves its default in place.
tlk::CheckOptions StoredCheckOptions() {
    tlk::CheckOptions options;
    const auto store = settings::Open();
    store->beginGroup(QStringLiteral("checks"));
    // A stored empty list means that every check is off, which differs from no stored list, where
    // the default set stays. The set is cleared first because the list names only the enabled
    // checks; a key that CheckFromKey does not know is skipped.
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
    // The word lists are replaced as a whole when stored, never merged with the defaults, so a
    // default word the user has removed stays removed.
    if (store->contains(QStringLiteral("doubledExceptions")))
        options.doubledExceptions =
            FromList(store->value(QStringLiteral("doubledExceptions")).toStringList());
    if (store->contains(QStringLiteral("allowedUntranslated")))
        options.allowedUntranslated =
            FromList(store->value(QStringLiteral("allowedUntranslated")).toStringList());
    return options;
}

// Writes the same keys that StoredCheckOptions reads; a new option has to be added to both. Checks
// are stored by key and not by bit number, so renumbering them does not change what a user has
// enabled.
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
    : QObject(window), document_(document), reference_(reference), options_(StoredCheckOptions()) {
    connect(&reference, &TReferenceCommands::referenceChanged, this, [this] { Rebuild(); });
    connect(&document, &TTableDocument::codePageChanged, this, [this] { Rebuild(); });
    // What was set aside for a file comes with it; an import keeps it in memory until
    // it is saved.
    connect(&document, &TTableDocument::opened, this, [this] { LoadIgnored(); });
    connect(&document, &TTableDocument::openChanged, this, [this](bool open) {
        if (!open) ignoredFile_.Clear();
    });
    // An edit that keeps the entries in place needs only its own rows checked. Any other kind of
    // change may shift indexes, which findings and marks are stored by, so everything is made
    // again.
    connect(&document, &TTableDocument::changed, this, [this](const TTableChange &change) {
        if (change.kind == TTableChange::Changed)
            Recheck(change.rows);
        else
            Rebuild();
    });
    connect(&document, &TTableDocument::saved, this, [this] { SaveIgnored(); });
}

TCheckCommands::~TCheckCommands() = default;

// Empty while the document has no file path. LoadIgnored and SaveIgnored then touch no file, and
// what is set aside stays in memory only.
std::string TCheckCommands::IgnorePath() const {
    const QString path = document_.FilePath();
    if (path.isEmpty()) return {};
    return tlk::IgnoredFindings::PathFor(QFile::encodeName(path).toStdString());
}

// Cleared before the path is looked at, so that findings set aside for the previous table cannot
// hide findings of this one, even when there is no file to load.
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

// The checker and the index take their options when they are constructed, so new options have no
// effect until Rebuild creates both again.
void TCheckCommands::SetOptions(const tlk::CheckOptions &options) {
    options_ = options;
    StoreCheckOptions(options);
    Rebuild();
}

// Drops all results first, so that without a table or a reference the lists end up empty. MarkAll
// and the signal run on every path, including a failed start, so listeners also learn that the
// findings are gone.
void TCheckCommands::Rebuild() {
    checker_.reset();
    consistency_.reset();
    findings_.clear();
    ignored_.clear();
    marks_.clear();
    const TTLK *reference = reference_.Table();
    if (reference != nullptr && document_.IsOpen()) {
        checker_ = std::make_unique<tlk::TranslationChecker>(options_, document_.Page(),
                                                             reference_.Page());
        // An invalid checker is dropped after its error has been read, so that IsRunning answers
        // false and Recheck and FindingsFor return early.
        if (!checker_->IsValid()) {
            const QString error = QString::fromStdString(checker_->Error());
            checker_.reset();
            gui::ShowMessage(
                gui::ErrorBox(QStringLiteral("The translator checks cannot run: %1").arg(error)));
        } else {
            const TTLK &table = document_.Table();
            findings_ = checker_->CheckAll(table, *reference);
            // The index is told whether reused translations matter; Recheck later asks it through
            // HasReused which way to bring the groups up to date.
            consistency_ = std::make_unique<tlk::ConsistencyIndex>(
                document_.Page(), reference_.Page(),
                options_.enabled.test(tlk::Bit(tlk::CheckId::Reused)));
            consistency_->Build(table, *reference);
            std::vector<tlk::Finding> groups =
                consistency_->Findings(table, *reference, options_.enabled);
            findings_.insert(findings_.end(), std::make_move_iterator(groups.begin()),
                             std::make_move_iterator(groups.end()));
            tlk::SortFindings(&findings_);
        }
    }
    MarkAll();
    Q_EMIT findingsChanged();
}

// Expects all findings in findings_, sorted, and ignored_ empty, since it appends to ignored_; its
// callers see to both. The split keeps the order, so findings_ needs no second sort.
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
    // Sized to the current entry count and filled only from the findings that are kept, so an
    // entry whose findings are all ignored has the mark 0. The marks are 16 bits wide, so a
    // check's bit number must stay below 16.
    marks_.assign(document_.Count(), 0);
    for (const tlk::Finding &finding : findings_) {
        const auto bit = static_cast<std::uint16_t>(1u << tlk::Bit(finding.check));
        if (!finding.entries.empty()) {
            for (std::uint32_t entry : finding.entries)
                if (entry < marks_.size()) marks_[entry] |= bit;
        } else {
            // A finding without an entry list covers index to last, or index alone when last is
            // smaller: index 10 and last 12 mark entries 10, 11 and 12, index 5 and last 0 only
            // entry 5. The 64-bit counter cannot wrap at the highest 32-bit index.
            for (std::uint64_t e = finding.index; e <= std::max(finding.index, finding.last); ++e)
                if (e < marks_.size()) marks_[e] |= bit;
        }
    }
}

// Does nothing while the checks are not running. The rows must be in ascending order, because the
// flattened list of entries is searched with binary_search: rows 2-4 and 7-7 become 2, 3, 4, 7.
void TCheckCommands::Recheck(const std::vector<TLKRange> &rows) {
    const TTLK *reference = reference_.Table();
    if (!checker_ || reference == nullptr) return;
    const TTLK &table = document_.Table();
    std::vector<std::uint32_t> changed;
    for (const TLKRange &r : rows)
        for (std::uint64_t e = r.First; e <= r.Last; ++e)
            changed.push_back(static_cast<std::uint32_t>(e));
    // Decides which old findings to drop. A single-entry finding goes when its entry changed, a
    // group when any of its entries did. Missing findings stay, as an edit does not alter which
    // entries exist.
    const auto touches = [&](const tlk::Finding &f) {
        if (!IsGroupCheck(f.check) && f.check != tlk::CheckId::Missing)
            return std::binary_search(changed.begin(), changed.end(), f.index);
        return IsGroupCheck(f.check) &&
               std::any_of(f.entries.begin(), f.entries.end(), [&](std::uint32_t e) {
                   return std::binary_search(changed.begin(), changed.end(), e);
               });
    };
    // Back into one list, the ignored ones too: the changed entries' findings go, and
    // are made again from what the entries hold now.
    std::vector<tlk::Finding> all = std::move(findings_);
    all.insert(all.end(), std::make_move_iterator(ignored_.begin()),
               std::make_move_iterator(ignored_.end()));
    ignored_.clear();
    std::erase_if(all, touches);
    // The index is updated for all changed entries before any group is asked for below; otherwise
    // a group could be built from a mix of old and new texts.
    for (std::uint32_t entry : changed) {
        checker_->CheckEntry(table, *reference, entry, &all);
        consistency_->Update(table, entry);
    }
    if (consistency_->HasReused()) {
        // A translation may leave a group of other entries: all groups are made again.
        std::erase_if(all, [](const tlk::Finding &f) { return IsGroupCheck(f.check); });
        // All old groups have just been erased, so adding the complete new set gives no
        // duplicates.
        std::vector<tlk::Finding> groups =
            consistency_->Findings(table, *reference, options_.enabled);
        all.insert(all.end(), groups.begin(), groups.end());
    } else {
        // A group is named by its first entry: each is made once, however many of its
        // entries changed (a Replace All may change most of them).
        std::set<std::pair<tlk::CheckId, std::uint32_t>> groups;
        for (std::uint32_t entry : changed)
            for (tlk::Finding &group :
                 consistency_->FindingsOf(table, *reference, entry, options_.enabled))
                if (groups.insert({group.check, group.index}).second)
                    all.push_back(std::move(group));
    }
    tlk::SortFindings(&all);
    findings_ = std::move(all);
    MarkAll();
    Q_EMIT findingsChanged();
}

// A null check asks for any finding. An entry beyond the marks has none, which also covers the
// time when no table is open. With bits 1 and 3 set the mark is 10, and asking for bit 3 tests 10
// & 8.
bool TCheckCommands::EntryHas(std::uint32_t entry, const tlk::CheckId *check) const {
    if (entry >= marks_.size()) return false;
    return check == nullptr ? marks_[entry] != 0 : (marks_[entry] & (1u << tlk::Bit(*check))) != 0;
}

// Checks the typed bytes in place of the stored entry and changes neither the table nor the lists.
// Findings already set aside are left out, as they are in the main list.
QStringList TCheckCommands::FindingsFor(std::uint32_t entry, const QByteArray &text,
                                        const QByteArray &misc) const {
    QStringList lines;
    const TTLK *reference = reference_.Table();
    if (!checker_ || reference == nullptr) return lines;
    std::vector<tlk::Finding> found;
    checker_->CheckCandidate(*reference, entry, std::string_view(text.constData(), text.size()),
                             std::string_view(misc.constData(), misc.size()), &found);
    for (const tlk::Finding &finding : found)
        if (!ignoredFile_.IsIgnored(finding))
            lines << QStringLiteral("%1: %2").arg(QLatin1String(tlk::InfoOf(finding.check).key),
                                                  QString::fromStdString(finding.message));
    return lines;
}

void TCheckCommands::Ignore(const tlk::Finding &finding) {
    ignoredFile_.Ignore(finding);
    SaveIgnored();
    Resort();
}

void TCheckCommands::Unignore(const tlk::Finding &finding) {
    if (!ignoredFile_.Unignore(finding)) return;
    SaveIgnored();
    Resort();
}

// Sets aside every finding the typed text has, including those FindingsFor leaves out because they
// are ignored already. With no findings the ignore file is not written.
void TCheckCommands::IgnoreFor(std::uint32_t entry, const QByteArray &text,
                               const QByteArray &misc) {
    const TTLK *reference = reference_.Table();
    if (!checker_ || reference == nullptr) return;
    std::vector<tlk::Finding> found;
    checker_->CheckCandidate(*reference, entry, std::string_view(text.constData(), text.size()),
                             std::string_view(misc.constData(), misc.size()), &found);
    if (found.empty()) return;
    for (const tlk::Finding &finding : found) ignoredFile_.Ignore(finding);
    SaveIgnored();
    Resort();
}

// Matches by the finding's index, so a group is taken back only through its first entry, the one
// it is named by.
void TCheckCommands::UnignoreEntry(std::uint32_t entry) {
    std::vector<tlk::Finding> back;
    for (const tlk::Finding &finding : ignored_)
        if (finding.index == entry) back.push_back(finding);
    bool any = false;
    // Unignore stands before "|| any" so that it is called for every finding; the other way round,
    // the calls would stop after the first success.
    for (const tlk::Finding &finding : back) any = ignoredFile_.Unignore(finding) || any;
    if (!any) return;
    SaveIgnored();
    Resort();
}

// Joins both lists and lets MarkAll split them again by the changed ignore file. No check is run,
// so the cost does not include comparing any texts. The joined list must be sorted here, because
// MarkAll sorts only the ignored part.
void TCheckCommands::Resort() {
    std::vector<tlk::Finding> all = std::move(findings_);
    all.insert(all.end(), ignored_.begin(), ignored_.end());
    ignored_.clear();
    tlk::SortFindings(&all);
    findings_ = std::move(all);
    MarkAll();
    Q_EMIT findingsChanged();
}

// Returns false when nothing would change: another kind of check, a source outside the table, or a
// group whose other entries already hold the text. Each change gets its own copy of the text,
// since the view points into the table that is about to be edited.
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
