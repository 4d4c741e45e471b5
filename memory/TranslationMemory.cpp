/*
 * Finds earlier translations of a text in two steps: shared words pick the candidates, then exact
 * scoring ranks them. Build lays the entries of all sources on one run of unit numbers, marks
 * which are active and packs the word lists; Update switches one entry of the open pair on or off;
 * Lookup walks the lists, drops inactive units and turns the best into matches. Page bytes and
 * UTF-8 are hashed as Unicode characters, so a word is found across code pages. The open pair has
 * to be the first source, because its entry indexes are used directly as unit numbers.
 */
#include "memory/TranslationMemory.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Unicode.h"
#include "tlk/TTLK.h"

namespace tlk::memory {
namespace {

// Returns a view into the caller's text, cut before the first zero byte. A text that starts with
// one comes out empty, which IsTranslated takes as not translated.
std::string_view Trimmed(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// The hashes of a text's words (runs of letters, lower-cased; placeables and numbers are
// no words), each once. next() gives the text's characters, 0xFFFFFFFF at its end.
template <typename Next>
void WordsOf(Next next, std::vector<std::uint64_t> *words) {
    words->clear();
    std::uint64_t hash = 0;
    bool inWord = false, inToken = false;
    for (char32_t c = next(); c != 0xFFFFFFFFu; c = next()) {
        // Tokens are skipped whole; a stray '<' only ends a word.
        if (c == '<') inToken = true;
        // The word before the token is closed here, so "ab<x>cd" gives the two words "ab" and
        // "cd". A token ends at '>' or at a line break, so an unclosed one hides words no further
        // than its own line.
        if (inToken) {
            if (c == '>' || c == '\n') inToken = false;
            if (inWord) words->push_back(hash);
            inWord = false;
            continue;
        }
        const platform::CharInfo info = platform::InfoOf(c);
        if (info.classes & platform::Alpha) {
            if (!inWord) hash = 0xcbf29ce484222325ull;
            inWord = true;
            // Hashes whole lower-cased characters and not bytes: "Sword" and "SWORD" get one hash,
            // whatever encoding the text came in.
            hash = (hash ^ info.lower) * 0x100000001b3ull;
        } else if (inWord) {
            words->push_back(hash);
            inWord = false;
        }
    }
    // A word that runs to the end of the text has had no other character to close it.
    if (inWord) words->push_back(hash);
    // std::unique drops only neighbours, hence the sort. Build depends on each word coming once
    // per unit: it reserves one place in a word's list for each time it counts the word.
    std::sort(words->begin(), words->end());
    words->erase(std::unique(words->begin(), words->end()), words->end());
}

void WordsOfPage(std::string_view bytes, const platform::CodePage &page,
                 std::vector<std::uint64_t> *words) {
    std::size_t i = 0;
    WordsOf(
        [&]() -> char32_t {
            return i < bytes.size() ? page.ToUnicode(static_cast<std::uint8_t>(bytes[i++]))
                                    : 0xFFFFFFFFu;
        },
        words);
}

void WordsOfUtf8(std::string_view utf8, std::vector<std::uint64_t> *words) {
    std::size_t i = 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(utf8.data());
    WordsOf(
        [&]() -> char32_t {
            if (i >= utf8.size()) return 0xFFFFFFFFu;
            const std::int32_t cp = platform::NextUtf8(bytes, utf8.size(), &i);
            // A negative result must not be cast as it is: -1 would become 0xFFFFFFFF, the end
            // mark, and the rest of the text would be lost.
            return cp < 0 ? 0xFFFD : static_cast<char32_t>(cp);
        },
        words);
}

void Utf8Into(std::string_view bytes, const platform::CodePage &page, std::string *out) {
    // Bytes 0 to 31 without tab, line feed and carriage return. The set is made on the first call
    // and shared by later ones.
    static const platform::CodePage::ByteSet controls = [] {
        platform::CodePage::ByteSet set;
        for (int b = 0; b < 32; ++b)
            if (b != '\t' && b != '\n' && b != '\r') set.set(static_cast<std::size_t>(b));
        return set;
    }();
    // AppendUtf8 adds behind what the string holds, so the former text has to go first; clearing
    // lets a reused buffer keep its storage.
    out->clear();
    page.AppendUtf8(bytes.data(), bytes.size(), *out, &controls);
}

}  // namespace

bool IsTranslated(const TablePair &pair, std::uint32_t entry) {
    // An entry that only one of the tables has can't be a pair, so the shorter table sets the
    // limit.
    if (entry >= pair.table->LoadedCount() || entry >= pair.reference->LoadedCount()) return false;
    const std::string_view source = Trimmed(pair.reference->TextView(entry));
    const std::string_view target = Trimmed(pair.table->TextView(entry));
    if (source.empty() || target.empty()) return false;
    // With one page for both, equal bytes mean equal text, and nothing needs decoding. The names
    // are compared too, since two page objects may stand for the same page.
    if (pair.tablePage == pair.referencePage ||
        pair.tablePage->Name() == pair.referencePage->Name())
        return source != target;
    // On different pages the same text may have different bytes: the euro sign is 0x80 in
    // windows-1252 and 0x88 in windows-1251. Comparing in UTF-8 still finds such an entry
    // untranslated.
    return pair.referencePage->ToUtf8(source.data(), source.size()) !=
           pair.tablePage->ToUtf8(target.data(), target.size());
}

std::string PairSourceText(const TablePair &pair, std::uint32_t entry) {
    std::string text;
    PairSourceTextInto(pair, entry, &text);
    return text;
}
std::string PairTargetText(const TablePair &pair, std::uint32_t entry) {
    std::string text;
    PairTargetTextInto(pair, entry, &text);
    return text;
}
// Unlike IsTranslated, this does not check the entry against the tables' counts; the caller must
// pass one that both hold.
void PairSourceTextInto(const TablePair &pair, std::uint32_t entry, std::string *out) {
    Utf8Into(Trimmed(pair.reference->TextView(entry)), *pair.referencePage, out);
}
void PairTargetTextInto(const TablePair &pair, std::uint32_t entry, std::string *out) {
    Utf8Into(Trimmed(pair.table->TextView(entry)), *pair.tablePage, out);
}

// The index behind the memory. Unit numbers run through the sources in order: with an open pair of
// 100 entries, a table pair of 50 and a file of 10, the bases are 0, 100 and 150, and unit 120 is
// entry 20 of the table pair.
struct TranslationMemory::Data {
    struct Source {
        Origin::Kind kind;
        TablePair pair;  // for the pairs
        FileUnits file;  // for the files
        std::uint32_t base = 0;
        // The numbers this source takes up, including pair entries that are not units, so that
        // unit minus base is the entry index.
        std::uint32_t count = 0;
    };
    std::vector<Source> sources;
    std::vector<bool> active;  // per unit: a unit now (a pair's entry may not be)
    std::size_t activeCount = 0;

