#pragma once
// The translator checks in the editor: every entry of the document checked against the
// reference entry with the same index, and the table checked for consistency, while a
// reference is open. The findings follow the document: an edited entry is checked again
// at once and its consistency groups with it; a reshaped table is checked anew. Findings
// set aside are kept in the ignore file beside the table. With a dictionary chosen, the
// unknown words of each entry are findings too (check `spelling`): the table is spelled
// in slices between the window's events, and an edited entry again at once.
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/document/TableChange.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"

namespace tlk {
class SpellChecker;
}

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
    // The dictionary's checker for the spelling findings (owned by the caller), or null.
    void SetSpelling(const tlk::SpellChecker *speller);
    bool IsSpelling() const;
    // How far the table's spelling is (0 to 100), or -1 when it is not being checked.
    int SpellingProgress() const;
    // Sorted by index, then check; without the ignored ones, which are apart.
    const std::vector<tlk::Finding> &Findings() const { return findings_; }
    const std::vector<tlk::Finding> &Ignored() const { return ignored_; }
    // Whether the entry has a finding of the check (or of any check, with any).
    bool EntryHas(std::uint32_t entry, const tlk::CheckId *check) const;
    // The findings of a text and name being typed for an entry, as "check: message",
    // unknown words among them; nothing while no check runs.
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
    // Spells entries from spelledTo_ on for a moment; true when the table is done.
    bool SpellSlice();
    void SpellEntry(std::uint32_t entry, std::vector<tlk::Finding> *out) const;
    // Every finding of a text and name as typed for an entry, the ignored ones too.
    std::vector<tlk::Finding> CandidateFindings(std::uint32_t entry, const QByteArray &text,
                                                const QByteArray &misc) const;
    void LoadIgnored();
    void SaveIgnored();
    std::string IgnorePath() const;

    TTableDocument &document_;
    TReferenceCommands &reference_;
    tlk::CheckOptions options_;
    std::unique_ptr<tlk::TranslationChecker> checker_;
    std::unique_ptr<tlk::ConsistencyIndex> consistency_;
    tlk::IgnoredFindings ignoredFile_;
    // The translator checks' findings, and the spelling findings by index; both with
    // the ignored ones.
    std::vector<tlk::Finding> checked_;
    std::vector<tlk::Finding> spelled_;
    const tlk::SpellChecker *speller_ = nullptr;
    std::uint32_t spelledTo_ = 0;  // entries before it are spelled
    QTimer *spellTimer_;
    QElapsedTimer sincePublished_;
    // What is shown: every finding not ignored, and the ignored ones.
    std::vector<tlk::Finding> findings_;
    std::vector<tlk::Finding> ignored_;
    // The checks each entry has findings of, one bit per check.
    std::vector<std::uint16_t> marks_;
};

// The check options as remembered between runs.
tlk::CheckOptions StoredCheckOptions();
void StoreCheckOptions(const tlk::CheckOptions &options);
