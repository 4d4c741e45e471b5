/*
 * Finds disagreement between entries: one reference text with several translations, or one
 * translation standing for several reference texts. Texts are reduced to 64-bit hashes, 0 for an
 * entry that does not count, and equal hashes pass for equal texts. Begin sizes the hash arrays,
 * HashRange fills them and Finish sorts them into groups, after which queries can come. The
 * reference groups then stay fixed, while Update changes one translation hash and, for the reused
 * check, notes the entry as moved. Findings, FindingsOf and SameTranslation lay the moved entries
 * over the sorted list.
 */
#include "translation/ConsistencyIndex.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tlk/TTLK.h"
#include "translation/detail/CheckSupport.h"

namespace tlk {

namespace {

std::string IndexList(const std::vector<std::uint32_t> &entries) {
    std::string s;
    for (std::uint32_t e : entries) s += (s.empty() ? "" : ", ") + std::to_string(e);
    return s;
}

// Hashes that mark an entry that counts are never 0.
std::uint64_t NonZero(std::uint64_t h) {
    // A text whose hash happens to be 0 is given 1, since 0 already means that the entry does not
    // count.
    return h == 0 ? 1 : h;
}

}  // namespace

ConsistencyIndex::ConsistencyIndex(const platform::CodePage &tablePage,
                                   const platform::CodePage &referencePage, bool reused)
    : tablePage_(tablePage), referencePage_(referencePage), reused_(reused) {}

void ConsistencyIndex::Hashes::Zeroes(std::size_t count) {
    // The old array goes first, so that old and new are not held together, and a failed allocation
    // leaves size 0 rather than a size without data.
    data_.reset();
    size_ = 0;
    // One element more than asked for keeps the request above zero bytes: calloc may return null
    // for an empty request, which the next line would take for a lack of memory.
    data_.reset(static_cast<std::uint64_t *>(std::calloc(count + 1, sizeof(std::uint64_t))));
    if (!data_) throw std::bad_alloc();
    size_ = count;
}

void ConsistencyIndex::Hashes::Free::operator()(std::uint64_t *data) const {
    std::free(data);
}

void ConsistencyIndex::Build(const TTLK &table, const TTLK &reference) {
    Begin(table, reference);
    HashRange(table, reference, 0, Count());
    Finish();
}

void ConsistencyIndex::Begin(const TTLK &table, const TTLK &reference) {
    // Only entries present in both tables are compared: with 120 and 100 entries loaded, n is 100
    // and entries 100 to 119 are left out.
    const std::uint32_t n = std::min(table.LoadedCount(), reference.LoadedCount());
    reference_.Zeroes(n);
    translation_.Zeroes(n);
    groupOf_.clear();
    groupStart_.clear();
    members_.clear();
    byTranslation_.clear();
    moved_.clear();
    movedByHash_.clear();
}

void ConsistencyIndex::HashRange(const TTLK &table, const TTLK &reference, std::uint32_t first,
                                 std::uint32_t end) {
    // Clamping lets a caller cut fixed slices: with 100 entries, a slice of [96, 128) hashes 96 to
    // 99.
    end = std::min(end, Count());
    for (std::uint32_t i = first; i < end; ++i) {
        const std::string_view r = reference.TextView(i);
        if (r.empty()) continue;
        reference_[i] = NonZero(TextHash(r, referencePage_));
        const std::string_view t = table.TextView(i);
        // An empty translation gets 0 while the reference hash stays, so the entry keeps its place
        // in its group and counts as soon as Update gives it a text.
        translation_[i] = t.empty() ? 0 : NonZero(TextHash(t, tablePage_));
    }
}

std::vector<ConsistencyIndex::Keyed> ConsistencyIndex::SortedOriginals() const {
    const std::uint32_t n = Count();
    std::vector<Keyed> byReference;
    byReference.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (reference_[i] != 0) byReference.emplace_back(reference_[i], i);
    // Pairs compare by hash and then by entry, which brings equal hashes together and leaves the
    // entries of a run ascending. Finish depends on both.
    std::sort(byReference.begin(), byReference.end());
    return byReference;
}

void ConsistencyIndex::Finish(std::vector<Keyed> byReference) {
    const std::uint32_t n = Count();
    groupOf_.assign(n, NoGroup);
    groupStart_.clear();
    members_.clear();
    // Each run of equal hashes becomes a group when it has two entries or more. For (5, 0), (5,
    // 3), (9, 1) the first run gives group 0 with members 0 and 3, while entry 1 is alone and
    // keeps NoGroup.
    for (std::size_t k = 0; k < byReference.size();) {
        std::size_t end = k + 1;
        while (end < byReference.size() && byReference[end].first == byReference[k].first) ++end;
        if (end - k >= 2) {
            const auto group = static_cast<std::uint32_t>(groupStart_.size());
            groupStart_.push_back(static_cast<std::uint32_t>(members_.size()));
            for (std::size_t m = k; m < end; ++m) {
                members_.push_back(byReference[m].second);
                groupOf_[byReference[m].second] = group;
            }
        }
        k = end;
    }
    // The closing bound lets group g end at groupStart_[g + 1], the last group included: the
    // example above gives 0, 2.
    groupStart_.push_back(static_cast<std::uint32_t>(members_.size()));
    groupStart_.shrink_to_fit();
    members_.shrink_to_fit();

    byTranslation_.clear();
    moved_.clear();
    movedByHash_.clear();
    // The list is made from the hashes as they stand now, so updates made between hashing and this
    // call are already in it, and the records of moved entries can be cleared.
    if (reused_) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (reference_[i] != 0 && translation_[i] != 0)
                byTranslation_.emplace_back(translation_[i], i);
        std::sort(byTranslation_.begin(), byTranslation_.end());
        byTranslation_.shrink_to_fit();
    }
}

