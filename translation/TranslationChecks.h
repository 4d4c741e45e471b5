#pragma once
// Checks of a translated table against its original-language reference: each entry
// against the reference entry with the same index (tokens, line breaks, whitespace,
// punctuation, doubled words, untranslated or empty texts, length, sound names), and
// the table's count against the reference's. Each text is read in its own table's code
// page; the consistency checks across the table live in ConsistencyIndex.h.
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

class TTLK;

namespace tlk {

class TextMatcher;
class TranslationState;
class Glossary;

enum class CheckId : std::uint8_t {
    Tokens,
    Newlines,
    Spaces,
    Punctuation,
    Doubled,
    DoubleSpace,
    Untranslated,
    Empty,
    Length,
    Sound,
    Missing,
    Inconsistent,
    Reused,
    // Words the table's dictionary does not know; found by SpellChecker (Spelling.h),
    // never by TranslationChecker.
    Spelling,
    // The reference's text of an entry is not the one its translation was confirmed
    // from (TranslationState.h); found only with a state given (SetState).
    OriginalChanged,
    // Terms of the original that the translation does not render as its glossary says;
    // only with CheckOptions::glossary.
    Glossary,
};
constexpr std::size_t CheckKinds = 16;
using CheckSet = std::bitset<CheckKinds>;

struct CheckInfo {
    CheckId id;
    const char *key;   // "tokens", "double-space": the command line's and the files' name
    const char *name;  // "Tokens", "Double space": for people
    bool onByDefault;
};

// Every check in the order of CheckId.
std::span<const CheckInfo> AllChecks();
const CheckInfo &InfoOf(CheckId id);
// The check a key names; false for any other word.
bool CheckFromKey(std::string_view key, CheckId *id);
CheckSet DefaultChecks();
inline std::size_t Bit(CheckId id) {
    return static_cast<std::size_t>(id);
}

// The tokens the game fills in (<Var0>, <PlayerName>, </Start>): '<', one or more
// characters that are neither angle brackets nor whitespace, '>'. Prose such as
// "3 < 4 and 5 > 2" holds none.
constexpr const char *DefaultTokenPattern = "<[^<>\\s]+>";

struct CheckOptions {
    CheckSet enabled = DefaultChecks();
    // A regular expression (PCRE2 syntax, UTF-8) for one token; compared as the
    // characters it matched, case and all.
    std::string tokenPattern = DefaultTokenPattern;
    // length: a text longer than maxRatio times the reference's length in characters,
    // or shorter than minRatio times it, the ...Short ratios for a reference under
    // shortBelow characters.
    double maxRatio = 2.0;
    double maxRatioShort = 3.5;
    double minRatio = 0.45;
    double minRatioShort = 0.3;
    std::uint32_t shortBelow = 20;
    // length: a text over this many bytes (0: no limit).
    std::uint32_t maxBytes = 0;
    // doubled: words that may stand twice in a row ("had had", "nous nous"), UTF-8, any case.
    std::vector<std::string> doubledExceptions = {"had", "that", "nous", "vous"};
    // untranslated: a text made only of these words (UTF-8, any case), tokens, numbers
    // and punctuation may stay as the reference has it: names, "OK".
    std::vector<std::string> allowedUntranslated;
    // glossary: the team's terms (Glossary.h); none, no glossary findings.
    std::shared_ptr<const Glossary> glossary;
};

struct Finding {
    std::uint32_t index = 0;  // the entry; a group's first entry; the first missing one
    CheckId check = CheckId::Tokens;
    std::string message;  // UTF-8: what differs
    // missing: the last missing entry; otherwise index.
    std::uint32_t last = 0;
    // inconsistent, reused: every entry of the group, ascending; otherwise empty.
    std::vector<std::uint32_t> entries;
    // Of the texts the finding is about: an ignored finding whose texts changed since
    // is a finding again. Stable across runs and systems.
    std::uint64_t fingerprint = 0;

