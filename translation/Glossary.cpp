/*
 * Compiles a glossary into two trees of lower-cased patterns, one for source terms and one for the
 * forms wanted or forbidden in the target, and matches texts against them as whole words.
 * LoadGlossary reads a file into terms; Make merges duplicates, fills both trees and only then
 * builds them. A text becomes a Prepared first, with spaces and tokens collapsed, and Trie::Walk
 * runs over that. FindTerms turns the hits back into text offsets, while Check walks the original
 * for its terms and then the translation for their forms. Both work in buffers that belong to the
 * thread.
 */
#include "translation/Glossary.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "formats/CsvRecords.h"
#include "platform/Unicode.h"
#include "translation/detail/GlossarySupport.h"

namespace tlk {

namespace {

// Stands for a token's characters: matches nothing, and no word goes on across it.
constexpr char32_t Barrier = 0xFFFF;
constexpr std::uint32_t NoNode = 0xFFFFFFFF;

// The no-break and wide spaces count too, so a term written with a plain space is also found where
// the text has 0xA0 between its words.
bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0xA0 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool IsWord(char32_t c) {
    return c != Barrier && (platform::InfoOf(c).classes & platform::AlphaNumeric) != 0;
}

// One character folds to one character, which keeps folded and original the same length and in
// step; the case-sensitive comparison in Walk needs that.
char32_t Fold(char32_t c) {
    return platform::InfoOf(c).lower;
}

std::string Quoted(const std::vector<std::string> &forms, std::span<const std::uint32_t> which) {
    std::string out;
    for (std::size_t k = 0; k < which.size(); ++k) {
        // Two forms give "a" or "b", three give "a", "b" or "c".
        if (k > 0) out += k + 1 == which.size() ? " or " : ", ";
        out += '"' + forms[which[k]] + '"';
    }
    return out;
}

}  // namespace

// Reads a form into its characters and takes a closing '*' as a flag: "  dark  elf* " gives the
// characters "dark elf" and *star true. *why is set only on failure, worded to follow the quoted
// form in a message. Success means at least one character, on which Make relies when it looks at
// the last one.
bool ParsePattern(std::string_view utf8, std::vector<char32_t> *chars, bool *star,
                  std::string *why) {
    chars->clear();
    *star = false;
    const auto *s = reinterpret_cast<const std::uint8_t *>(utf8.data());
    std::size_t i = 0;
    bool space = false;
    while (i < utf8.size()) {
        const std::int32_t c = platform::NextUtf8(s, utf8.size(), &i);
        if (c < 0) {
            *why = "is not valid UTF-8";
            return false;
        }
        if (IsSpace(static_cast<char32_t>(c))) {
            // A space is only remembered here and written before the next character, so leading
            // ones are dropped, runs become one and trailing ones never appear.
            space = !chars->empty();
            continue;
        }
        // Tested after whitespace, so "elf* " passes, while "el*f" and "elf**" are refused.
        if (*star) {
            *why = "has '*' before its end";
            return false;
        }
        if (c == '*') {
            *star = true;
            continue;
        }
        if (space) chars->push_back(' ');
        space = false;
        chars->push_back(static_cast<char32_t>(c));
    }
    if (chars->empty()) {
        *why = *star ? "is '*' alone, which would match every word" : "is empty";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The tree of patterns

struct Glossary::Prepared {
    // folded, original and word run in parallel, one element per kept character. start has one
    // more once End has been called, so start[end] - start[first] is the length of a hit even when
    // it reaches the end of the text.
    std::vector<char32_t> folded, original;
    std::vector<std::uint8_t> word;  // 1 where the character belongs to a word
    std::vector<std::size_t> start;  // each character's first code unit; then the end

    void Clear() {
        folded.clear();
        original.clear();
        word.clear();
        start.clear();
    }
    // One character at code unit `offset`, with its lower case and whether it is a
    // word's; whitespace runs become one space, tokens one barrier.
    void Add(char32_t c, char32_t lower, bool isWord, std::size_t offset) {
        if (c == ' ' || c == Barrier) {
            // A run keeps the offset of its first character: "a  b" gives a, space, b with starts
            // 0, 1, 3, and End adds 4.
            if (!original.empty() && original.back() == c) return;
            lower = c;
            isWord = false;
        }
        original.push_back(c);
        folded.push_back(lower);
        word.push_back(isWord ? 1 : 0);
        start.push_back(offset);
    }
    void Add(char32_t c, std::size_t offset, bool inToken) {
        if (inToken) c = Barrier;
        if (IsSpace(c)) c = ' ';
        Add(c, c == Barrier ? c : Fold(c), IsWord(c), offset);
    }
    void End(std::size_t offset) { start.push_back(offset); }
    std::size_t Size() const { return folded.size(); }
};

namespace {

// The tree is keyed by folded; original is compared only for a case-sensitive pattern. term is the
// index in terms_ of the entry the pattern belongs to.
struct Pattern {
    std::vector<char32_t> original, folded;
    bool star = false;
    bool wordEnd = false;  // its last character is a word's: the text's word must end there
    bool caseSensitive = false;
    std::uint32_t term = 0;
};

}  // namespace

// The patterns are put in first, then Build runs once, since it appends to the edge and out
// arrays. Walk and RootChild work on what Build leaves.
struct Glossary::Trie {
    std::vector<Pattern> patterns;
    // Node k's children are edges [edgeStart[k], edgeStart[k + 1]), sorted by character;
    // the patterns that end there are outs [outStart[k], outStart[k + 1]). Node 0 is the root.
    std::vector<std::uint32_t> edgeStart, edgeChild, outStart, outs;
    std::vector<char32_t> edgeChar;
    // The root's children again, by hash (open addressing, a power of two long): every
    // word start looks there first, and most look no further.
    struct RootSlot {
        char32_t c = Barrier;
        std::uint32_t child = NoNode;
    };
    std::vector<RootSlot> root;

    static std::size_t Slot(char32_t c, std::size_t mask) {
        return (static_cast<std::size_t>(c) * 0x9E3779B1u >> 7) & mask;
    }
    // Probes slot after slot until the character or a free slot turns up. The search ends because
    // Build leaves at least half of the slots free.
    std::uint32_t RootChild(char32_t c) const {
        const std::size_t mask = root.size() - 1;
        for (std::size_t k = Slot(c, mask);; k = (k + 1) & mask) {
            if (root[k].c == c) return root[k].child;
            if (root[k].child == NoNode) return NoNode;
        }
    }

    // Grows the tree with a map per node, then flattens it. For "elf" and "elk" the nodes are 0
    // root, 1 e, 2 l, 3 f, 4 k, and edgeStart becomes 0, 1, 2, 4, 4, 4: node 2 has edges 2 and 3,
    // the leaves none. The maps give each node's edges in ascending order, which the binary search
    // in Child needs.
    void Build() {
        std::vector<std::map<char32_t, std::uint32_t>> children(1);
        std::vector<std::vector<std::uint32_t>> ends(1);
        for (std::uint32_t p = 0; p < patterns.size(); ++p) {
            std::uint32_t node = 0;
            for (const char32_t c : patterns[p].folded) {
                const auto [it, added] =
                    children[node].try_emplace(c, static_cast<std::uint32_t>(children.size()));
                // The number is read before children grows: a reallocation may copy the maps, and
                // the iterator would then point into a destroyed one.
                const std::uint32_t next = it->second;
                if (added) {
                    children.emplace_back();
                    ends.emplace_back();
                }
                node = next;
            }
            // Patterns alike after folding share a node, such as "elf" and "elf*", or two that
            // differ only in case.
            ends[node].push_back(p);
        }
        // Longer patterns first at a node never happens (all end there alike); keep order.
        edgeStart.assign(1, 0);
        outStart.assign(1, 0);
        for (std::size_t k = 0; k < children.size(); ++k) {
            for (const auto &[c, child] : children[k]) {
                edgeChar.push_back(c);
                edgeChild.push_back(child);
            }
            edgeStart.push_back(static_cast<std::uint32_t>(edgeChar.size()));
            outs.insert(outs.end(), ends[k].begin(), ends[k].end());
            outStart.push_back(static_cast<std::uint32_t>(outs.size()));
        }
        // Doubling keeps the size a power of two, as the mask needs, and the table at most half
        // full: 20 different first characters give 64 slots.
        std::size_t size = 16;
        while (size < 2 * children[0].size()) size *= 2;
        root.assign(size, RootSlot{});
        for (const auto &[c, child] : children[0]) {
            std::size_t k = Slot(c, size - 1);
            while (root[k].child != NoNode) k = (k + 1) & (size - 1);
            root[k] = {c, child};
        }
    }

    std::uint32_t Child(std::uint32_t node, char32_t c) const {
        const auto first = edgeChar.begin() + edgeStart[node];
        const auto last = edgeChar.begin() + edgeStart[node + 1];
        const auto it = std::lower_bound(first, last, c);
        return it != last && *it == c ? edgeChild[static_cast<std::size_t>(it - edgeChar.begin())]
                                      : NoNode;
    }

    // Calls hit(pattern, first, end) for every pattern standing as whole words at
    // characters [first, end) of the text (end past a '*' pattern's ending).
    template <typename Hit>
    void Walk(const Prepared &text, Hit &&hit) const {
        const std::size_t n = text.Size();
        if (edgeStart.size() < 2 || edgeStart[1] == 0) return;  // no patterns
        const char32_t *folded = text.folded.data();
        const std::uint8_t *word = text.word.data();
        for (std::size_t i = 0; i < n; ++i) {
            // Within a word no pattern starts: the whole word must match.
            if (i > 0 && word[i] && word[i - 1]) continue;
            std::uint32_t node = RootChild(folded[i]);
            // Follows the text from i one character a step and reports at each node where patterns
            // end, so shorter and overlapping matches all count: with the patterns "dark", "elf"
            // and "dark elf", the text "dark elf" gives three hits.
            for (std::size_t j = i; node != NoNode;) {
                for (std::uint32_t o = outStart[node]; o < outStart[node + 1]; ++o) {
                    const Pattern &p = patterns[outs[o]];
                    // On the text "elfen" the pattern "elf" is turned down because the word goes
                    // on, while "elf*" takes in the rest and ends at 5. A pattern whose last
                    // character is outside words needs no such boundary.
                    std::size_t end = j + 1;
                    if (p.star) {
                        while (end < n && word[end]) ++end;
                    } else if (end < n && p.wordEnd && word[end]) {
                        continue;
                    }
                    // The folded path has already matched as many characters as the pattern has,
                    // so the text is long enough for this comparison.
                    if (p.caseSensitive &&
                        !std::equal(p.original.begin(), p.original.end(),
                                    text.original.begin() + static_cast<std::ptrdiff_t>(i)))
                        continue;
                    hit(outs[o], i, end);
                }
                // j moves on before it is tested against the end, so folded[j] is not read past
                // the text; a node without edges needs no further look.
                if (++j == n || edgeStart[node] == edgeStart[node + 1]) break;
                node = Child(node, folded[j]);
            }
        }
    }
};

// Where each term's forms are among the target's patterns: translations, then forbidden.
struct Glossary::Forms {
    // Indexes into the target's patterns, first included and end not. Make adds a term's forms in
    // their order, so pattern p is form p - first of its list.
    struct Range {
        std::uint32_t first = 0, end = 0;
    };
    std::vector<Range> translations, forbidden;
};

Glossary::Glossary() : source_(std::make_unique<Trie>()), target_(std::make_unique<Trie>()) {}
Glossary::~Glossary() = default;

namespace {

// Per thread: the texts made ready and which target patterns a text holds, so that
// checking an entry allocates nothing once warm.
struct Scratch {
    Glossary::Prepared original, text;
    std::vector<std::uint32_t> terms;
    std::vector<std::uint32_t> seen;  // per target pattern: the stamp of the last text holding it
    std::uint32_t stamp = 0;
};

// The buffers are shared by every call on the thread, so what a caller needs has to be copied out
// before the next FindTerms or Check.
Scratch &ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// A page's bytes as the matcher reads them, worked out once per page and thread.
struct PageChars {
    std::string name;
    std::array<char32_t, 256> original{}, folded{};
    std::array<std::uint8_t, 256> word{};
};

// Looked up by the page's name, with an empty name for a free slot. Four pages are kept and a
// fifth takes the place of the oldest, so a returned reference holds its page only until further
// pages are asked for.
const PageChars &CharsOf(const platform::CodePage &page) {
    thread_local std::array<PageChars, 4> cache;
    thread_local std::size_t next = 0;
    for (const PageChars &chars : cache)
        if (!chars.name.empty() && chars.name == page.Name()) return chars;
    PageChars &chars = cache[next++ % cache.size()];
    chars.name = page.Name();
    for (int b = 0; b < 256; ++b) {
        char32_t c = page.ToUnicode(static_cast<std::uint8_t>(b));
        if (IsSpace(c)) c = ' ';
        chars.original[b] = c;
        chars.folded[b] = Fold(c);
        chars.word[b] = IsWord(c) ? 1 : 0;
    }
    return chars;
}

// One pass over bytes and tokens together, which needs the tokens sorted by offset and not
// overlapping. Every byte in a token adds a barrier, and Add keeps the first: "a <b> c" with token
// {2, 3} gives a, space, barrier, space, c at 0, 1, 2, 5, 6 and the end 7.
void PrepareBytes(std::string_view text, const platform::CodePage &page,
                  std::span<const TextSpan> tokens, Glossary::Prepared *out) {
    out->Clear();
    const PageChars &chars = CharsOf(page);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (next < tokens.size() && tokens[next].offset + tokens[next].length <= i) ++next;
        if (next < tokens.size() && tokens[next].offset <= i) {
            out->Add(Barrier, Barrier, false, i);
            continue;
        }
        const auto b = static_cast<std::uint8_t>(text[i]);
        out->Add(chars.original[b], chars.folded[b], chars.word[b] != 0, i);
    }
    out->End(text.size());
}

}  // namespace

// Returns null with *error set at the first form that does not parse. Duplicates are merged before
// any pattern is made, because a term's place in terms_ is the number that patterns and forms_
// refer to.
std::shared_ptr<const Glossary> Glossary::Make(std::vector<GlossaryTerm> terms,
                                               const std::string &name, std::string *error) {
    std::shared_ptr<Glossary> g(new Glossary());
    auto fail = [&](const GlossaryTerm &t, const std::string &what) {
        *error = name + (t.line != 0 ? ":" + std::to_string(t.line) : "") + ": " + what;
        return nullptr;
    };
    // Terms written twice are one: the key is the folded words, the ending and the case rule.
    std::map<std::u32string, std::uint32_t> byKey;
    std::vector<char32_t> chars;
    bool star = false;
    std::string why;
    for (GlossaryTerm &t : terms) {
        if (!ParsePattern(t.term, &chars, &star, &why))
            return fail(t, "the term \"" + t.term + "\" " + why);
        // "Dark Elf" and "dark  elf" both give " dark elf" and are one term. "elf*" gives "*elf"
        // and a case-sensitive "Elf" gives "! Elf", so these stay apart.
        std::u32string key(t.caseSensitive ? 1 : 0, U'!');
        key += star ? U'*' : U' ';
        for (const char32_t c : chars) key += t.caseSensitive ? c : Fold(c);
        const auto [it, added] =
            byKey.try_emplace(key, static_cast<std::uint32_t>(g->terms_.size()));
        if (added) {
            g->terms_.push_back(std::move(t));
            continue;
        }
        GlossaryTerm &kept = g->terms_[it->second];
        // Forms are compared as written, so "Elf" and "elf" are both kept. The first term keeps
        // its line number, and its note unless that is empty.
        auto merge = [](std::vector<std::string> &into, std::vector<std::string> &from) {
            for (std::string &f : from)
                if (std::find(into.begin(), into.end(), f) == into.end())
                    into.push_back(std::move(f));
        };
        merge(kept.translations, t.translations);
        merge(kept.forbidden, t.forbidden);
        if (kept.note.empty()) kept.note = std::move(t.note);
    }
    auto add = [&](Trie &trie, const std::string &text, const GlossaryTerm &t,
                   std::uint32_t term) -> bool {
        Pattern p;
        if (!ParsePattern(text, &p.original, &p.star, &why)) return false;
        for (const char32_t c : p.original) p.folded.push_back(Fold(c));
        p.wordEnd = IsWord(p.original.back());
        p.caseSensitive = t.caseSensitive;
        p.term = term;
        trie.patterns.push_back(std::move(p));
        return true;
    };
    auto forms = std::make_unique<Forms>();
    for (std::uint32_t k = 0; k < g->terms_.size(); ++k) {
        const GlossaryTerm &t = g->terms_[k];
        // The term already parsed in the loop above, so the result needs no check.
        add(*g->source_, t.term, t, k);
        // A term's forms are added in one go: two translations and one forbidden form of the first
        // term give [0, 2) and [2, 3), and the next term begins at 3.
        Forms::Range range{static_cast<std::uint32_t>(g->target_->patterns.size()), 0};
        for (const std::string &f : t.translations)
            if (!add(*g->target_, f, t, k))
                return fail(t, "the translation \"" + f + "\" of \"" + t.term + "\" " + why);
        range.end = static_cast<std::uint32_t>(g->target_->patterns.size());
        forms->translations.push_back(range);
        range.first = range.end;
        for (const std::string &f : t.forbidden)
            if (!add(*g->target_, f, t, k))
                return fail(t, "the forbidden form \"" + f + "\" of \"" + t.term + "\" " + why);
        range.end = static_cast<std::uint32_t>(g->target_->patterns.size());
        forms->forbidden.push_back(range);
    }
    // Only now are all patterns known; one added after this would not be in the tree.
    g->source_->Build();
    g->target_->Build();
    g->forms_ = std::move(forms);
    return g;
}

void Glossary::FindTerms(std::string_view text, const platform::CodePage &page,
                         std::span<const TextSpan> tokens, std::vector<TermHit> *out) const {
    Prepared &p = ThreadScratch().original;
    PrepareBytes(text, page, tokens, &p);
    // Hits are appended to *out, with offsets and lengths in bytes of text. A run of spaces inside
    // a term counts at its full width, although it was matched as one space.
    source_->Walk(p, [&](std::uint32_t pattern, std::size_t first, std::size_t end) {
        out->push_back(
            {p.start[first], p.start[end] - p.start[first], source_->patterns[pattern].term});
    });
}

std::vector<TermHit> Glossary::FindTerms(std::u16string_view text) const {
    // The default token shape: '<', characters that are neither angle brackets nor
    // whitespace, '>'.
    std::vector<TextSpan> tokens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'<') continue;
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != u'<' && text[j] != u'>' && !IsSpace(text[j])) ++j;
        if (j < text.size() && text[j] == u'>' && j > i + 1) {
            tokens.push_back({i, j + 1 - i});
            i = j;
        } else {
            // The loop's own step then lands on j, which may open a token itself: in "<a<b>" the
            // first try stops at 2, and the token found is {2, 3}.
            i = j - 1;
        }
    }
    Prepared &p = ThreadScratch().original;
    p.Clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = platform::NextUtf16(text.data(), text.size(), &i);
        while (next < tokens.size() && tokens[next].offset + tokens[next].length <= at) ++next;
        p.Add(c, at, next < tokens.size() && tokens[next].offset <= at);
    }
    p.End(text.size());
    std::vector<TermHit> hits;
    source_->Walk(p, [&](std::uint32_t pattern, std::size_t first, std::size_t end) {
        hits.push_back(
            {p.start[first], p.start[end] - p.start[first], source_->patterns[pattern].term});
    });
    return hits;
}