bool ConsistencyIndex::Update(std::uint32_t index, std::string_view text) {
    if (index >= translation_.size()) return false;
    if (reference_[index] == 0) return true;  // an entry without reference text never counts
    const std::uint64_t now = text.empty() ? 0 : NonZero(TextHash(text, tablePage_));
    const std::uint64_t before = translation_[index];
    if (now == before) return true;
    translation_[index] = now;
    if (reused_) {
        // An entry edited before still has a record under its previous hash, which has to go or
        // the entry would be listed under two translations. Several entries can share that hash,
        // so the loop looks for this one. A previous hash of 0 was never put in and finds nothing.
        if (auto it = moved_.find(index); it != moved_.end()) {
            auto [first, last] = movedByHash_.equal_range(it->second);
            for (; first != last; ++first) {
                if (first->second == index) {
                    movedByHash_.erase(first);
                    break;
                }
            }
        }
        // Recorded even when the text is now empty: an index in moved_ hides its old pair in
        // byTranslation_, and without a new pair in movedByHash_ the entry drops out of its group.
        moved_[index] = now;
        if (now != 0) movedByHash_.emplace(now, index);
    }
    return true;
}

bool ConsistencyIndex::Update(const TTLK &table, std::uint32_t index) {
    return Update(index, table.TextView(index));
}

std::span<const std::uint32_t> ConsistencyIndex::SameReference(std::uint32_t index) const {
    const std::uint32_t group = GroupOf(index);
    if (group == NoGroup) return {};
    return std::span<const std::uint32_t>(members_).subspan(
        groupStart_[group], groupStart_[group + 1] - groupStart_[group]);
}

void ConsistencyIndex::Members(std::uint64_t hash, std::vector<std::uint32_t> *out) const {
    out->clear();
    if (hash == 0) return;
    auto range = std::equal_range(byTranslation_.begin(), byTranslation_.end(), Keyed{hash, 0},
                                  [](const Keyed &a, const Keyed &b) { return a.first < b.first; });
    for (auto it = range.first; it != range.second; ++it)
        if (!moved_.contains(it->second)) out->push_back(it->second);
    auto [first, last] = movedByHash_.equal_range(hash);
    for (; first != last; ++first) out->push_back(first->second);
    // Entries from the sorted list and from the moved ones are mixed here, and Reused takes the
    // first member for its finding, so they have to be ascending.
    std::sort(out->begin(), out->end());
}

