/*
 * Keeps a flag byte and a word count for each table entry, with running totals beside them, so
 * that progress and searches need no second look at the texts. Build computes every entry through
 * Compute and adds it up with Tally; Update takes an entry's old share out of the totals and puts
 * the new one in. Compute knows nothing of findings: SetFindings and SetEntryFindings set that bit
 * afterwards, so they must follow Build, which clears it. The searches read the flags alone.
 */
#include "translation/WorkIndex.h"

#include <algorithm>

#include "tlk/TTLK.h"
#include "translation/TranslationState.h"
#include "translation/detail/CheckSupport.h"

namespace tlk {

namespace {

// Compares what all 256 byte values map to, so two separately made pages with equal mappings count
// as one. The constructor does this once and keeps the result for SameText.
bool SamePage(const platform::CodePage &a, const platform::CodePage &b) {
    for (int byte = 0; byte < 256; ++byte)
        if (a.ToUnicode(static_cast<std::uint8_t>(byte)) !=
            b.ToUnicode(static_cast<std::uint8_t>(byte)))
            return false;
    return true;
}

}  // namespace

std::uint32_t CountWords(std::string_view bytes, const platform::CodePage &page) {
    // Tokens are recognised only where these two bytes really are angle brackets; on another page
    // they go through the letter test like any byte.
    const bool angles = page.ToUnicode('<') == U'<' && page.ToUnicode('>') == U'>';
    std::uint32_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (angles && b == '<') {
            // A token: '<', characters that are neither angle brackets nor whitespace, '>'.
            std::size_t j = i + 1;
            while (j < bytes.size() && bytes[j] != '<' && bytes[j] != '>' &&
                   !page.Is(static_cast<std::uint8_t>(bytes[j]), platform::Control) &&
                   bytes[j] != ' ')
                ++j;
            // Only a closed, non-empty token is skipped: "<PlayerName> has 3" gives 2 words. In "a
            // < b" the scan stops at the space, so '<' is a mere separator and both letters count.
            if (j < bytes.size() && bytes[j] == '>' && j > i + 1) {
                i = j;
                // A token also ends the word before it: "ab<X>cd" is 2 words.
                inWord = false;
                continue;
            }
        }
        const bool letter = page.IsAlphaNumeric(b);
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    return words;
}

WorkIndex::WorkIndex(const platform::CodePage &tablePage, const platform::CodePage &referencePage)
    : tablePage_(tablePage),
      referencePage_(referencePage),
      samePage_(SamePage(tablePage, referencePage)) {}

WorkIndex::Entry WorkIndex::Compute(std::string_view text, std::string_view reference,
                                    const EntryState *state) const {
    Entry e{0, 0};
    if (state != nullptr && state->review) e.flags |= WorkReview;
    const bool changed = state != nullptr && state->hasOriginal &&
                         !SameOriginal(state->original, reference, referencePage_);
    // Set before the return for an empty reference, so an entry whose reference text has vanished
    // still shows as changed, though it is no longer part of the work.
    if (changed) e.flags |= WorkOriginalChanged;
    if (reference.empty()) return e;
    e.flags |= Counts;
    e.words = CountWords(reference, referencePage_);
    const bool confirmed = state != nullptr && state->hasOriginal && !changed;
    // With "OK" in both texts the entry is untranslated until that original is recorded. If the
    // reference then becomes "Okay", the confirmation lapses, but the texts now differ, so it
    // stays translated and is flagged as changed. An empty text is untranslated even when
    // confirmed.
    if (!text.empty() &&
        (confirmed || !SameText(text, tablePage_, reference, referencePage_, samePage_)))
        e.flags |= Translated;
    else
        e.flags |= WorkUntranslated;
    return e;
}

void WorkIndex::Tally(std::uint8_t flags, std::uint32_t words, int sign) {
    const auto add = [sign](auto &counter, std::uint64_t amount) {
        using T = std::remove_reference_t<decltype(counter)>;
        // The sum is made in 64 bits and cast back, so one lambda serves both the 32-bit and the
        // 64-bit counters.
        counter = sign > 0 ? static_cast<T>(counter + amount) : static_cast<T>(counter - amount);
    };
    if (flags & Counts) {
        add(figures_.entries, 1);
        add(figures_.words, words);
    }
    // Compute sets Translated only together with Counts, so the translated figures cannot exceed
    // the totals they are divided by.
    if (flags & Translated) {
        add(figures_.translated, 1);
        add(figures_.translatedWords, words);
    }
    if (flags & WorkReview) add(figures_.needsReview, 1);
    if (flags & WorkOriginalChanged) add(figures_.originalChanged, 1);
    if (flags & WorkFindings) add(figures_.withFindings, 1);
}

void WorkIndex::Build(const TTLK &table, const TTLK *reference, const TranslationState &state) {
    const std::uint32_t count = table.LoadedCount();
    const std::uint32_t referenceCount = reference != nullptr ? reference->LoadedCount() : 0;
    flags_.assign(count, 0);
    words_.assign(count, 0);
    figures_ = Progress{};
    // The state is walked beside the entries: both go by index.
    auto states = state.Entries();
    auto next = states.begin();
    for (std::uint32_t i = 0; i < count; ++i) {
        while (next != states.end() && (*next).index < i) ++next;
        // Relies on the states coming in ascending index order: the cursor only moves forward,
        // which keeps the whole pass linear.
        const EntryState *s = next != states.end() && (*next).index == i ? &*next : nullptr;
        const Entry e = Compute(
            table.TextView(i), i < referenceCount ? reference->TextView(i) : std::string_view(), s);
        flags_[i] = e.flags;
        words_[i] = e.words;
        Tally(e.flags, e.words, +1);
    }
}

bool WorkIndex::Update(const TTLK &table, const TTLK *reference, const TranslationState &state,
                       std::uint32_t entry) {
    if (entry >= flags_.size() || entry >= table.LoadedCount()) return false;
    const bool inReference = reference != nullptr && entry < reference->LoadedCount();
    Entry e =
        Compute(table.TextView(entry),
                inReference ? reference->TextView(entry) : std::string_view(), state.Find(entry));
    // Carried over before the tallies, so that withFindings loses and regains the same 1.
    e.flags |= flags_[entry] & WorkFindings;
    // Must run while the old flags and words are still stored. When a 5-word entry becomes
    // translated, entries goes down and up by 1 and translatedWords gains 5.
    Tally(flags_[entry], words_[entry], -1);
    flags_[entry] = e.flags;
    words_[entry] = e.words;
    Tally(e.flags, e.words, +1);
    return true;
}

void WorkIndex::SetFindings(std::span<const Finding> findings) {
    for (std::uint8_t &f : flags_) f &= static_cast<std::uint8_t>(~WorkFindings);
    const auto mark = [this](std::uint64_t entry) {
        if (entry < flags_.size()) flags_[entry] |= WorkFindings;
    };
    for (const Finding &finding : findings) {
        // Missing entries are past the table's end; a changed original is a kind of its own.
        if (finding.check == CheckId::OriginalChanged || finding.check == CheckId::Missing)
            continue;
        if (!finding.entries.empty()) {
            for (const std::uint32_t entry : finding.entries) mark(entry);
        } else {
            // Without a list the finding covers index to last, both included: 7 and 9 mark 7, 8
            // and 9. A last below index marks index alone.
            for (std::uint64_t e = finding.index; e <= std::max(finding.index, finding.last); ++e)
                mark(e);
        }
    }
    // Recounted from the flags because several findings may hit one entry: two on entry 4 make 1
    // here but 2 in findings.
    figures_.withFindings = static_cast<std::uint32_t>(std::count_if(
        flags_.begin(), flags_.end(), [](std::uint8_t f) { return (f & WorkFindings) != 0; }));
    figures_.findings = findings.size();
}

void WorkIndex::SetEntryFindings(std::uint32_t entry, bool any, std::uint64_t findings) {
    figures_.findings = findings;
    if (entry >= flags_.size() || ((flags_[entry] & WorkFindings) != 0) == any) return;
    // The bit is known to differ from the wanted value here, so flipping it sets it right and the
    // total moves by exactly one.
    flags_[entry] ^= WorkFindings;
    figures_.withFindings += any ? 1 : -1;
}

std::size_t WorkIndex::FindRow(std::span<const std::uint32_t> order, std::size_t row, bool forward,
                               WorkMask mask, bool wrap) const {
    const std::size_t n = order.size();
    if (n == 0 || mask == 0) return NoRow;
    const bool fromEnd = row == NoRow || row >= n;
    const auto needs = [&](std::size_t r) { return Needs(order[r], mask); };
    if (forward) {
        const std::size_t start = fromEnd ? 0 : row + 1;
        for (std::size_t r = start; r < n; ++r)
            if (needs(r)) return r;
        // A search begun at an end has already covered every row. From row 2 of 5, wrapping
        // forward visits 3, 4, 0, 1, and backward 1, 0, 4, 3.
        if (wrap && !fromEnd)
            for (std::size_t r = 0; r < row; ++r)
                if (needs(r)) return r;
    } else {
        const std::size_t end = fromEnd ? n : row;  // rows before it
        // The test comes before the decrement, so the body sees end - 1 down to 0 and an end of 0
        // skips the loop.
        for (std::size_t r = end; r-- > 0;)
            if (needs(r)) return r;
        if (wrap && !fromEnd)
            for (std::size_t r = n; r-- > row + 1;)
                if (needs(r)) return r;
    }
    return NoRow;
}

std::uint32_t WorkIndex::FindEntry(std::uint32_t entry, bool forward, WorkMask mask,
                                   bool wrap) const {
    const std::size_t n = flags_.size();
    if (n == 0 || mask == 0) return NoEntry;
    const bool fromEnd = entry == NoEntry || entry >= n;
    // Whole words of flags at a time would be faster still; a byte a step is already far
    // inside what a key press may take.
    const auto needs = [&](std::size_t e) { return (flags_[e] & mask) != 0; };
    std::size_t found = NoRow;
    if (forward) {
        for (std::size_t e = fromEnd ? 0 : entry + std::size_t{1}; e < n && found == NoRow; ++e)
            if (needs(e)) found = e;
        if (found == NoRow && wrap && !fromEnd)
            for (std::size_t e = 0; e < entry && found == NoRow; ++e)
                if (needs(e)) found = e;
    } else {
        for (std::size_t e = fromEnd ? n : entry; e-- > 0 && found == NoRow;)
            if (needs(e)) found = e;
        if (found == NoRow && wrap && !fromEnd)
            for (std::size_t e = n; e-- > std::size_t{entry} + 1 && found == NoRow;)
                if (needs(e)) found = e;
    }
    return found == NoRow ? NoEntry : static_cast<std::uint32_t>(found);
}

std::vector<std::pair<std::uint32_t, std::string>> WorkIndex::Baseline(
    const TTLK &reference, const TranslationState &state) const {
    std::vector<std::pair<std::uint32_t, std::string>> originals;
    // Stops at the shorter of the two, since an entry needs both flags and a reference text.
    const std::uint32_t end = std::min<std::uint32_t>(Count(), reference.LoadedCount());
    for (std::uint32_t i = 0; i < end; ++i)
        if ((flags_[i] & Translated) && state.Original(i) == nullptr)
            originals.emplace_back(i, OriginalText(reference.TextView(i), referencePage_));
    return originals;
}

}  // namespace tlk
