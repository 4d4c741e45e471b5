#pragma once
// Which entries of a translation need work, and how far it is: built once over the table,
// its reference and the per-entry state, then kept up to date one entry at a time, so
// that moving to the next entry that needs work and the progress figures cost nothing
// like a pass over the tables.
//
// The work is the entries of the table whose reference text is not empty. Such an entry
// is translated when its text is not empty and differs from the reference's, or is the
// same but was confirmed from this reference (a name, "OK"); otherwise untranslated.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "translation/TranslationChecks.h"

class TTLK;

namespace tlk {

class TranslationState;
struct EntryState;

// The kinds of work an entry may need; a mask of them chooses which count.
enum WorkKind : std::uint8_t {
    WorkUntranslated = 1u << 0,
    // Findings of the checks or spelling, ignored ones excepted (original-changed is
    // its own kind).
    WorkFindings = 1u << 1,
    WorkReview = 1u << 2,           // marked "needs review"
    WorkOriginalChanged = 1u << 3,  // the reference's text is not the one confirmed
};
using WorkMask = std::uint8_t;
constexpr WorkMask AllWork = WorkUntranslated | WorkFindings | WorkReview | WorkOriginalChanged;

struct Progress {
    std::uint32_t entries = 0;  // the work: entries with a reference text
    std::uint32_t translated = 0;
    std::uint64_t words = 0;  // of those entries' reference texts
    std::uint64_t translatedWords = 0;
    std::uint32_t needsReview = 0;  // entries of the table marked
    std::uint32_t originalChanged = 0;
    std::uint32_t withFindings = 0;  // entries with findings
    std::uint64_t findings = 0;      // as the caller counts them (SetFindings)

    // Translated shares, 0 to 1; 1 when there is nothing to translate.
    double EntryShare() const { return entries == 0 ? 1.0 : double(translated) / entries; }
    double WordShare() const { return words == 0 ? 1.0 : double(translatedWords) / words; }
    bool operator==(const Progress &) const = default;
};

// Words of a text for the figures: runs of letters and digits of its page, those inside
// the game's tokens (<PlayerName>) left out.
std::uint32_t CountWords(std::string_view bytes, const platform::CodePage &page);

class WorkIndex {
public:
    static constexpr std::size_t NoRow = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;

    // The pages of the table and of the reference; copied.
    WorkIndex(const platform::CodePage &tablePage, const platform::CodePage &referencePage);

    // Every entry of the table from scratch (texts loaded); without a reference (null)
    // nothing is to translate. No entry has findings until SetFindings.
    void Build(const TTLK &table, const TTLK *reference, const TranslationState &state);
    // The entry again after its text or its state changed; its findings stay as they
    // were set. False for an entry beyond what Build saw: entries inserted or deleted
    // shift the pairing with the reference and call for a new Build.
    bool Update(const TTLK &table, const TTLK *reference, const TranslationState &state,
                std::uint32_t entry);
    // The entries with findings, from the findings of the checks and spelling as shown
    // (without the ignored ones); their number is the figures' count of findings.
    void SetFindings(std::span<const Finding> findings);
    // One entry's findings changed: whether it has any now (original-changed aside, as
    // above), and the count of them all.
    void SetEntryFindings(std::uint32_t entry, bool any, std::uint64_t findings);

    std::uint32_t Count() const { return static_cast<std::uint32_t>(flags_.size()); }
    // The kinds of work the entry needs; none beyond the table.
    WorkMask KindsOf(std::uint32_t entry) const {
        return entry < flags_.size() ? static_cast<WorkMask>(flags_[entry] & AllWork) : 0;
    }
    bool Needs(std::uint32_t entry, WorkMask mask) const { return (KindsOf(entry) & mask) != 0; }
    bool IsTranslated(std::uint32_t entry) const {
        return entry < flags_.size() && (flags_[entry] & Translated) != 0;
    }
    const Progress &Figures() const { return figures_; }

    // The next row of `order` (the list's rows as entry indices) after `row`, or the one
    // before it when !forward, whose entry needs work of a kind in `mask`; NoRow when
    // none does. From NoRow the search starts at the first (last) row. With `wrap` it
    // goes on from the other end up to `row`, itself excluded.
    std::size_t FindRow(std::span<const std::uint32_t> order, std::size_t row, bool forward,
                        WorkMask mask, bool wrap = false) const;
    // The same over every entry in index order: an entry, or NoEntry.
    std::uint32_t FindEntry(std::uint32_t entry, bool forward, WorkMask mask,
                            bool wrap = false) const;

    // The entries translated with no original recorded, and the reference's text of each
    // (UTF-8): what "mark every translated entry as translated from this reference"
    // records (TranslationState::RecordOriginals) for a table translated before its
    // state was kept.
    std::vector<std::pair<std::uint32_t, std::string>> Baseline(
        const TTLK &reference, const TranslationState &state) const;

private:
    // flags_ bits beside the WorkKinds.
    static constexpr std::uint8_t Counts = 1u << 4;  // part of the work
    static constexpr std::uint8_t Translated = 1u << 5;

    struct Entry {
        std::uint8_t flags;
        std::uint32_t words;
    };
    Entry Compute(std::string_view text, std::string_view reference, const EntryState *state) const;
    void Tally(std::uint8_t flags, std::uint32_t words, int sign);

    platform::CodePage tablePage_, referencePage_;
    bool samePage_ = false;
    std::vector<std::uint8_t> flags_;   // per entry: WorkKinds, Counts, Translated
    std::vector<std::uint32_t> words_;  // per entry: words of its reference text
    Progress figures_;
};

}  // namespace tlk