std::vector<std::uint32_t> ConsistencyIndex::SameTranslation(std::uint32_t index) const {
    std::vector<std::uint32_t> members;
    if (!reused_ || index >= translation_.size() || reference_[index] == 0) return members;
    Members(translation_[index], &members);
    return members;
}

bool ConsistencyIndex::Inconsistent(std::uint32_t group, const TTLK &table, const TTLK &reference,
                                    Finding *out) const {
    // The translations of the group, each variant with the entries that have it, in
    // order of first appearance.
    struct Variant {
        std::uint64_t hash;
        std::vector<std::uint32_t> entries;
    };
    std::vector<Variant> variants;
    std::vector<std::uint32_t> entries;
    for (std::uint32_t m = groupStart_[group]; m < groupStart_[group + 1]; ++m) {
        const std::uint32_t e = members_[m];
        if (translation_[e] == 0) continue;  // an empty text is the empty check's
        entries.push_back(e);
        // Variants are told apart by hash and kept in a plain list, because the message names them
        // in the order they first appear. Entries 2, 5, 9 with hashes a, b, a give a with 2 and 9,
        // then b with 5.
        auto it = std::find_if(variants.begin(), variants.end(),
                               [&](const Variant &v) { return v.hash == translation_[e]; });
        if (it == variants.end())
            variants.push_back({translation_[e], {e}});
        else
            it->entries.push_back(e);
    }
    if (variants.size() < 2) return false;
    const std::uint32_t first = entries.front();
    out->index = out->last = first;
    out->check = CheckId::Inconsistent;
    out->message = Excerpt(reference.TextView(first), referencePage_) + " is translated " +
                   std::to_string(variants.size()) + " ways: ";
    std::uint64_t fingerprint = reference_[first];
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const Variant &variant = variants[v];
        out->message += (v == 0 ? "" : ", ") +
                        Excerpt(table.TextView(variant.entries.front()), tablePage_) + " (" +
                        IndexList(variant.entries) + ")";
    }
    // The fingerprint takes in the reference hash and each translated entry with its hash, so an
    // edit to one of these translations feeds a different value into it. The loop has to run
    // before entries is moved into the finding.
    for (std::uint32_t e : entries)
        fingerprint = CombineHash(CombineHash(fingerprint, e), translation_[e]);
    out->entries = std::move(entries);
    out->fingerprint = fingerprint;
    return true;
}

// The members share one translation hash and are split here by reference hash, the mirror of
// Inconsistent. Members 1, 4, 6 with reference hashes x, x, y give two originals and are reported;
// with x alone they would be mere repeats.
bool ConsistencyIndex::Reused(std::uint64_t hash, std::vector<std::uint32_t> members,
                              const TTLK &table, const TTLK &reference, Finding *out) const {
    if (members.size() < 2) return false;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> originals;
    for (std::uint32_t e : members) {
        auto it = std::find_if(originals.begin(), originals.end(),
                               [&](const auto &o) { return o.first == reference_[e]; });
        if (it == originals.end())
            originals.push_back({reference_[e], {e}});
        else
            it->second.push_back(e);
    }
    if (originals.size() < 2) return false;
    out->index = out->last = members.front();
    out->check = CheckId::Reused;
    out->message = Excerpt(table.TextView(members.front()), tablePage_) + " translates " +
                   std::to_string(originals.size()) + " different texts: ";
    for (std::size_t o = 0; o < originals.size(); ++o)
        out->message += (o == 0 ? "" : ", ") +
                        Excerpt(reference.TextView(originals[o].second.front()), referencePage_) +
                        " (" + IndexList(originals[o].second) + ")";
    std::uint64_t fingerprint = hash;
    for (std::uint32_t e : members)
        fingerprint = CombineHash(CombineHash(fingerprint, e), reference_[e]);
    out->fingerprint = fingerprint;
    out->entries = std::move(members);
    return true;
}

