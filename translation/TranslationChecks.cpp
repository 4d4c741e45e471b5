/*
 * Compares the entries of a translated table with those of the same index in a reference table and
 * reports the differences as findings. The constructor classifies the 256 bytes of both code pages
 * and prepares the token search, and the checks then work from those tables. Whole tables, ranges
 * and single candidates all pass through CheckTexts, which runs Describe on the pair and then
 * looks for a changed original. Findings are appended to the caller's vector, ordered by index and
 * then by check, with a fingerprint by which the same finding can be known again. A checker whose
 * construction failed adds nothing.
 */
#include "translation/TranslationChecks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "tlk/TTLK.h"
#include "tlk/TextMatcher.h"
#include "translation/Glossary.h"
#include "translation/TranslationState.h"
#include "translation/WordDiff.h"
#include "translation/detail/CheckSupport.h"

namespace tlk {

namespace {

// InfoOf indexes this table with Bit(id), so the rows must stay in the order of the ids, with one
// row for each. A row out of place would give a check the name and default of another. The last
// field is what DefaultChecks copies.
const CheckInfo Checks[CheckKinds] = {
    {CheckId::Tokens, "tokens", "Tokens", true},
    {CheckId::Newlines, "newlines", "Line breaks", true},
    {CheckId::Spaces, "spaces", "Leading and trailing whitespace", true},
    {CheckId::Punctuation, "punctuation", "Ending punctuation", true},
    {CheckId::Doubled, "doubled", "Doubled word", true},
    {CheckId::DoubleSpace, "double-space", "Double space", true},
    {CheckId::Untranslated, "untranslated", "Untranslated", true},
    {CheckId::Empty, "empty", "Empty", true},
    {CheckId::Length, "length", "Length", true},
    {CheckId::Sound, "sound", "Sound", true},
    {CheckId::Missing, "missing", "Missing entries", true},
    {CheckId::Inconsistent, "inconsistent", "Inconsistent translation", true},
    {CheckId::Reused, "reused", "Same translation of different texts", false},
    {CheckId::Spelling, "spelling", "Spelling", false},
    {CheckId::OriginalChanged, "original-changed", "Original changed", true},
    {CheckId::Glossary, "glossary", "Glossary", true},
};

// A byte's part in the checks, from the character it stands for in its page.
enum : std::uint16_t {
    Space = 1 << 0,  // horizontal whitespace
    Break = 1 << 1,  // CR, LF
    Letter = 1 << 2,
    Digit = 1 << 3,
    Closer = 1 << 4,  // a closing quote or bracket, looked past at the end
    Stop = 1 << 5,
    Question = 1 << 6,
    Exclaim = 1 << 7,
    Colon = 1 << 8,
    Ellipsis = 1 << 9,
    // The union lets EndingOf walk back over a run of mixed marks with one test.
    Terminal = Stop | Question | Exclaim | Colon | Ellipsis,
};

// Flags can add up, because the switch sorts by the character itself while the tests after it use
// the page's own classes. Punctuation and spaces are matched by code point, so the result is the
// same for a character wherever its page puts it.
std::uint16_t FlagsOf(char32_t c, std::uint8_t classes) {
    std::uint16_t f = 0;
    switch (c) {
        case U' ':
        case U'\t':
        case 0x0B:
        case 0x0C:
        case 0xA0:
        case 0x202F:
        case 0x3000:
            f |= Space;
            break;
        case U'\n':
        case U'\r':
            f |= Break;
            break;
        case U'"':
        case U'\'':
        case U')':
        case U']':
        case U'}':
        // Both guillemets and both curly quotes are listed, since which of them closes a quotation
        // depends on the language: German, for example, can end one with “ or with «.
        case 0xAB:    // «
        case 0xBB:    // »
        case 0x2018:  // ‘
        case 0x2019:  // ’
        case 0x201C:  // “
        case 0x201D:  // ”
        case 0x2039:  // ‹
        case 0x203A:  // ›
            f |= Closer;
            break;
        case U'.':
            f |= Stop;
            break;
        case U'?':
        case 0x037E:  // Greek question mark
        case 0x061F:  // Arabic question mark
            f |= Question;
            break;
        case U'!':
            f |= Exclaim;
            break;
        case U':':
            f |= Colon;
            break;
        case 0x2026:
            f |= Ellipsis;
            break;
        default:
            break;
    }
    // Adds the run of typographic spaces from U+2000 to U+200A, which includes the en, em, thin
    // and hair spaces.
    if (c >= 0x2000 && c <= 0x200A) f |= Space;
    if (classes & platform::Alpha) f |= Letter;
    // A digit is what is alphanumeric without being alphabetic, so Letter and Digit exclude each
    // other. ForEachWordPair relies on this when it takes digits as no part of a word.
    if ((classes & platform::AlphaNumeric) && !(classes & platform::Alpha)) f |= Digit;
    return f;
}

// Four bytes are enough for any code point in UTF-8. The count that the encoder returns sets how
// much of the buffer is appended, as no terminator is needed.
void AppendUtf8(char32_t c, std::string &out) {
    char buffer[4];
    out.append(buffer, static_cast<std::size_t>(platform::EncodeUtf8(c, buffer)));
}

std::string Number(std::uint64_t n) {
    return std::to_string(n);
}

// FNV-1a over UTF-8 bytes, stable across runs and systems.
std::uint64_t Utf8Hash(std::string_view text) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char b : text) {
        h ^= static_cast<std::uint8_t>(b);
        h *= 0x100000001B3ull;
    }
    // The length goes in last, followed by a final mixing step. TextHash ends the same way, but it
    // takes in whole code points instead of UTF-8 bytes, so the two can differ for the same text
    // and must not be compared with each other.
    return MixHash(h ^ text.size());
}

}  // namespace

