#pragma once
// The translator checks in the editor: every entry of the document checked against the
// reference entry with the same index, and the table checked for consistency, while a
// reference is open. The findings follow the document: an edited entry is checked again
// at once and its consistency groups with it; a reshaped table is checked anew. Findings
// set aside are kept in the ignore file beside the table.
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/TableChange.h"
#include "tlk/ConsistencyIndex.h"
#include "tlk/IgnoredFindings.h"
#include "tlk/TranslationChecks.h"

class QWidget;
class TReferenceCommands;
class TTableDocument;

class TCheckCommands : public QObject {
    Q_OBJECT
public:
    TCheckCommands(TTableDocument &document, TReferenceCommands &reference, QWidget *window);
    ~TCheckCommands() override;

    // Whether the checks run: a table and a reference are open.
    bool IsRunning() const { return checker_ != nullptr; }
    // Sorted by index, then check; without the ignored ones, which are apart.
    const std::vector<tlk::Finding> &Findings() const { return findings_; }
    const std::vector<tlk::Finding> &Ignored() const { return ignored_; }
    // Whether the entry has a finding of the check (or of any check, with any).
    bool EntryHas(std::uint32_t entry, const tlk::CheckId *check) const;
    // The findings of a text and name being typed for an entry, as "check: message".
    QStringList FindingsFor(std::uint32_t entry, const QByteArray &text,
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

private:
    void Rebuild();
    void Recheck(const std::vector<TLKRange> &rows);
    void MarkAll();
    // The ignored and the other findings sorted apart again.
    void Resort();
    void LoadIgnored();
    void SaveIgnored();
    std::string IgnorePath() const;

    TTableDocument &document_;
    TReferenceCommands &reference_;
    tlk::CheckOptions options_;
    std::unique_ptr<tlk::TranslationChecker> checker_;
    std::unique_ptr<tlk::ConsistencyIndex> consistency_;
    tlk::IgnoredFindings ignoredFile_;
    std::vector<tlk::Finding> findings_;
    std::vector<tlk::Finding> ignored_;
    // The checks each entry has findings of, one bit per check.
    std::vector<std::uint16_t> marks_;
};

// The check options as remembered between runs.
tlk::CheckOptions StoredCheckOptions();
void StoreCheckOptions(const tlk::CheckOptions &options);
