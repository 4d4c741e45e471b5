#pragma once
// The translator checks in the editor: every entry of the document checked against the
// reference entry with the same index, and the table checked for consistency, while a
// reference is open. The findings follow the document: an edited entry is checked again
// at once and its consistency groups with it; a reshaped table is checked anew. Findings
// set aside are kept in the ignore file beside the table. With a dictionary chosen, the
// table's unknown words are listed too, one row per word with its occurrences, after the
// checks' findings: the table is spelled in slices between the window's events, and an
// edited entry again at once.
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document/TableChange.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"

namespace tlk {
class SpellChecker;
class SpellingTally;
struct SpellingError;
}  // namespace tlk

// An unknown word of the table as the findings pane lists it: one row for all its
// occurrences.
struct TUnknownWord {
    std::string word;  // UTF-8
    std::uint64_t occurrences = 0;
    std::uint32_t entries = 0;  // how many entries hold it
    std::uint32_t first = 0;    // the first of them
    bool operator==(const TUnknownWord &) const = default;
};

class QTimer;
class QWidget;
class TReferenceCommands;
class TTableDocument;

class TCheckCommands : public QObject {
    Q_OBJECT
public:
    TCheckCommands(TTableDocument &document, TReferenceCommands &reference, QWidget *window);
    ~TCheckCommands() override;

    // Whether any check runs: a table and a reference are open, or a dictionary is
    // chosen for the table.
    bool IsRunning() const { return checker_ != nullptr || IsSpelling(); }
    // Whether the table is still being checked against the reference, in slices between
    // the window's events; its findings so far are shown meanwhile.
    bool IsChecking() const { return checkedTo_ < checkCount_ || originals_.valid(); }
    // How far that is (0 to 100), or -1 when the table is not being checked.
    int CheckProgress() const {
        return IsChecking() ? static_cast<int>(std::uint64_t{checkedTo_} * 100 / checkCount_) : -1;
    }
    // The dictionary's checker for the spelling findings (owned by the caller), or null.
    void SetSpelling(const tlk::SpellChecker *speller);
    const tlk::SpellChecker *Speller() const { return speller_; }
    bool IsSpelling() const;
    // How far the table's spelling is (0 to 100), or -1 when it is not being checked.
    int SpellingProgress() const;
    // At most this many entries per slice, however fast they go: lets a test see the
    // table checked and spelled over many events on any machine.
    void SetMostPerSlice(std::uint32_t most) { mostPerSlice_ = std::max(1u, most); }
    // The translator checks' findings, sorted by index, then check; without the ignored
    // ones, which are apart.
    const std::vector<tlk::Finding> &Findings() const { return split_ ? findings_ : checked_; }
    const std::vector<tlk::Finding> &Ignored() const { return ignored_; }
    // The unknown words, most frequent first, at most MaxWordRows of them; without those
    // set aside, which are apart.
    static constexpr std::size_t MaxWordRows = 10000;
    const std::vector<TUnknownWord> &UnknownWords() const { return words_; }
    const std::vector<TUnknownWord> &IgnoredWords() const { return ignoredWords_; }
    // Every unknown word not set aside, listed or not, and their occurrences.
    std::size_t UnknownWordCount() const { return unknownWords_; }
    std::uint64_t UnknownOccurrences() const { return unknownOccurrences_; }
    // Whether the entry has a finding of the check (or of any check, with any); for
    // `spelling`, an unknown word not set aside.
    bool EntryHas(std::uint32_t entry, const tlk::CheckId *check) const;
    // Whether the entry holds the unknown word, as last spelled.
    bool EntryHasWord(std::uint32_t entry, const std::string &word) const;
    // The findings of a text and name being typed for an entry, as "check: message",
    // unknown words among them (those set aside in every entry left out); nothing while
    // no check runs.
    std::optional<QStringList> FindingsFor(std::uint32_t entry, const QByteArray &text,
                                           const QByteArray &misc) const;