std::span<const CheckInfo> AllChecks() {
    return Checks;
}

// Needs a real check id: the index is not tested against the size of the table.
const CheckInfo &InfoOf(CheckId id) {
    return Checks[Bit(id)];
}

// The key must match exactly, case included. When nothing matches, *id keeps the value it had, so
// the caller has to look at the result first.
bool CheckFromKey(std::string_view key, CheckId *id) {
    for (const CheckInfo &info : Checks) {
        if (key == info.key) {
            *id = info.id;
            return true;
        }
    }
    return false;
}

CheckSet DefaultChecks() {
    CheckSet set;
    for (const CheckInfo &info : Checks) set[Bit(info.id)] = info.onByDefault;
    return set;
}

// Findings with equal index and check count as equivalent. The sorts that use this are therefore
// stable ones, which keep several glossary findings of one entry in the order they were found.
bool FindingBefore(const Finding &a, const Finding &b) {
    if (a.index != b.index) return a.index < b.index;
    return a.check < b.check;
}

void SortFindings(std::vector<Finding> *findings) {
    std::stable_sort(findings->begin(), findings->end(), FindingBefore);
}

// The first `sorted` findings must already be in order, and `sorted` must not exceed the size.
// Only the tail is sorted before the two runs are merged, which spares sorting the whole list
// after a few entries were checked again. Among equivalent findings the older ones stay in front.
void MergeFindings(std::vector<Finding> *findings, std::size_t sorted) {
    const auto middle = findings->begin() + static_cast<std::ptrdiff_t>(sorted);
    std::stable_sort(middle, findings->end(), FindingBefore);
    std::inplace_merge(findings->begin(), middle, findings->end(), FindingBefore);
}

std::uint64_t TextHash(std::string_view bytes, const platform::CodePage &page) {
    // FNV-1a over code points: the same characters hash alike whatever their page.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char b : bytes) {
        h ^= page.ToUnicode(static_cast<std::uint8_t>(b));
        h *= 0x100000001B3ull;
    }
    // One byte is one character here, so the byte count is also the character count and does not
    // depend on the page.
    return MixHash(h ^ bytes.size());
}

struct TranslationChecker::PageData {
    std::array<std::uint16_t, 256> flags{};
    std::array<std::uint8_t, 256> lower{};
    // The default token scan looks for the bytes '<' and '>': true where they are those
    // characters (every page but the EBCDIC ones).
    bool anglesAscii = false;

    explicit PageData(const platform::CodePage &page) {
        for (int b = 0; b < 256; ++b) {
            const char32_t c = page.ToUnicode(static_cast<std::uint8_t>(b));
            std::uint8_t classes = 0;
            // Collects the classes of a byte by asking for one bit at a time. The cast ends the
            // loop: after 128 the shift gives 256, which becomes 0 in eight bits.
            for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1))
                if (page.Is(static_cast<std::uint8_t>(b), static_cast<platform::CharClass>(bit)))
                    classes |= bit;
            flags[b] = FlagsOf(c, classes);
            lower[b] = page.Lower(static_cast<std::uint8_t>(b));
        }
        anglesAscii = page.ToUnicode('<') == U'<' && page.ToUnicode('>') == U'>';
    }
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise become a negative
    // index.
    std::uint16_t Of(char c) const { return flags[static_cast<std::uint8_t>(c)]; }
};

namespace {

using PageData = TranslationChecker::PageData;

// UTF-8 of bytes of a page, lower-cased when asked.
std::string Utf8(std::string_view bytes, const platform::CodePage &page, bool lower = false) {
    std::string out;
    for (const char b : bytes) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        // Lower-casing happens on the byte, by the rules of its page, before the conversion. Word
        // lists and text words both take this path, so they can be compared as plain strings.
        AppendUtf8(page.ToUnicode(lower ? page.Lower(byte) : byte), out);
    }
    return out;
}

}  // namespace

// The seed is shifted as well as added, so the order of the arguments counts: combining A with B
// differs from combining B with A. Changing the order of a chain of calls changes the fingerprints
// it yields.
std::uint64_t CombineHash(std::uint64_t seed, std::uint64_t value) {
    return MixHash(seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2)));
}