    // Postings: for each word, the units whose source holds it. Those of Build are
    // packed; units added by Update go to `added`. A unit whose source changed or that
    // stopped being a unit may stay in a list: candidates are checked before scoring.
    std::unordered_map<std::uint64_t, std::uint32_t> wordIndex;
    std::vector<std::uint32_t> start;  // per word, into postings; one more at the end
    std::vector<std::uint32_t> postings;
    // Keyed by the word itself, because the packed lists have no room to grow and a word first
    // seen in an update has no number in wordIndex.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> added;

    const Source &SourceOf(std::uint32_t unit) const {
        // Finds the first source that begins beyond the unit; the one before it holds the unit. An
        // empty source shares its base with the next and is passed over: with bases 0, 100, 100,
        // unit 100 belongs to the third. The unit must be less than active.size().
        auto it = std::upper_bound(sources.begin(), sources.end(), unit,
                                   [](std::uint32_t u, const Source &s) { return u < s.base; });
        return *(it - 1);
    }

    // Build calls this twice for a unit and relies on the same words both times, so reference
    // texts must not change while it runs. Page text is hashed straight from its bytes, without a
    // UTF-8 copy.
    void SourceWords(std::uint32_t unit, std::vector<std::uint64_t> *words) const {
        const Source &s = SourceOf(unit);
        const std::uint32_t local = unit - s.base;
        if (s.kind == Origin::Kind::File)
            WordsOfUtf8(s.file.Source(local), words);
        else
            WordsOfPage(Trimmed(s.pair.reference->TextView(local)), *s.pair.referencePage, words);
    }