void Glossary::Check(std::string_view text, const platform::CodePage &page,
                     std::span<const TextSpan> tokens, std::string_view original,
                     const platform::CodePage &originalPage,
                     std::span<const TextSpan> originalTokens,
                     std::vector<GlossaryProblem> *out) const {
    Scratch &s = ThreadScratch();
    PrepareBytes(original, originalPage, originalTokens, &s.original);
    s.terms.clear();
    source_->Walk(s.original, [&](std::uint32_t pattern, std::size_t, std::size_t) {
        s.terms.push_back(source_->patterns[pattern].term);
    });
    // Without a term in the original there is nothing to report, and the translation is not even
    // prepared.
    if (s.terms.empty()) return;
    // A term that occurs several times is judged once, and problems come out in the order of the
    // terms.
    std::sort(s.terms.begin(), s.terms.end());
    s.terms.erase(std::unique(s.terms.begin(), s.terms.end()), s.terms.end());

    PrepareBytes(text, page, tokens, &s.text);
    // Stamps spare clearing seen for every text. Another glossary may have used the array on this
    // thread: with an equal number of patterns its stamps are older than the new one, with a
    // different number the array starts over.
    if (s.seen.size() != target_->patterns.size()) {
        s.seen.assign(target_->patterns.size(), 0);
        s.stamp = 0;
    }
    if (++s.stamp == 0) {  // wrapped: old stamps could pass for new ones
        std::fill(s.seen.begin(), s.seen.end(), 0);
        s.stamp = 1;
    }
    target_->Walk(s.text, [&](std::uint32_t pattern, std::size_t, std::size_t) {
        s.seen[pattern] = s.stamp;
    });

    for (const std::uint32_t term : s.terms) {
        const GlossaryTerm &t = terms_[term];
        const Forms::Range tr = forms_->translations[term];
        const Forms::Range fb = forms_->forbidden[term];
        // A term that lists no translations counts as translated, so only its forbidden forms are
        // checked.
        bool translated = tr.first == tr.end;
        for (std::uint32_t p = tr.first; p < tr.end && !translated; ++p)
            translated = s.seen[p] == s.stamp;
        GlossaryProblem problem;
        problem.term = term;
        problem.missing = !translated;
        // Stored relative to the range, which makes it an index into t.forbidden, as Quoted
        // expects: with fb [5, 8), pattern 6 becomes 1.
        for (std::uint32_t p = fb.first; p < fb.end; ++p)
            if (s.seen[p] == s.stamp) problem.found.push_back(p - fb.first);
        if (!problem.missing && problem.found.empty()) continue;
        std::vector<std::uint32_t> all(t.translations.size());
        for (std::uint32_t k = 0; k < all.size(); ++k) all[k] = k;
        // A forbidden form takes over the message even when the translation is missing as well;
        // problem.missing still tells. The forbidden "Elfe" and the translation "Alb" give: "Elfe"
        // is forbidden for "elf", use "Alb".
        if (problem.found.empty()) {
            problem.message =
                "\"" + t.term + "\" should be translated as " + Quoted(t.translations, all);
        } else {
            problem.message = Quoted(t.forbidden, problem.found) +
                              (problem.found.size() == 1 ? " is" : " are") + " forbidden for \"" +
                              t.term + "\"";
            if (!all.empty()) problem.message += ", use " + Quoted(t.translations, all);
        }
        out->push_back(std::move(problem));
    }
}