// Quotes a text for a message, cut to its first 40 bytes, with an ellipsis inside the quotes when
// more follows. Line breaks and tabs are written as escapes so that the message stays on one line.
// An empty text gives a pair of quotes.
std::string Excerpt(std::string_view bytes, const platform::CodePage &page) {
    constexpr std::size_t Most = 40;
    std::string out = "\"";
    const std::size_t n = std::min(bytes.size(), Most);
    for (std::size_t i = 0; i < n; ++i) {
        const char b = bytes[i];
        if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if (b == '\t')
            out += "\\t";
        else
            AppendUtf8(page.ToUnicode(static_cast<std::uint8_t>(b)), out);
    }
    if (bytes.size() > Most) out += "\xE2\x80\xA6";  // …
    return out + "\"";
}

bool SameText(std::string_view a, const platform::CodePage &pa, std::string_view b,
              const platform::CodePage &pb, bool samePage) {
    // Each byte stands for one character, so texts of different sizes cannot be equal. The loop
    // below depends on this test, because it reads b up to the size of a.
    if (a.size() != b.size()) return false;
    // When both pages map all bytes alike, comparing bytes is the same as comparing characters,
    // and the conversion can be left out.
    if (samePage) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (pa.ToUnicode(static_cast<std::uint8_t>(a[i])) !=
            pb.ToUnicode(static_cast<std::uint8_t>(b[i])))
            return false;
    return true;
}

namespace {

struct Breaks {
    std::uint32_t count = 0;
    bool starts = false, ends = false;
};

// For "a\r\nb\r" the first CR is passed over because an LF follows, the LF counts, and the final
// CR counts as the text ends there, which makes 2. Testing for the end before reading p[1] keeps
// the read inside the view.
Breaks CountBreaks(std::string_view t) {
    Breaks r;
    if (t.empty()) return r;
    // A CR LF pair, a lone LF and a lone CR each count once.
    const char *p = t.data();
    const char *end = p + t.size();
    for (; p < end; ++p) {
        if (*p == '\n')
            ++r.count;
        else if (*p == '\r' && (p + 1 == end || p[1] != '\n'))
            ++r.count;
    }
    r.starts = t.front() == '\n' || t.front() == '\r';
    r.ends = t.back() == '\n' || t.back() == '\r';
    return r;
}

// The horizontal whitespace at one end of a text, looking past line breaks there.
std::u32string EdgeSpace(std::string_view t, const PageData &d, const platform::CodePage &page,
                         bool atEnd) {
    std::u32string run;
    const std::size_t n = t.size();
    for (std::size_t k = 0; k < n; ++k) {
        const char b = atEnd ? t[n - 1 - k] : t[k];
        const std::uint16_t f = d.Of(b);
        if (!(f & (Space | Break))) break;
        if (f & Space) run.push_back(page.ToUnicode(static_cast<std::uint8_t>(b)));
    }
    // The end is read backwards, so the run is turned round to hold the characters in reading
    // order. Without that, a space and a tab would compare as a tab and a space.
    if (atEnd) std::reverse(run.begin(), run.end());
    return run;
}

// The empty run must be dealt with first, as the code after it reads run[0]. Two spaces give "2
// spaces", while a space followed by a tab gives "2 whitespace characters".
std::string DescribeSpace(const std::u32string &run) {
    if (run.empty()) return "none";
    const bool allSame =
        std::all_of(run.begin(), run.end(), [&](char32_t c) { return c == run[0]; });
    const char *name = run[0] == U' '    ? "space"
                       : run[0] == U'\t' ? "tab"
                       : run[0] == 0xA0  ? "no-break space"
                                         : "whitespace character";
    if (!allSame) return Number(run.size()) + " whitespace characters";
    if (run.size() == 1) return std::string(run[0] == U'\t' ? "a " : "a ") + name;
    return Number(run.size()) + " " + name + "s";
}

enum class Ending { None, Stop, Ellipsis, Question, Exclamation, Colon };

const char *EndingName(Ending e) {
    switch (e) {
        case Ending::Stop:
            return "a full stop";
        case Ending::Ellipsis:
            return "an ellipsis";
        case Ending::Question:
            return "a question mark";
        case Ending::Exclamation:
            return "an exclamation mark";
        case Ending::Colon:
            return "a colon";
        case Ending::None:
            break;
    }
    return "no punctuation";
}

// The kind of the text's final punctuation, past trailing whitespace, closing quotes
// and brackets. In a run such as "?!" a question wins, then an exclamation; two or more
// full stops or '…' make an ellipsis.
Ending EndingOf(std::string_view t, const PageData &d) {
    std::size_t i = t.size();
    while (i > 0 && (d.Of(t[i - 1]) & (Space | Break | Closer))) --i;
    std::uint16_t seen = 0;
    std::uint32_t stops = 0;
    while (i > 0 && (d.Of(t[i - 1]) & Terminal)) {
        const std::uint16_t f = d.Of(t[i - 1]);
        seen |= f;
        if (f & Stop) ++stops;
        --i;
    }
    if (seen & Question) return Ending::Question;
    if (seen & Exclaim) return Ending::Exclamation;
    // An ellipsis has to be tested before a single full stop, because "..." also sets the Stop
    // flag.
    if ((seen & Ellipsis) || stops >= 2) return Ending::Ellipsis;
    if (seen & Stop) return Ending::Stop;
    if (seen & Colon) return Ending::Colon;
    return Ending::None;
}

// The first position of two spaces in a row between the text's first and last
// non-whitespace characters, or npos.
std::size_t InnerDoubleSpace(std::string_view t, const PageData &d) {
    std::size_t first = 0, last = t.size();
    while (first < last && (d.Of(t[first]) & (Space | Break))) ++first;
    while (last > first && (d.Of(t[last - 1]) & (Space | Break))) --last;
    // Two spaces with a character on each side need four bytes, so nothing this short can hold
    // them.
    if (last - first < 3) return std::string_view::npos;
    const std::string_view inner = t.substr(first, last - first);
    const std::size_t at = inner.find("  ");
    return at == std::string_view::npos ? at : first + at;
}

// A word: a run of letters. Calls f(previousWord, word) for each word that follows
// another with only horizontal whitespace between them.
template <typename F>
void ForEachWordPair(std::string_view t, const PageData &d, F f) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    std::string_view previous;
    bool spaceOnly = false;  // only spaces since the previous word
    while (i < n) {
        const std::uint16_t flags = d.Of(t[i]);
        if (flags & Letter) {
            std::size_t j = i + 1;
            while (j < n && (d.Of(t[j]) & Letter)) ++j;
            const std::string_view word = t.substr(i, j - i);
            if (!previous.empty() && spaceOnly) f(previous, word);
            previous = word;
            spaceOnly = true;
            i = j;
            continue;
        }
        if (!(flags & Space)) spaceOnly = false;
        if (flags & Digit) previous = {};  // "10 10" and "a1 1" hold no doubled word
        ++i;
    }
}