    std::string SourceText(std::uint32_t unit) const {
        const Source &s = SourceOf(unit);
        const std::uint32_t local = unit - s.base;
        if (s.kind == Origin::Kind::File) return std::string(s.file.Source(local));
        return PairSourceText(s.pair, local);
    }
    std::string TargetText(std::uint32_t unit) const {
        const Source &s = SourceOf(unit);
        const std::uint32_t local = unit - s.base;
        if (s.kind == Origin::Kind::File) return std::string(s.file.Target(local));
        return PairTargetText(s.pair, local);
    }
    Origin OriginOf(std::uint32_t unit) const {
        const Source &s = SourceOf(unit);
        const std::uint32_t local = unit - s.base;
        Origin origin;
        origin.kind = s.kind;
        if (s.kind == Origin::Kind::File) {
            origin.name = s.file.name;
            // The index the unit carries, which is NoEntry if it had none; for a pair, the place
            // in the table is the index.
            origin.entry = s.file.Entry(local);
        } else {
            origin.name = s.pair.name;
            origin.entry = local;
        }
        return origin;
    }
};

TranslationMemory::TranslationMemory(std::unique_ptr<Data> data) : d_(std::move(data)) {}
TranslationMemory::~TranslationMemory() = default;

std::unique_ptr<TranslationMemory> TranslationMemory::Build(const TablePair *open,
                                                            std::span<const TablePair> others,
                                                            std::vector<FileUnits> files,
                                                            const std::atomic<bool> *cancel) {
    auto d = std::make_unique<Data>();
    std::uint32_t base = 0;
    auto addPair = [&](const TablePair &pair, Origin::Kind kind) {
        Data::Source s;
        s.kind = kind;
        s.pair = pair;
        s.base = base;
        // With the caller's flags given, their number stands in for the table's count, so that the
        // table is not touched here. The smaller count is taken, as a unit needs its reference
        // text.
        const std::uint32_t tableCount = pair.translated
                                             ? static_cast<std::uint32_t>(pair.translated->size())
                                             : pair.table->LoadedCount();
        s.count = std::min(tableCount, pair.reference->LoadedCount());
        base += s.count;
        d->sources.push_back(std::move(s));
    };
    // Must come before the other sources: Update and Lookup look for the open pair at sources[0]
    // and take its base to be 0.
    if (open) addPair(*open, Origin::Kind::OpenPair);
    for (const TablePair &pair : others) addPair(pair, Origin::Kind::Table);
    for (FileUnits &file : files) {
        Data::Source s;
        s.kind = Origin::Kind::File;
        s.base = base;
        // Read before the file is moved from.
        s.count = static_cast<std::uint32_t>(file.Size());
        s.file = std::move(file);
        base += s.count;
        d->sources.push_back(std::move(s));
    }
    d->active.assign(base, false);
    auto cancelled = [&](std::uint32_t unit) {
        // Looks at the flag once in 4096 units, starting with unit 0, to keep the atomic load out
        // of most rounds. Relaxed order is enough, since no other data is passed along with the
        // flag.
        return (unit & 4095) == 0 && cancel && cancel->load(std::memory_order_relaxed);
    };

    // Which units there are, and how many units each word has; then the lists filled.
    std::vector<std::uint64_t> words;
    std::vector<std::uint32_t> counts;
    for (const Data::Source &s : d->sources) {
        for (std::uint32_t local = 0; local < s.count; ++local) {
            const std::uint32_t unit = s.base + local;
            if (cancelled(unit)) return nullptr;
            // A file's unit needs only a source text. For a pair the caller's flag decides if
            // there is one, otherwise the two texts are compared.
            const bool isUnit = s.kind == Origin::Kind::File ? !s.file.Source(local).empty()
                                : s.pair.translated          ? (*s.pair.translated)[local]
                                                             : IsTranslated(s.pair, local);
            if (!isUnit) continue;
            d->active[unit] = true;
            ++d->activeCount;
            d->SourceWords(unit, &words);
            for (const std::uint64_t w : words) {
                // A new word gets the next free number, and counts grows by one with it, so the
                // number is at once a valid index.
                auto [it, fresh] =
                    d->wordIndex.emplace(w, static_cast<std::uint32_t>(counts.size()));
                if (fresh) counts.push_back(0);
                ++counts[it->second];
            }
        }
    }
    // Running totals turn counts into ranges: counts of 2, 3 and 1 give starts 0, 2, 5 and a
    // closing 6, so word 1 owns postings 2 to 4.
    d->start.resize(counts.size() + 1);
    std::uint32_t total = 0;
    for (std::size_t w = 0; w < counts.size(); ++w) {
        d->start[w] = total;
        total += counts[w];
    }
    d->start[counts.size()] = total;
    d->postings.resize(total);
    // The next free place in each word's list. It is a copy, because start must keep the
    // beginnings for Lookup.
    std::vector<std::uint32_t> fill(d->start.begin(), d->start.end() - 1);
    for (std::uint32_t unit = 0; unit < base; ++unit) {
        if (cancelled(unit)) return nullptr;
        if (!d->active[unit]) continue;
        d->SourceWords(unit, &words);
        // The second pass meets the same words as the first, so each list fills exactly up to the
        // start of the next, in rising unit order.
        for (const std::uint64_t w : words) d->postings[fill[d->wordIndex[w]]++] = unit;
    }
    // Once built, the table is read where it stands.
    if (!d->sources.empty() && d->sources[0].kind == Origin::Kind::OpenPair)
        d->sources[0].pair.translated = nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TranslationMemory>(new TranslationMemory(std::move(d)));
}

bool TranslationMemory::Update(std::uint32_t index) {
    if (d_->sources.empty() || d_->sources[0].kind != Origin::Kind::OpenPair ||
        index >= d_->sources[0].count)
        return false;
    // Reads the table as it stands now, so the new text must be in the table before Update is
    // called.
    const bool now = IsTranslated(d_->sources[0].pair, index);
    const bool before = d_->active[index];
    d_->active[index] = now;
    if (now == before) return true;  // the source never changes: its postings stand
    // The lists keep the unit; clearing its active flag is enough, as Lookup drops inactive units
    // before scoring.
    if (!now) {
        --d_->activeCount;
        return true;
    }
    ++d_->activeCount;
    // Back as a unit: its words' lists may hold it still (from Build or an earlier
    // update); a second copy is harmless, candidates are counted once each.
    std::vector<std::uint64_t> words;
    d_->SourceWords(index, &words);
    for (const std::uint64_t w : words) {
        std::vector<std::uint32_t> &list = d_->added[w];
        // Compares with the last element only, which keeps an entry switched off and on repeatedly
        // from growing the list each time.
        if (list.empty() || list.back() != index) list.push_back(index);
    }
    return true;
}

std::vector<Match> TranslationMemory::Lookup(std::string_view original,
                                             const LookupOptions &options) const {
    std::vector<Match> matches;
    if (options.maxMatches == 0 || d_->active.empty()) return matches;
    Prepared query;
    Prepare(original, &query);
    std::vector<std::uint64_t> words;
    WordsOfUtf8(original, &words);

    // The lists of the original's words, shortest first.
    struct List {
        const std::uint32_t *begin, *end;
    };
    std::vector<List> lists;
    // A candidate has to share at least one whole word with the original. A text without letters,
    // such as "123", has no words and so finds nothing, even if a unit has the same text.
    for (const std::uint64_t w : words) {
        // The closing element of start lets the last word find its end like the others.
        if (auto it = d_->wordIndex.find(w); it != d_->wordIndex.end())
            lists.push_back({d_->postings.data() + d_->start[it->second],
                             d_->postings.data() + d_->start[it->second + 1]});
        if (auto it = d_->added.find(w); it != d_->added.end())
            lists.push_back({it->second.data(), it->second.data() + it->second.size()});
    }
    std::sort(lists.begin(), lists.end(),
              [](const List &a, const List &b) { return a.end - a.begin < b.end - b.begin; });

    // Units counted by the words they share with the original. A unit's updates may list
    // it twice under one word; the last word that counted it is remembered per unit.
    std::vector<std::uint16_t> shared(d_->active.size(), 0);
    std::vector<std::uint32_t> touched;
    for (const List &list : lists) {
        for (const std::uint32_t *p = list.begin; p != list.end; ++p) {
            // The count is still zero the first time a unit is met, and only then is it put on
            // touched.
            if (shared[*p]++ == 0) touched.push_back(*p);
        }
    }
    // The best candidates by shared words (then by length nearest the original's)
    // are scored exactly; enough of them that no close match is left out.
    constexpr std::size_t Candidates = 2000;
    // Limits excludeEntry to the open pair. Without an open pair this is 0, and excluding entry 7
    // does not hide unit 7, which then belongs to another source.
    const std::uint32_t openCount =
        !d_->sources.empty() && d_->sources[0].kind == Origin::Kind::OpenPair ? d_->sources[0].count
                                                                              : 0;
    // Done before the cut below, so that inactive units take no places from live ones.
    std::erase_if(touched, [&](std::uint32_t unit) {
        return !d_->active[unit] || (unit < openCount && unit == options.excludeEntry);
    });
    if (touched.size() > Candidates) {
        // Only brings the best to the front, in no order among themselves, which costs less than a
        // full sort; the results are sorted by similarity later.
        std::nth_element(touched.begin(), touched.begin() + Candidates, touched.end(),
                         [&](std::uint32_t a, std::uint32_t b) {
                             return shared[a] != shared[b] ? shared[a] > shared[b] : a < b;
                         });
        touched.resize(Candidates);
    }

    struct Scored {
        int similarity;
        std::uint32_t unit;
    };
    std::vector<Scored> scored;
    Prepared candidate;
    for (const std::uint32_t unit : touched) {
        const std::string source = d_->SourceText(unit);
        Prepare(source, &candidate);
        // Too far apart in length to reach the threshold: the distance is at least
        // the difference of the lengths.
        const std::size_t a = query.symbols.size(), b = candidate.symbols.size();
        const std::size_t longer = std::max(a, b), diff = longer - std::min(a, b);
        // With lengths 10 and 7 and a minimum of 75, 700 is less than 750 and the unit is skipped;
        // with 10 and 8, 800 passes and it is scored. Multiplying avoids a rounded division.
        // minSimilarity must not be negative, as the cast would make it huge.
        if (longer > 0 &&
            100 * (longer - diff) < static_cast<std::size_t>(options.minSimilarity) * longer)
            continue;
        const int similarity = Similarity(query, original, candidate, source);
        if (similarity >= options.minSimilarity) scored.push_back({similarity, unit});
    }
    // Unit numbers follow the order of the sources, so among equals the open pair comes first,
    // then the other tables, then the files.
    std::sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        return a.similarity != b.similarity ? a.similarity > b.similarity : a.unit < b.unit;
    });
    // Cut before the loop below, so that translations and differences are worked out only for
    // matches that are returned.
    if (scored.size() > options.maxMatches) scored.resize(options.maxMatches);
    for (const Scored &s : scored) {
        Match m;
        m.similarity = s.similarity;
        m.source = d_->SourceText(s.unit);
        // The scoring loop reused candidate for each unit, so it has to be prepared again for this
        // one before the calls below use it with m.source.
        Prepare(m.source, &candidate);
        m.translation =
            ReplacePlaceables(d_->TargetText(s.unit), candidate, m.source, query, original);
        m.origin = d_->OriginOf(s.unit);
        m.differences = Differences(query, original, candidate, m.source);
        matches.push_back(std::move(m));
    }
    return matches;
}