std::vector<Finding> ConsistencyIndex::Findings(const TTLK &table, const TTLK &reference,
                                                CheckSet enabled) const {
    std::vector<Finding> findings;
    if (enabled[Bit(CheckId::Inconsistent)]) {
        for (std::uint32_t g = 0; g + 1 < groupStart_.size(); ++g) {
            Finding f;
            if (Inconsistent(g, table, reference, &f)) findings.push_back(std::move(f));
        }
    }
    if (enabled[Bit(CheckId::Reused)] && reused_) {
        // The translations as they are now: the sorted list of Build with the moved
        // entries taken out and put in again.
        std::vector<Keyed> now;
        // Without edits the sorted list already is the current state. Otherwise stale pairs are
        // left out and new ones appended, and the list is sorted again because the runs below are
        // found by comparing neighbours.
        if (moved_.empty()) {
            now = byTranslation_;
        } else {
            now.reserve(byTranslation_.size() + movedByHash_.size());
            for (const Keyed &k : byTranslation_)
                if (!moved_.contains(k.second)) now.push_back(k);
            for (const auto &[hash, e] : movedByHash_) now.emplace_back(hash, e);
            std::sort(now.begin(), now.end());
        }
        for (std::size_t k = 0; k < now.size();) {
            std::size_t end = k + 1;
            while (end < now.size() && now[end].first == now[k].first) ++end;
            if (end - k >= 2) {
                std::vector<std::uint32_t> members;
                for (std::size_t m = k; m < end; ++m) members.push_back(now[m].second);
                Finding f;
                if (Reused(now[k].first, std::move(members), table, reference, &f))
                    findings.push_back(std::move(f));
            }
            k = end;
        }
    }
    SortFindings(&findings);
    return findings;
}

std::vector<Finding> ConsistencyIndex::FindingsOf(const TTLK &table, const TTLK &reference,
                                                  std::uint32_t index, CheckSet enabled) const {
    std::vector<Finding> findings;
    if (index >= translation_.size()) return findings;
    Finding f;
    const std::uint32_t group = GroupOf(index);
    // An entry whose translation is empty has no finding here, though its group may still be
    // inconsistent through other entries.
    if (enabled[Bit(CheckId::Inconsistent)] && group != NoGroup && translation_[index] != 0 &&
        Inconsistent(group, table, reference, &f))
        findings.push_back(std::move(f));
    if (enabled[Bit(CheckId::Reused)] && reused_ && translation_[index] != 0) {
        std::vector<std::uint32_t> members;
        Members(translation_[index], &members);
        Finding r;
        if (Reused(translation_[index], std::move(members), table, reference, &r))
            findings.push_back(std::move(r));
    }
    SortFindings(&findings);
    return findings;
}

std::size_t ConsistencyIndex::MemoryBytes() const {
    // An estimate: each record of the two maps counts as a flat 32 bytes, and their bucket arrays
    // are left out.
    return reference_.size() * sizeof(std::uint64_t) + translation_.size() * sizeof(std::uint64_t) +
           groupOf_.capacity() * sizeof(std::uint32_t) +
           groupStart_.capacity() * sizeof(std::uint32_t) +
           members_.capacity() * sizeof(std::uint32_t) + byTranslation_.capacity() * sizeof(Keyed) +
           moved_.size() * 32 + movedByHash_.size() * 32;
}

std::vector<Finding> CheckTable(const TranslationChecker &checker, const TTLK &table,
                                const TTLK &reference) {
    std::vector<Finding> findings = checker.CheckAll(table, reference);
    const CheckSet &enabled = checker.Options().enabled;
    if (checker.IsValid() &&
        (enabled[Bit(CheckId::Inconsistent)] || enabled[Bit(CheckId::Reused)])) {
        ConsistencyIndex index(checker.TablePage(), checker.ReferencePage(),
                               enabled[Bit(CheckId::Reused)]);
        index.Build(table, reference);
        std::vector<Finding> groups = index.Findings(table, reference, enabled);
        findings.insert(findings.end(), std::make_move_iterator(groups.begin()),
                        std::make_move_iterator(groups.end()));
        // The groups were appended after all of the checker's own findings, so the joined list is
        // sorted as one.
        SortFindings(&findings);
    }
    return findings;
}

}  // namespace tlk