// Folds case through the page's table of single bytes. Words of different length are never the
// same, so both indexes stay in range.
bool SameWordNoCase(std::string_view a, std::string_view b, const PageData &d) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (d.lower[static_cast<std::uint8_t>(a[k])] != d.lower[static_cast<std::uint8_t>(b[k])])
            return false;
    return true;
}

}  // namespace

// One side of a comparison: a text and its name in their page.
struct TranslationChecker::Side {
    std::string_view text, misc;
    const PageSlot *slot;
    const platform::CodePage &Page() const { return slot->page; }
    const PageData &Data() const { return *slot->data; }
};

// The tokens of one text, as byte views into it.
struct TranslationChecker::TokenScan {
    // Clears the output first, so callers can reuse one vector. The tokens come in text order
    // without overlapping, and they are valid only as long as the text is. A slot without a
    // matcher takes the hand-written scan for the default pattern.
    static void Collect(const Side &side, std::vector<std::string_view> *out) {
        out->clear();
        const std::string_view t = side.text;
        if (side.slot->tokens) {
            std::size_t from = 0;
            bool notEmpty = false;
            while (from <= t.size()) {
                const std::optional<Hit> hit = side.slot->tokens->Find(t, from, notEmpty);
                if (!hit) break;
                if (hit->length > 0) out->push_back(t.substr(hit->position, hit->length));
                from = hit->End();
                // After an empty match the next search starts at the same position, so it has to
                // ask for a match that is not empty. Otherwise a pattern that can match nothing
                // could give the same empty hit without end.
                notEmpty = hit->length == 0;
            }
            return;
        }
        const PageData &d = side.Data();
        const char *base = t.data();
        std::size_t i = 0;
        while (i < t.size()) {
            const void *open = std::memchr(base + i, '<', t.size() - i);
            if (open == nullptr) break;
            const std::size_t start =
                static_cast<std::size_t>(static_cast<const char *>(open) - base);
            std::size_t j = start + 1;
            while (j < t.size() && t[j] != '<' && t[j] != '>' && !(d.Of(t[j]) & (Space | Break)))
                ++j;
            // A token needs at least one character between the angles, so "<>" is passed over. In
            // "<<a>" the inner scan stops at the second '<', and the search resumes there and
            // finds "<a>". Since j is already past the opening '<', each round moves forward.
            if (j < t.size() && t[j] == '>' && j > start + 1) {
                out->push_back(t.substr(start, j + 1 - start));
                i = j + 1;
            } else {
                i = j;
            }
        }
    }
};