// ---------------------------------------------------------------------------------------
// CSV

namespace {

// The order has to agree with ColumnNames, and the count with ColumnCount: a name's position there
// is stored in columnOf and compared with these values.
enum GlossaryColumn { TermColumn, TranslationsColumn, ForbiddenColumn, NoteColumn, CaseColumn };
constexpr const char *ColumnNames[] = {"term", "translations", "forbidden", "note", "case"};
constexpr std::size_t ColumnCount = 5;

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// "elf | elfen||" gives elf and elfen: pieces are trimmed and empty ones dropped, so an empty cell
// gives no forms.
std::vector<std::string> Forms(const std::string &cell) {
    std::vector<std::string> forms;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = cell.find('|', from);
        std::string form = Trimmed(std::string_view(cell).substr(
            from, bar == std::string::npos ? std::string::npos : bar - from));
        if (!form.empty()) forms.push_back(std::move(form));
        if (bar == std::string::npos) return forms;
        from = bar + 1;
    }
}

// The first record names the columns, in any order and without regard to ASCII case; each later
// one that is not blank becomes a term. *terms is replaced only when every record is good.
bool FromRecords(const std::vector<CsvRecord> &records, const std::string &name,
                 std::vector<GlossaryTerm> *terms, std::string *error) {
    auto fail = [&](CsvRecord::Place at, const std::string &what) {
        *error =
            name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + what;
        return false;
    };
    if (records.empty())
        return fail({1, 1},
                    "expected a header line naming the columns (term, translations, "
                    "forbidden, note, case)");
    // Which glossary column each of the file's columns is.
    const CsvRecord &header = records[0];
    std::vector<int> columnOf(header.cells.size(), -1);
    bool hasTerm = false;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        std::string cell = Trimmed(header.cells[c]);
        std::transform(cell.begin(), cell.end(), cell.begin(),
                       [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; });
        for (std::size_t k = 0; k < ColumnCount; ++k)
            if (cell == ColumnNames[k]) columnOf[c] = static_cast<int>(k);
        if (columnOf[c] < 0)
            return fail(header.places[c], "unknown column \"" + header.cells[c] +
                                              "\"; the columns are term, translations, "
                                              "forbidden, note and case");
        for (std::size_t before = 0; before < c; ++before)
            if (columnOf[before] == columnOf[c])
                return fail(header.places[c], "the column " + cell + " is named twice");
        hasTerm = hasTerm || columnOf[c] == TermColumn;
    }
    if (!hasTerm) return fail(header.start, "the header line names no term column");

    std::vector<char32_t> chars;
    bool star;
    std::string why;
    std::vector<GlossaryTerm> read;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord &record = records[r];
        // A longer record would index columnOf past its end. A shorter one is accepted, and the
        // columns it leaves out keep their defaults.
        if (record.cells.size() > header.cells.size())
            return fail(record.places[header.cells.size()],
                        "more fields than the " + std::to_string(header.cells.size()) +
                            " columns the header line names");
        GlossaryTerm t;
        t.line = record.start.line;
        CsvRecord::Place termAt = record.start;
        bool blank = true;
        for (std::size_t c = 0; c < record.cells.size(); ++c) {
            const std::string &cell = record.cells[c];
            blank = blank && Trimmed(cell).empty();
            switch (columnOf[c]) {
                case TermColumn:
                    t.term = Trimmed(cell);
                    termAt = record.places[c];
                    break;
                case TranslationsColumn:
                    t.translations = Forms(cell);
                    break;
                case ForbiddenColumn:
                    t.forbidden = Forms(cell);
                    break;
                case NoteColumn:
                    t.note = Trimmed(cell);
                    break;
                case CaseColumn: {
                    std::string value = Trimmed(cell);
                    std::transform(value.begin(), value.end(), value.begin(), [](char ch) {
                        return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
                    });
                    if (value == "yes" || value == "true" || value == "1")
                        t.caseSensitive = true;
                    else if (!(value.empty() || value == "no" || value == "false" || value == "0"))
                        return fail(record.places[c],
                                    "expected yes or no for case, not \"" + cell + "\"");
                    break;
                }
            }
        }
        // Tested before the term is parsed, so a row of empty cells is passed over and not refused
        // for its empty term.
        if (blank) continue;
        // Make parses these forms again but knows only the line; here the message can give the
        // column as well. The parsed characters are not used.
        if (!ParsePattern(t.term, &chars, &star, &why))
            return fail(termAt, "the term \"" + t.term + "\" " + why);
        for (const auto *list : {&t.translations, &t.forbidden})
            for (const std::string &form : *list)
                if (!ParsePattern(form, &chars, &star, &why))
                    return fail(termAt, "the form \"" + form + "\" of \"" + t.term + "\" " + why);
        read.push_back(std::move(t));
    }
    *terms = std::move(read);
    return true;
}

}  // namespace