std::size_t TranslationMemory::UnitCount() const {
    return d_->activeCount;
}

// An estimate. The texts of table pairs are left out, because they belong to the tables.
std::size_t TranslationMemory::MemoryBytes() const {
    std::size_t bytes = d_->postings.capacity() * sizeof(std::uint32_t) +
                        d_->start.capacity() * sizeof(std::uint32_t) + d_->active.capacity() / 8 +
                        // a hash node: key, value, link, and the bucket pointer
                        d_->wordIndex.size() * 32 + d_->wordIndex.bucket_count() * 8;
    for (const auto &[word, list] : d_->added)
        bytes += 48 + list.capacity() * sizeof(std::uint32_t);
    for (const Data::Source &s : d_->sources) bytes += s.file.MemoryBytes();
    return bytes;
}

FileUnits::FileUnits(std::string fileName, std::initializer_list<FileUnit> units)
    : name(std::move(fileName)) {
    for (const FileUnit &unit : units) Add(unit.source, unit.target, unit.entry);
}

bool FileUnits::Add(std::string_view source, std::string_view target, std::uint32_t entry) {
    constexpr std::size_t Largest = 0xFFFFFFFFu;
    if (source.size() > Largest || target.size() > Largest) return false;
    // The offset is taken before the texts are appended. With 10 bytes held, adding "Hi" and
    // "Salut" records offset 10 and sizes 2 and 5, and the block grows to 17. Views from Source
    // and Target may dangle afterwards, since the block can move.
    units_.push_back({texts_.size(), static_cast<std::uint32_t>(source.size()),
                      static_cast<std::uint32_t>(target.size()), entry});
    texts_.append(source);
    texts_.append(target);
    return true;
}

void FileUnits::Reserve(std::size_t units, std::size_t textBytes) {
    units_.reserve(units);
    texts_.reserve(textBytes);
}

void FileUnits::Append(const FileUnits &other) {
    const std::size_t base = texts_.size();
    texts_.append(other.texts_);
    for (Unit unit : other.units_) {
        // Offsets count from the start of a block, so they shift by what this one held: with 100
        // bytes here, other's unit at 30 moves to 130. other must be a different object, as units_
        // grows while other's units are walked.
        unit.at += base;
        units_.push_back(unit);
    }
}

void FileUnits::Clear() {
    units_.clear();
    texts_.clear();
}

std::size_t FileUnits::MemoryBytes() const {
    return units_.capacity() * sizeof(Unit) + texts_.capacity();
}

}  // namespace tlk::memory