// Slot 0 belongs to the table and slot 1 to the reference, and the check methods rely on that
// order. Problems with the pattern are put in error_ instead of being thrown, and the caller is
// expected to look at the validity before it trusts an empty result.
TranslationChecker::TranslationChecker(const CheckOptions &options,
                                       const platform::CodePage &tablePage,
                                       const platform::CodePage &referencePage)
    : options_(options) {
    pages_[0].page = tablePage;
    pages_[1].page = referencePage;
    bool same = true;
    for (int b = 0; b < 256; ++b)
        same = same && tablePage.ToUnicode(static_cast<std::uint8_t>(b)) ==
                           referencePage.ToUnicode(static_cast<std::uint8_t>(b));
    // Decided by what the bytes mean and not by the names of the pages, so two pages with equal
    // mappings also get the quick comparison in SameText.
    samePage_ = same;
    for (PageSlot &slot : pages_) {
        slot.data = std::make_unique<PageData>(slot.page);
        // Leaves tokens null, which is the sign for TokenScan to use its own scan. The slots are
        // decided separately, so one page can use the scan while the other needs a compiled
        // pattern.
        if (options_.tokenPattern == DefaultTokenPattern && slot.data->anglesAscii) continue;
        if (options_.tokenPattern.empty()) {
            error_ = "the token pattern is empty";
            continue;
        }
        std::string bytes;
        platform::TextError textError;
        // Texts are searched as bytes of their page, so the UTF-8 pattern has to be converted for
        // each slot.
        if (!slot.page.FromUtf8(options_.tokenPattern, &bytes, &textError)) {
            error_ = "the token pattern cannot be written in " + slot.page.Name() + ": " +
                     textError.Describe(slot.page.Name());
            continue;
        }
        MatchOptions match;
        match.caseSensitive = true;
        match.regex = true;
        slot.tokens = std::make_unique<TextMatcher>(bytes, match, slot.page);
        if (!slot.tokens->IsValid())
            error_ = "the token pattern is not a valid regular expression: " +
                     slot.tokens->Error().text + " (at byte " +
                     Number(slot.tokens->Error().offset) + ")";
    }
    // A word that the table's page cannot write is dropped without an error, as it could not occur
    // in a text of that page.
    for (const std::string &word : options_.doubledExceptions) {
        std::string bytes;
        platform::TextError ignored;
        // Lower-cased through the table's page: the words are compared to its texts.
        if (pages_[0].page.FromUtf8(word, &bytes, &ignored))
            doubledExceptions_.push_back(Utf8(bytes, pages_[0].page, true));
    }
    for (const std::string &word : options_.allowedUntranslated) {
        std::string bytes;
        platform::TextError ignored;
        if (pages_[0].page.FromUtf8(word, &bytes, &ignored))
            allowedWords_.push_back(Utf8(bytes, pages_[0].page, true));
    }
}

// Defined here, where PageData is a complete type; the unique_ptr in each slot needs that to
// delete it.
TranslationChecker::~TranslationChecker() = default;

void TranslationChecker::CheckTexts(std::uint32_t index, std::string_view text,
                                    std::string_view misc, std::string_view referenceText,
                                    std::string_view referenceMisc,
                                    std::vector<Finding> *out) const {
    if (!IsValid()) return;
    const Side ours{text, misc, &pages_[0]};
    const Side theirs{referenceText, referenceMisc, &pages_[1]};
    Describe(index, ours, theirs, out);
    // Last, in the order of CheckId; of the two originals alone, so that setting it aside
    // holds while the translation is reworked.
    if (state_ != nullptr && options_.enabled[Bit(CheckId::OriginalChanged)]) {
        // A null result means that no original was recorded for this entry, and then there is
        // nothing to compare with.
        const std::string *recorded = state_->Original(index);
        if (recorded != nullptr && !SameOriginal(*recorded, referenceText, pages_[1].page)) {
            const std::string now = OriginalText(referenceText, pages_[1].page);
            Finding f;
            f.index = f.last = index;
            f.check = CheckId::OriginalChanged;
            f.message = "the original changed: \"" + DescribeDiff(DiffWords(*recorded, now)) + "\"";
            // Built from the current reference text and the recorded one, with the translation
            // left out. If the reference changes again the print changes too, and the finding
            // counts as new.
            f.fingerprint =
                CombineHash(TextHash(referenceText, pages_[1].page), Utf8Hash(*recorded));
            out->push_back(std::move(f));
        }
    }
}