    void Ignore(const tlk::Finding &finding);
    // The findings of a text and name as typed for an entry set aside (as they will be
    // once saved), or every finding set aside for the entry taken back.
    void IgnoreFor(std::uint32_t entry, const QByteArray &text, const QByteArray &misc);
    void UnignoreEntry(std::uint32_t entry);
    void Unignore(const tlk::Finding &finding);
    // The text of entry `source` for every entry of the inconsistent group, as one step.
    bool UseForAll(const tlk::Finding &group, std::uint32_t source);
    // An unknown word set aside in every entry of the table (kept in the ignore file),
    // or taken back.
    void IgnoreWord(const std::string &word);
    void UnignoreWord(const std::string &word);
    // The dictionary knows the word now (added to it, or ignored for the session).
    void WordLearned(const std::string &word);

    const tlk::CheckOptions &Options() const { return options_; }
    // New settings: remembered, and every entry checked again.
    void SetOptions(const tlk::CheckOptions &options);

Q_SIGNALS:
    void findingsChanged();
    // The table's spelling went on (see SpellingProgress); its findings come when done.
    void spellingProgressed();

private:
    void Rebuild();
    void Recheck(const std::vector<TLKRange> &rows);
    // The findings of every check into one sorted list, the ignored ones set apart and
    // every entry marked with its checks.
    void Publish();
    void MarkAll();
    void RestartSpelling();
    // Checks the entries not checked yet for a moment; when the last is done, the
    // consistency groups too. True when the table is done.
    bool CheckSlice();
    // Spells the changed entries waiting, then the entries not spelled yet, for a
    // moment; true when the table is done.
    bool SpellSlice();
    std::vector<tlk::SpellingError> SpellEntry(std::uint32_t entry) const;
    // Learned or set aside: not shown as unknown.
    bool WordHidden(std::uint32_t id) const;
    // Every finding of a text and name as typed for an entry, the ignored ones too, and
    // the unknown words of the text.
    std::vector<tlk::Finding> CandidateFindings(std::uint32_t entry, const QByteArray &text,
                                                const QByteArray &misc,
                                                std::vector<std::string> *words = nullptr) const;
    void LoadIgnored();
    void SaveIgnored();
    std::string IgnorePath() const;

    TTableDocument &document_;
    TReferenceCommands &reference_;
    tlk::CheckOptions options_;
    std::unique_ptr<tlk::TranslationChecker> checker_;
    std::unique_ptr<tlk::ConsistencyIndex> consistency_;
    // The entries below checkedTo_ are checked (and hashed for consistency); the table
    // had checkCount_ when its check began.
    std::uint32_t checkedTo_ = 0;
    std::uint32_t checkCount_ = 0;
    // A large table's originals sorted into groups on another thread, once every entry
    // is hashed; declared after the index it reads, so that it is waited for first.
    std::future<std::vector<tlk::ConsistencyIndex::Keyed>> originals_;
    QTimer *checkTimer_ = nullptr;
    tlk::IgnoredFindings ignoredFile_;
    // The translator checks' findings, with the ignored ones.
    std::vector<tlk::Finding> checked_;
    const tlk::SpellChecker *speller_ = nullptr;
    // The unknown words of the entries spelled so far; never null.
    std::unique_ptr<tlk::SpellingTally> tally_;
    // Entries already spelled that changed since, to be spelled again (ascending).
    std::vector<std::uint32_t> respell_;
    QTimer *spellTimer_;
    std::uint32_t mostPerSlice_ = UINT32_MAX;
    QElapsedTimer sincePublished_;
    // What is shown: every finding not ignored, and the ignored ones; the same for the
    // unknown words.
    // The findings not set aside: checked_ itself while nothing is set aside (copying a
    // large table's findings after each edit would cost more than checking it).
    std::vector<tlk::Finding> findings_;
    bool split_ = false;
    std::vector<tlk::Finding> ignored_;
    std::vector<TUnknownWord> words_;
    std::vector<TUnknownWord> ignoredWords_;
    std::size_t unknownWords_ = 0;
    std::uint64_t unknownOccurrences_ = 0;
    // The checks each entry has findings of, one bit per check (spelling apart).
    std::vector<std::uint16_t> marks_;
};

// The check options as remembered between runs.
tlk::CheckOptions StoredCheckOptions();
void StoreCheckOptions(const tlk::CheckOptions &options);
