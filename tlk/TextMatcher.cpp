/*
 * Finds and replaces a pattern in texts made of single code page bytes. The constructor prepares
 * either a literal scan or a compiled PCRE2 pattern, each using the page's own case mapping, and a
 * failed compile leaves an error that the replacing methods pass on. Find sends a search to one of
 * the two. Regex replacement builds on the match data that the match just before it left in the
 * thread's Scratch, so no other match may run on that thread in between.
 */
#include "tlk/TextMatcher.h"

// Has to stand before the include: it makes the unsuffixed pcre2_ names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdint>

#include "platform/CodePage.h"

namespace tlk {

namespace {

using Byte = std::uint8_t;

// The layout of PCRE2's character tables (pcre2_maketables builds the same from the C
// locale): lower case, flipped case, ten class bitmaps, then one type byte per value.
constexpr std::size_t LowerAt = 0, FlipAt = 256, ClassesAt = 512, TypesAt = 512 + 320;
constexpr std::size_t TablesSize = TypesAt + 256;
// Offsets of the bitmaps within the class block, 32 bytes each with one bit per byte value. PCRE2
// looks for them at these places, so the order is fixed.
enum ClassMap : std::size_t {
    SpaceMap = 0,
    XDigitMap = 32,
    DigitMap = 64,
    UpperMap = 96,
    LowerMap = 128,
    WordMap = 160,
    GraphMap = 192,
    PrintMap = 224,
    PunctMap = 256,
    CntrlMap = 288
};
// PCRE2 tests these very bits in the type table, so the values cannot be renumbered.
enum TypeBit : Byte {
    SpaceType = 1,
    LetterType = 2,
    LowerLetterType = 4,
    DigitType = 8,
    WordType = 16
};

// The range from \t to \r takes in line feed, vertical tab and form feed as well.
bool IsAsciiSpace(int b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}
bool IsAsciiHexDigit(int b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// Tables from the code page, so that case folding, \w, \d, \b and the POSIX classes
// know every letter of the page (Š/š in windows-1252, all of Cyrillic in windows-1251).
// White space stays ASCII: it also decides what the extended syntax (?x) skips.
std::unique_ptr<Byte[]> BuildTables(const platform::CodePage &page) {
    // The flip table is derived from the finished lower-case table, and the classes and types read
    // both, so the three loops must keep their order.
    auto tables = std::make_unique<Byte[]>(TablesSize);  // zero-filled
    Byte *lower = tables.get() + LowerAt;
    Byte *flip = tables.get() + FlipAt;
    Byte *classes = tables.get() + ClassesAt;
    Byte *types = tables.get() + TypesAt;
    for (int b = 0; b < 256; ++b) {
        lower[b] = page.Lower(static_cast<Byte>(b));
        flip[b] = static_cast<Byte>(b);
    }
    // An upper-case byte flips to its lower case; a lower-case byte to the (first)
    // byte that lowers to it.
    for (int b = 255; b >= 0; --b) {
        if (lower[b] == b) continue;
        flip[b] = lower[b];
        // Going downwards lets the lowest byte win: if 65 and 200 both lowered to 97, flip[97]
        // would end as 65.
        flip[lower[b]] = static_cast<Byte>(b);
    }
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<Byte>(b);
        const bool alpha = page.IsAlpha(byte);
        const bool alnum = page.IsAlphaNumeric(byte);
        const bool digit = alnum && !alpha;
        // The case mapping decides first; the page's flags settle letters that have no partner in
        // the other case. No byte becomes both, since isLower requires !isUpper.
        const bool isUpper = lower[b] != b || (alpha && page.Is(byte, platform::Upper));
        const bool isLower = alpha && !isUpper && (flip[b] != b || page.Is(byte, platform::Lower));
        const bool word = alnum || b == '_';
        auto set = [&](ClassMap map, bool on) {
            // Byte b is bit b % 8 of byte b / 8 in its map: 'A' (65) sets bit 1 of byte 8.
            if (on) classes[map + b / 8] |= static_cast<Byte>(1u << (b & 7));
        };
        set(SpaceMap, IsAsciiSpace(b));
        set(XDigitMap, IsAsciiHexDigit(b));
        set(DigitMap, digit);
        set(UpperMap, isUpper);
        set(LowerMap, isLower);
        set(WordMap, word);
        set(GraphMap, page.Is(byte, platform::Graph));
        set(PrintMap, page.Is(byte, platform::Print));
        set(PunctMap, page.Is(byte, platform::Punct));
        set(CntrlMap, page.Is(byte, platform::Control));
        types[b] = static_cast<Byte>((IsAsciiSpace(b) ? SpaceType : 0) | (alpha ? LetterType : 0) |
                                     (isLower ? LowerLetterType : 0) | (digit ? DigitType : 0) |
                                     (word ? WordType : 0));
    }
    return tables;
}

std::string MessageOf(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // Negative for a code PCRE2 has no message for, or a message that does not fit the buffer; the
    // bare number is reported then.
    if (n < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(n));
}

SearchError MatchingError(int code) {
    return {SearchError::Kind::Matching, MessageOf(code), 0};
}

// Tells faults in the replacement text from failures of the matching itself. The callers report a
// position within the replacement for the first kind and 0 for the second.
bool IsReplacementError(int code) {
    switch (code) {
        case PCRE2_ERROR_BADREPLACEMENT:
        case PCRE2_ERROR_NOSUBSTRING:
        case PCRE2_ERROR_UNSET:
        case PCRE2_ERROR_BADREPESCAPE:
        case PCRE2_ERROR_REPMISSINGBRACE:
        case PCRE2_ERROR_BADSUBSTITUTION:
            return true;
        default:
            return false;
    }
}

PCRE2_SPTR Subject(std::string_view text) {
    // PCRE2 wants a pointer even for an empty subject.
    return reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
}

// Match data and a JIT stack for the calling thread, so that one compiled pattern can
// serve several threads at once without allocating per text.
class Scratch {
public:
    // Made on a thread's first search and freed when the thread ends. As it is shared by every
    // matcher the thread uses, its contents belong to the latest match alone.
    static Scratch &OfThisThread() {
        thread_local Scratch scratch;
        return scratch;
    }
    ~Scratch() {
        // PCRE2's free functions accept null, so a scratch that never matched or ran out of memory
        // needs no tests here.
        pcre2_match_data_free(data_);
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(stack_);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    // Null only when memory ran out.
    pcre2_match_data *Data(std::uint32_t pairs) {
        // The block only grows: one made for 5 pairs also serves a pattern that needs 2. Growing
        // frees the old block and the match in it, but asking again with the same number returns
        // the same block with its match intact, which ReplaceEvery relies on.
        if (data_ == nullptr || pairs_ < pairs) {
            pcre2_match_data_free(data_);
            data_ = pcre2_match_data_create(pairs, nullptr);
            pairs_ = data_ ? pairs : 0;
        }
        return data_;
    }
    pcre2_match_context *Context() const { return context_; }

private:
    Scratch() {
        context_ = pcre2_match_context_create(nullptr);
        // Deeply nested patterns need more than the default 32 KiB.
        stack_ = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        // Without a stack of its own, JIT code uses its small default one, and without a context
        // PCRE2 matches with its default settings, so neither failure stops a search.
        if (context_ != nullptr && stack_ != nullptr)
            pcre2_jit_stack_assign(context_, nullptr, stack_);
    }

    pcre2_match_data *data_ = nullptr;
    std::uint32_t pairs_ = 0;
    pcre2_match_context *context_ = nullptr;
    pcre2_jit_stack *stack_ = nullptr;
};

}  // namespace

struct TextMatcher::Regex {
    // The destructor's body runs before the members go, so the pattern is freed while its tables
    // still exist.
    ~Regex() { pcre2_code_free(code); }
    std::unique_ptr<Byte[]> tables;  // the compiled pattern points into them
    pcre2_code *code = nullptr;
    std::uint32_t pairs = 1;  // the whole match and every group
    bool jit = false;
};

TextMatcher::TextMatcher(std::string_view pattern, const MatchOptions &options,
                         const platform::CodePage &page)
    : pattern_(pattern), options_(options) {
    for (int b = 0; b < 256; ++b) word_[b] = page.IsAlphaNumeric(static_cast<Byte>(b));
    if (!options.regex) {
        Byte fold[256];
        for (int b = 0; b < 256; ++b) fold[b] = page.Lower(static_cast<Byte>(b));
        // A null table asks the scan for an exact comparison; otherwise bytes are compared by
        // their lower case in the page.
        literal_.emplace(pattern_, options.caseSensitive ? nullptr : fold);
        return;
    }

    regex_ = std::make_unique<Regex>();
    regex_->tables = BuildTables(page);
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) {
        error_ = {SearchError::Kind::Pattern, MessageOf(PCRE2_ERROR_NOMEMORY), 0};
        return;
    }
    // These settings must be in place before pcre2_compile, which reads them; the context itself
    // is not needed afterwards.
    pcre2_set_character_tables(context, regex_->tables.get());
    // Set here so that the library's build default does not matter: only \n ends a line, and a dot
    // matches \r.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    // Whole words: the hit must begin and end at a word boundary, as \b sees it.
    if (options.wholeWords) pcre2_set_compile_extra_options(context, PCRE2_EXTRA_MATCH_WORD);
    // The texts are single bytes of the page: no UTF-8, no Unicode properties for \w.
    std::uint32_t flags = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
    if (!options.caseSensitive) flags |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    regex_->code =
        pcre2_compile(Subject(pattern_), pattern_.size(), flags, &code, &offset, context);
    pcre2_compile_context_free(context);
    if (regex_->code == nullptr) {
        // The offset counts bytes of the pattern up to where PCRE2 stopped. It is saved with the
        // message before the half-made Regex is dropped.
        error_ = {SearchError::Kind::Pattern, MessageOf(code), offset};
        regex_.reset();
        return;
    }
    // Without JIT (not every platform has it) the interpreter runs the same pattern.
    regex_->jit = pcre2_jit_compile(regex_->code, PCRE2_JIT_COMPLETE) == 0;
    // For (a)(b) this is 2, which makes 3 pairs: enough room that no match comes back with groups
    // cut off.
    std::uint32_t groups = 0;
    pcre2_pattern_info(regex_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    regex_->pairs = groups + 1;
}

// Defaulted here because destroying or moving regex_ needs the complete Regex type.
TextMatcher::~TextMatcher() = default;
TextMatcher::TextMatcher(TextMatcher &&) noexcept = default;
TextMatcher &TextMatcher::operator=(TextMatcher &&) noexcept = default;

// Judges only the neighbours of the hit, and the ends of the text count as boundaries. In "cat,
// concat" the cat at 0 stands alone, the one at 8 does not.
bool TextMatcher::StandsAlone(std::string_view text, std::size_t at, std::size_t length) const {
    const auto *t = reinterpret_cast<const Byte *>(text.data());
    if (at > 0 && IsWord(t[at - 1])) return false;
    return at + length >= text.size() || !IsWord(t[at + length]);
}

std::optional<Hit> TextMatcher::Find(std::string_view text, std::size_t from, bool notEmptyAtFrom,
                                     SearchError *error) const {
    // Validity is tested first because a failed compile leaves neither regex_ nor literal_ to
    // search with. A start equal to the text's size is let through, since an empty hit can stand
    // at the very end.
    if (!IsValid() || from > text.size()) return std::nullopt;
    if (regex_) return FindRegex(text, from, notEmptyAtFrom, error);
    return FindLiteral(text, from, notEmptyAtFrom);
}

std::optional<Hit> TextMatcher::FindLiteral(std::string_view text, std::size_t from,
                                            bool notEmptyAtFrom) const {
    const std::size_t length = literal_->Length();
    // An empty pattern hits at every position, so starting one byte later is what refuses the hit
    // at from. A longer pattern has no empty hits to refuse.
    if (length == 0 && notEmptyAtFrom) ++from;
    // Whole words: every occurrence is judged, not only the first.
    for (;;) {
        const std::size_t at = literal_->Find(text, from);
        if (at == LiteralScan::NoHit) return std::nullopt;
        if (!options_.wholeWords || StandsAlone(text, at, length)) return Hit{at, length};
        // One byte on, not past the hit, as the next occurrence may overlap this one: "a a" in "ba
        // a a" is refused at 1 because of the b, but stands alone at 3.
        from = at + 1;
    }
}

std::optional<Hit> TextMatcher::FindRegex(std::string_view text, std::size_t from,
                                          bool notEmptyAtFrom, SearchError *error) const {
    Scratch &scratch = Scratch::OfThisThread();
    pcre2_match_data *data = scratch.Data(regex_->pairs);
    if (data == nullptr) {
        if (error) *error = MatchingError(PCRE2_ERROR_NOMEMORY);
        return std::nullopt;
    }
    // The JIT entry skips the checks the general one repeats for every text.
    const auto match = regex_->jit ? pcre2_jit_match : pcre2_match;
    // The whole text goes in with from as a start offset, so that ^, \b and lookbehind still see
    // the bytes before it, and the positions found count from the start of the text.
    const int rc = match(regex_->code, Subject(text), text.size(), from,
                         notEmptyAtFrom ? PCRE2_NOTEMPTY_ATSTART : 0, data, scratch.Context());
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Other negative codes mean that matching gave up, for instance at a match limit. That is
    // reported as a failure so that it does not pass for "no hit".
    if (rc < 0) {
        if (error) *error = MatchingError(rc);
        return std::nullopt;
    }
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    // The sizes are unsigned, so an end before the start would wrap to a huge length; it is held
    // at 0.
    return Hit{ovector[0], ovector[1] > ovector[0] ? ovector[1] - ovector[0] : 0};
}

// A literal is replaced hit by hit through Find, a regex by one pcre2_substitute over the whole
// text. Without a hit this succeeds with the text unchanged and a count of 0. *out is cleared
// first, so neither text nor replacement may lie in it.
bool TextMatcher::ReplaceEvery(std::string_view text, std::string_view replacement,
                               std::string *out, std::size_t *replaced, SearchError *error) const {
    *replaced = 0;
    out->clear();
    if (!IsValid()) {
        *error = error_;
        return false;
    }
    SearchError failure;
    std::optional<Hit> hit = Find(text, 0, false, &failure);
    if (!hit) {
        if (failure) *error = failure;
        out->assign(text);
        return !failure;
    }

    if (!regex_) {
        std::size_t copied = 0;
        // copied is the end of the text already taken over. For "ab" to "x" in "cabab", the first
        // hit adds "c" and "x" and sets it to 3, the second adds only "x" and sets it to 5: "cxx",
        // 2 replaced.
        for (; hit; ++*replaced) {
            out->append(text, copied, hit->position - copied);
            // Plain bytes in this mode: a $1 stays $1.
            out->append(replacement);
            copied = hit->End();
            hit = Find(text, hit->End(), hit->length == 0);
        }
        out->append(text, copied);
        return true;
    }

    // The first match is the one Find just made, still in this thread's match data.
    Scratch &scratch = Scratch::OfThisThread();
    pcre2_match_data *data = scratch.Data(regex_->pairs);
    // The substitution starts from that match instead of searching for it again. A group that took
    // no part expands to nothing, and a buffer that is too short makes PCRE2 work out the length
    // it needs.
    const std::uint32_t options = PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_GLOBAL |
                                  PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // A first guess, not a limit: 100 bytes of text and a 10-byte replacement start with 184.
    out->resize(text.size() + replacement.size() * 2 + 64);
    for (;;) {
        PCRE2_SIZE length = out->size();
        const int rc = pcre2_substitute(regex_->code, Subject(text), text.size(), 0, options, data,
                                        scratch.Context(), Subject(replacement), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR *>(out->data()), &length);
        // length now holds the size needed, closing zero included, so the next round fits. The
        // same code without a larger length is a real lack of memory and goes to the error branch.
        if (rc == PCRE2_ERROR_NOMEMORY && length > out->size()) {
            out->resize(length);
            continue;
        }
        if (rc < 0) {
            out->clear();
            // For a malformed replacement PCRE2 leaves the offset of the fault in length, or
            // PCRE2_UNSET when it has none to give.
            if (IsReplacementError(rc))
                *error = {SearchError::Kind::Replacement, MessageOf(rc),
                          length == PCRE2_UNSET ? 0 : length};
            else
                *error = MatchingError(rc);
            return false;
        }
        // On success length no longer counts the closing zero, and rc is the number of
        // replacements made.
        out->resize(length);
        *replaced = static_cast<std::size_t>(rc);
        return true;
    }
}

// The text may have changed since the hit was found, so the hit is matched again first, and only
// the same position and length will do.
bool TextMatcher::ReplaceHit(std::string_view text, const Hit &hit, std::string_view replacement,
                             std::string *out, SearchError *error) const {
    out->clear();
    if (!IsValid()) {
        *error = error_;
        return false;
    }
    const SearchError gone{SearchError::Kind::Matching, "the text no longer holds this hit", 0};
    // Matching starts at hit.position and the tail is copied from hit.End(), so both must lie
    // within the text.
    if (hit.End() > text.size()) {
        *error = gone;
        return false;
    }

    std::string inserted;
    if (!regex_) {
        const std::optional<Hit> again = Find(text, hit.position, hit.length > 0);
        // Find may run ahead: if the bytes at 4 have changed, it can return the next occurrence at
        // 9, which is not this hit.
        if (!again || *again != hit) {
            *error = gone;
            return false;
        }
        inserted.assign(replacement);
    } else {
        // Match again at the hit's place for its groups, then expand the replacement alone.
        Scratch &scratch = Scratch::OfThisThread();
        pcre2_match_data *data = scratch.Data(regex_->pairs);
        if (data == nullptr) {
            *error = MatchingError(PCRE2_ERROR_NOMEMORY);
            return false;
        }
        // Anchoring keeps the match from moving on to a later place. Refusing an empty match
        // matters for a pattern like |a, which on "a" first hits empty at 0 and then the a itself:
        // without the flag, that second hit would be matched again as the empty one.
        const std::uint32_t anchored =
            PCRE2_ANCHORED | (hit.length > 0 ? PCRE2_NOTEMPTY_ATSTART : 0);
        // The general entry even where JIT code exists, since pcre2_jit_match does not support
        // PCRE2_ANCHORED.
        const int rc = pcre2_match(regex_->code, Subject(text), text.size(), hit.position, anchored,
                                   data, scratch.Context());
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
            *error = MatchingError(rc);
            return false;
        }
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
        if (rc == PCRE2_ERROR_NOMATCH || ovector[0] != hit.position || ovector[1] != hit.End()) {
            *error = gone;
            return false;
        }
        // Yields the expanded replacement without the text around it, which is joined on below.
        const std::uint32_t options = PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
                                      PCRE2_SUBSTITUTE_UNSET_EMPTY |
                                      PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
        inserted.resize(replacement.size() * 2 + 64);
        for (;;) {
            PCRE2_SIZE length = inserted.size();
            const int sub =
                pcre2_substitute(regex_->code, Subject(text), text.size(), hit.position, options,
                                 data, scratch.Context(), Subject(replacement), replacement.size(),
                                 reinterpret_cast<PCRE2_UCHAR *>(inserted.data()), &length);
            if (sub == PCRE2_ERROR_NOMEMORY && length > inserted.size()) {
                inserted.resize(length);
                continue;
            }
            if (sub < 0) {
                if (IsReplacementError(sub))
                    *error = {SearchError::Kind::Replacement, MessageOf(sub),
                              length == PCRE2_UNSET ? 0 : length};
                else
                    *error = MatchingError(sub);
                return false;
            }
            inserted.resize(length);
            break;
        }
    }
    // *out is filled only after every check has passed, so a failure leaves it empty. Replacing
    // the 2 bytes at 1 of "cabd" by "x" joins "c", "x" and "d".
    out->reserve(text.size() - hit.length + inserted.size());
    out->assign(text, 0, hit.position);
    out->append(inserted);
    out->append(text, hit.End());
    return true;
}

}  // namespace tlk