void TranslationChecker::Describe(std::uint32_t index, const Side &ours, const Side &theirs,
                                  std::vector<Finding> *out) const {
    const CheckSet &on = options_.enabled;
    // Marks where this entry's findings begin. The sorting and fingerprinting at the end touch
    // only what comes after it, so findings already in the caller's vector stay as they are.
    const std::size_t before = out->size();
    const platform::CodePage &tp = ours.Page();
    const platform::CodePage &rp = theirs.Page();
    // Leaves the fingerprint unset, since one value for all findings of the entry is worked out at
    // the end.
    auto add = [&](CheckId id, std::string message) {
        Finding f;
        f.index = f.last = index;
        f.check = id;
        f.message = std::move(message);
        out->push_back(std::move(f));
    };

    // Runs before the test for empty texts, so a sound is compared even when an entry has no text.
    if (on[Bit(CheckId::Sound)] && !SameText(ours.misc, tp, theirs.misc, rp, samePage_)) {
        if (ours.misc.empty())
            add(CheckId::Sound, "no sound, the reference has " + Excerpt(theirs.misc, rp));
        else if (theirs.misc.empty())
            add(CheckId::Sound, "sound " + Excerpt(ours.misc, tp) + ", the reference has none");
        else
            add(CheckId::Sound, "sound " + Excerpt(ours.misc, tp) + ", the reference has " +
                                    Excerpt(theirs.misc, rp));
    }
    // Two empty texts agree and give no finding. The branch for non-empty texts can use front()
    // and back() and divide by the reference's length because of this test.
    if (ours.text.empty() || theirs.text.empty()) {
        if (on[Bit(CheckId::Empty)] && ours.text.empty() != theirs.text.empty())
            add(CheckId::Empty, ours.text.empty() ? "empty, the reference has text"
                                                  : "has text, the reference is empty");
    } else {
        const PageData &td = ours.Data();
        const PageData &rd = theirs.Data();

        if (on[Bit(CheckId::Tokens)]) {
            // Kept per thread to avoid allocating for each entry. The views left in them point
            // into the texts of the last call, so they must be filled by Collect before they are
            // read.
            thread_local std::vector<std::string_view> mine, original;
            TokenScan::Collect(ours, &mine);
            TokenScan::Collect(theirs, &original);
            if (!mine.empty() || !original.empty()) {
                std::vector<std::string> a, b;
                for (std::string_view t : mine) a.push_back(Utf8(t, tp));
                for (std::string_view t : original) b.push_back(Utf8(t, rp));
                // Sorting makes the order of tokens irrelevant while their number still counts.
                // With "<a>" twice in the reference and once here, set_difference leaves one "<a>"
                // as missing. The tokens are UTF-8 by now, so they compare correctly across pages.
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                if (a != b) {
                    std::vector<std::string> missing, extra;
                    std::set_difference(b.begin(), b.end(), a.begin(), a.end(),
                                        std::back_inserter(missing));
                    std::set_difference(a.begin(), a.end(), b.begin(), b.end(),
                                        std::back_inserter(extra));
                    auto list = [](const std::vector<std::string> &tokens) {
                        std::string s;
                        for (const std::string &t : tokens) s += (s.empty() ? "" : ", ") + t;
                        return s;
                    };
                    std::string message;
                    if (!missing.empty()) message = "missing " + list(missing);
                    if (!extra.empty())
                        message += (message.empty() ? "extra " : "; extra ") + list(extra);
                    add(CheckId::Tokens, message);
                }
            }
        }

        if (on[Bit(CheckId::Newlines)]) {
            // At most one finding comes out of this check, and a different count goes first. "a\n"
            // and "\na" have one break each, so for them the difference at the start is what gets
            // reported.
            const Breaks a = CountBreaks(ours.text);
            const Breaks b = CountBreaks(theirs.text);
            auto breaks = [](std::uint32_t n) {
                return n == 1 ? std::string("1 line break") : Number(n) + " line breaks";
            };
            if (a.count != b.count)
                add(CheckId::Newlines, breaks(a.count) + ", the reference has " +
                                           (b.count == 0 ? std::string("none") : Number(b.count)));
            else if (a.starts != b.starts)
                add(CheckId::Newlines, a.starts ? "starts with a line break, the reference does not"
                                                : "the reference starts with a line break, this "
                                                  "text does not");
            else if (a.ends != b.ends)
                add(CheckId::Newlines, a.ends ? "ends with a line break, the reference does not"
                                              : "the reference ends with a line break, this "
                                                "text does not");
        }

        if (on[Bit(CheckId::Spaces)]) {
            // Most texts start and end with a letter or a full stop: nothing to compare.
            const bool edgeA =
                (td.Of(ours.text.front()) | td.Of(ours.text.back())) & (Space | Break);
            const bool edgeB =
                (rd.Of(theirs.text.front()) | rd.Of(theirs.text.back())) & (Space | Break);
            if (edgeA || edgeB) {
                // The start is looked at first and the loop ends at the first difference, so a
                // text that differs at both ends gets one finding.
                for (const bool atEnd : {false, true}) {
                    const std::u32string a = EdgeSpace(ours.text, td, tp, atEnd);
                    const std::u32string b = EdgeSpace(theirs.text, rd, rp, atEnd);
                    if (a == b) continue;
                    add(CheckId::Spaces, std::string(atEnd ? "ends" : "starts") + " with " +
                                             DescribeSpace(a) + ", the reference with " +
                                             DescribeSpace(b));
                    break;
                }
            }
        }

        if (on[Bit(CheckId::Punctuation)]) {
            const Ending a = EndingOf(ours.text, td);
            const Ending b = EndingOf(theirs.text, rd);
            if (a != b)
                add(CheckId::Punctuation, std::string("ends with ") + EndingName(a) +
                                              ", the reference with " + EndingName(b));
        }

        if (on[Bit(CheckId::Doubled)]) {
            std::vector<std::string> doubled;
            ForEachWordPair(ours.text, td, [&](std::string_view previous, std::string_view word) {
                if (!SameWordNoCase(previous, word, td)) return;
                // The folded word is the key, so "The the" and "the THE" in one text are listed
                // once.
                std::string key = Utf8(word, tp, true);
                if (std::find(doubledExceptions_.begin(), doubledExceptions_.end(), key) !=
                        doubledExceptions_.end() ||
                    std::find(doubled.begin(), doubled.end(), key) != doubled.end())
                    return;
                doubled.push_back(std::move(key));
            });
            if (!doubled.empty()) {
                // A word the reference doubles too (a name, "ha ha") stays as it is.
                ForEachWordPair(theirs.text, rd,
                                [&](std::string_view previous, std::string_view word) {
                                    // Only the same word excuses a repetition: a reference with
                                    // "ha ha" does not clear "the the". Keys are UTF-8 on both
                                    // sides, so the match works between different pages.
                                    if (!SameWordNoCase(previous, word, rd)) return;
                                    const std::string key = Utf8(word, rp, true);
                                    doubled.erase(std::remove(doubled.begin(), doubled.end(), key),
                                                  doubled.end());
                                });
            }
            if (!doubled.empty()) {
                std::string message;
                for (const std::string &word : doubled)
                    message += (message.empty() ? "\"" : ", \"") + word + "\"";
                add(CheckId::Doubled, message + " twice in a row");
            }
        }

        if (on[Bit(CheckId::DoubleSpace)]) {
            // The reference's own double space, wherever it stands, turns the finding off. The
            // message counts from 1, so position 2 is shown as character 3.
            const std::size_t at = InnerDoubleSpace(ours.text, td);
            if (at != std::string_view::npos &&
                InnerDoubleSpace(theirs.text, rd) == std::string_view::npos)
                add(CheckId::DoubleSpace, "two spaces in a row at character " + Number(at + 1) +
                                              ", the reference has none");
        }

        if (on[Bit(CheckId::Untranslated)] && SameText(ours.text, tp, theirs.text, rp, samePage_)) {
            // Only letters outside tokens make a text that needs translating, and not
            // when every word is one allowed to stay.
            thread_local std::vector<std::string_view> tokens;
            TokenScan::Collect(ours, &tokens);
            const std::string_view t = ours.text;
            bool needs = false;
            std::size_t i = 0, next = 0;
            while (i < t.size() && !needs) {
                // Tokens are in text order, so one running index is enough to notice when the walk
                // reaches the next one and to step over it whole.
                if (next < tokens.size() && t.data() + i == tokens[next].data()) {
                    i += tokens[next++].size();
                    continue;
                }
                if (!(td.Of(t[i]) & Letter)) {
                    ++i;
                    continue;
                }
                std::size_t j = i + 1;
                while (j < t.size() && (td.Of(t[j]) & Letter)) ++j;
                const std::string word = Utf8(t.substr(i, j - i), tp, true);
                // The list is lower-cased as the word is, so case does not matter. With "ok"
                // allowed, "<NAME> OK 12" needs no translation: the token is skipped, the word is
                // on the list, and digits are not letters. The first word not on the list ends the
                // walk.
                needs = std::find(allowedWords_.begin(), allowedWords_.end(), word) ==
                        allowedWords_.end();
                i = j;
            }
            if (needs) add(CheckId::Untranslated, "the same as the reference");
        }

        if (on[Bit(CheckId::Length)]) {
            // One byte is one character in these pages.
            const double n = static_cast<double>(ours.text.size());
            const double r = static_cast<double>(theirs.text.size());
            // Short texts have limits of their own, chosen by the reference's length, since a few
            // characters more or less change their ratio a great deal.
            const bool isShort = theirs.text.size() < options_.shortBelow;
            const double most = isShort ? options_.maxRatioShort : options_.maxRatio;
            const double least = isShort ? options_.minRatioShort : options_.minRatio;
            char ratio[64];
            std::snprintf(ratio, sizeof ratio, "%.2g", n / r);
            char limit[32];
            // Multiplying avoids comparing a rounded quotient. With a maxRatio of 2, a reference
            // of 50 characters allows up to 100, so 130 is reported as 2.6 times its length, while
            // exactly 100 passes.
            if (n > most * r) {
                std::snprintf(limit, sizeof limit, "%g", most);
                add(CheckId::Length, Number(ours.text.size()) + " characters, " + ratio +
                                         " times the reference's " + Number(theirs.text.size()) +
                                         " (at most " + limit + ")");
            } else if (n < least * r) {
                std::snprintf(limit, sizeof limit, "%g", least);
                add(CheckId::Length, Number(ours.text.size()) + " characters, " + ratio +
                                         " times the reference's " + Number(theirs.text.size()) +
                                         " (at least " + limit + ")");
            } else if (options_.maxBytes != 0 && ours.text.size() > options_.maxBytes) {
                // Reached only when the ratio is within its limits, so an entry gets one length
                // finding at most. A maxBytes of 0 turns the limit off.
                add(CheckId::Length, Number(ours.text.size()) + " bytes, over the limit of " +
                                         Number(options_.maxBytes));
            }
        }
    }
    // glossary: last of all, as CheckId orders it. An empty text is the empty check's.
    if (on[Bit(CheckId::Glossary)] && options_.glossary && !ours.text.empty() &&
        !theirs.text.empty()) {
        thread_local std::vector<std::string_view> mine, original;
        thread_local std::vector<TextSpan> mineSpans, originalSpans;
        thread_local std::vector<GlossaryProblem> problems;
        TokenScan::Collect(ours, &mine);
        TokenScan::Collect(theirs, &original);
        // Turns token views into offsets from the start of their text. The subtraction is valid
        // only because Collect returns views into that same text, so each list must be paired with
        // its own side.
        auto spans = [](std::string_view text, const std::vector<std::string_view> &tokens,
                        std::vector<TextSpan> *into) {
            into->clear();
            for (std::string_view t : tokens)
                into->push_back({static_cast<std::size_t>(t.data() - text.data()), t.size()});
        };
        spans(ours.text, mine, &mineSpans);
        spans(theirs.text, original, &originalSpans);
        problems.clear();
        options_.glossary->Check(ours.text, tp, mineSpans, theirs.text, rp, originalSpans,
                                 &problems);
        for (GlossaryProblem &problem : problems) {
            // Only the message is moved out of the problem; its term index is still read just
            // below.
            add(CheckId::Glossary, std::move(problem.message));
            // Each term's finding is set aside on its own: the term is part of its print.
            const std::string &term = options_.glossary->Terms()[problem.term].term;
            std::uint64_t h = 0xCBF29CE484222325ull;
            for (const char c : term) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
            // Parks the hash of the term in the finding just added. The loop at the end of the
            // method combines it with the fingerprint of the texts, so it must be set before that
            // loop runs.
            out->back().fingerprint = MixHash(h);
        }
    }
    // Hashing four strings is left out for an entry without findings.
    if (out->size() == before) return;
    // Findings of one entry in the order of CheckId, each with the texts' fingerprint.
    std::stable_sort(out->begin() + static_cast<std::ptrdiff_t>(before), out->end(), FindingBefore);
    // Both texts and both names go in, so a change to any of them gives the entry's findings new
    // prints. Findings of different checks share the value and are told apart by their check.
    std::uint64_t fingerprint = TextHash(ours.text, tp);
    fingerprint = CombineHash(fingerprint, TextHash(ours.misc, tp));
    fingerprint = CombineHash(fingerprint, TextHash(theirs.text, rp));
    fingerprint = CombineHash(fingerprint, TextHash(theirs.misc, rp));
    for (auto it = out->begin() + static_cast<std::ptrdiff_t>(before); it != out->end(); ++it)
        it->fingerprint = it->check == CheckId::Glossary ? CombineHash(fingerprint, it->fingerprint)
                                                         : fingerprint;
}