    bool operator==(const Finding &) const = default;
};

// By index, then in the order of CheckId.
bool FindingBefore(const Finding &a, const Finding &b);
void SortFindings(std::vector<Finding> *findings);
// The same when the first `sorted` are in order already: the rest are sorted alone and
// merged in, in time linear in the whole rather than sorting it again.
void MergeFindings(std::vector<Finding> *findings, std::size_t sorted);

// Spreads the bits of a 64-bit value (the finaliser of SplitMix64): hashes combined
// through it stay stable across runs and systems.
inline std::uint64_t MixHash(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// A stable 64-bit hash of a text's characters as Unicode (bytes read in `page`):
// equal texts of two pages hash alike.
std::uint64_t TextHash(std::string_view bytes, const platform::CodePage &page);

// The per-entry checks and missing. Holds copies of both pages: the pages passed in
// need not outlive it. Only reads tables; one object may serve several threads.
class TranslationChecker {
public:
    TranslationChecker(const CheckOptions &options, const platform::CodePage &tablePage,
                       const platform::CodePage &referencePage);
    ~TranslationChecker();
    TranslationChecker(const TranslationChecker &) = delete;
    TranslationChecker &operator=(const TranslationChecker &) = delete;

    // False when the token pattern does not compile or cannot be written in a page;
    // Error() then says why (UTF-8). An invalid checker finds nothing.
    bool IsValid() const { return error_.empty(); }
    const std::string &Error() const { return error_; }
    const CheckOptions &Options() const { return options_; }
    const platform::CodePage &TablePage() const { return pages_[0].page; }
    const platform::CodePage &ReferencePage() const { return pages_[1].page; }

    // The per-entry state the original-changed check compares the reference with (owned
    // by the caller, read while checking); null: none, and the check finds nothing.
    void SetState(const TranslationState *state) { state_ = state; }
    const TranslationState *State() const { return state_; }

    // Appends the findings of a text and Misc name (bytes of the table's page) at
    // `index` against the reference's text and name there (bytes of its page), in the
    // order of CheckId. The text need not be in any table: the editor checks what is
    // being typed.
    void CheckTexts(std::uint32_t index, std::string_view text, std::string_view misc,
                    std::string_view referenceText, std::string_view referenceMisc,
                    std::vector<Finding> *out) const;

    // Entry `index` of the table against the reference. Nothing for an entry the
    // reference does not have. Both tables' texts must be loaded.
    void CheckEntry(const TTLK &table, const TTLK &reference, std::uint32_t index,
                    std::vector<Finding> *out) const;
    // A candidate text and name for entry `index` (which the table need not hold yet).
    void CheckCandidate(const TTLK &reference, std::uint32_t index, std::string_view text,
                        std::string_view misc, std::vector<Finding> *out) const;

    // missing: one finding for the reference's entries beyond the table's end.
    void CheckMissing(std::uint32_t tableCount, std::uint32_t referenceCount,
                      std::vector<Finding> *out) const;

    // The per-entry checks of entries [first, end) (clamped to the table) in index order.
    void CheckRange(const TTLK &table, const TTLK &reference, std::uint32_t first,
                    std::uint32_t end, std::vector<Finding> *out) const;

    // Every per-entry finding and missing, sorted. The consistency checks are left to
    // a ConsistencyIndex (see CheckTable in ConsistencyIndex.h for all of them at once).
    std::vector<Finding> CheckAll(const TTLK &table, const TTLK &reference) const;

    // Internal: a page's byte classes.
    struct PageData;

private:
    struct TokenScan;
    struct Side;

    void Describe(std::uint32_t index, const Side &ours, const Side &theirs,
                  std::vector<Finding> *out) const;

    CheckOptions options_;
    std::string error_;
    struct PageSlot {
        platform::CodePage page;
        std::unique_ptr<PageData> data;
        std::unique_ptr<TextMatcher> tokens;  // null: the default pattern's own scan
    };
    PageSlot pages_[2];  // the table's, the reference's
    bool samePage_ = false;
    const TranslationState *state_ = nullptr;
    std::vector<std::string> doubledExceptions_;  // lower case UTF-8
    std::vector<std::string> allowedWords_;
};

}  // namespace tlk