bool ReadCsvGlossary(const std::string &path, std::vector<GlossaryTerm> *terms,
                     std::string *error) {
    std::vector<CsvRecord> records;
    return ReadCsvRecords(path, &records, error) && FromRecords(records, path, terms, error);
}

bool ParseCsvGlossary(std::string_view text, const std::string &name,
                      std::vector<GlossaryTerm> *terms, std::string *error) {
    std::vector<CsvRecord> records;
    return ParseCsvRecords(text, name, &records, error) && FromRecords(records, name, terms, error);
}

std::shared_ptr<const Glossary> LoadGlossary(const std::string &path,
                                             const GlossaryOptions &options, std::string *error) {
    std::string extension;
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the last separator: "v1.2/terms" has no extension and is read as
    // CSV, like everything but tbx and xml. Capitals are lowered, so "A.TBX" is read as TBX.
    if (dot != std::string::npos && path.find_first_of("/\\", dot) == std::string::npos)
        for (const char c : path.substr(dot + 1))
            extension += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    std::vector<GlossaryTerm> terms;
    const bool ok = extension == "tbx" || extension == "xml"
                        ? ReadTbxGlossary(path, options, &terms, error)
                        : ReadCsvGlossary(path, &terms, error);
    if (!ok) return nullptr;
    return Glossary::Make(std::move(terms), path, error);
}

}  // namespace tlk