// An index past the loaded entries of either table adds nothing. Entries that only the reference
// has are the business of CheckMissing.
void TranslationChecker::CheckEntry(const TTLK &table, const TTLK &reference, std::uint32_t index,
                                    std::vector<Finding> *out) const {
    if (index >= table.LoadedCount()) return;
    CheckCandidate(reference, index, table.TextView(index), table.MiscView(index), out);
}

// Checks a text that need not be in the table yet, such as one being edited. Its bytes must
// already be in the table's page, because that is how CheckTexts reads them.
void TranslationChecker::CheckCandidate(const TTLK &reference, std::uint32_t index,
                                        std::string_view text, std::string_view misc,
                                        std::vector<Finding> *out) const {
    if (index >= reference.LoadedCount()) return;
    CheckTexts(index, text, misc, reference.TextView(index), reference.MiscView(index), out);
}

// One finding covers the whole gap. With 100 entries against 103 it has index 100 and last 102,
// and says "entries 100 to 102 of the reference are missing (3)". The early return for equal or
// larger tables also keeps the subtractions from wrapping below zero.
void TranslationChecker::CheckMissing(std::uint32_t tableCount, std::uint32_t referenceCount,
                                      std::vector<Finding> *out) const {
    if (!IsValid() || !options_.enabled[Bit(CheckId::Missing)] || tableCount >= referenceCount)
        return;
    Finding f;
    f.index = tableCount;
    f.last = referenceCount - 1;
    f.check = CheckId::Missing;
    const std::uint32_t n = referenceCount - tableCount;
    f.message = n == 1 ? "entry " + Number(tableCount) + " of the reference is missing"
                       : "entries " + Number(tableCount) + " to " + Number(f.last) +
                             " of the reference are missing (" + Number(n) + ")";
    // Depends on the two counts alone, so it changes as soon as either table grows or shrinks.
    f.fingerprint = CombineHash(tableCount, referenceCount);
    out->push_back(std::move(f));
}

void TranslationChecker::CheckRange(const TTLK &table, const TTLK &reference, std::uint32_t first,
                                    std::uint32_t end, std::vector<Finding> *out) const {
    // The range is half-open and is cut to the entries that both tables have loaded, so a caller
    // may pass a larger end. A first at or past the end checks nothing.
    end = std::min({end, table.LoadedCount(), reference.LoadedCount()});
    for (std::uint32_t i = first; i < end; ++i)
        CheckTexts(i, table.TextView(i), table.MiscView(i), reference.TextView(i),
                   reference.MiscView(i), out);
}

std::vector<Finding> TranslationChecker::CheckAll(const TTLK &table, const TTLK &reference) const {
    std::vector<Finding> findings;
    CheckRange(table, reference, 0, table.LoadedCount(), &findings);
    // Has to come after the range: its finding starts at the table's count, which is above every
    // index checked before, and so the list needs no sorting.
    CheckMissing(table.LoadedCount(), reference.LoadedCount(), &findings);
    return findings;  // in order by construction
}

}  // namespace tlk
