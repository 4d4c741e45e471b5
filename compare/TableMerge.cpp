#include "compare/TableMerge.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "compare/TableDiff.h"

namespace tlk {

namespace {

bool Same(const TableView &a, std::uint32_t i, const TableView &b, std::uint32_t j) {
    return DifferentFields(a, i, b, j) == 0;
}

// A run of BASE that one side or both changed, with each side's version of it. The runs
// of the two sides are joined where they overlap or touch, so that between two chunks all
// three tables hold the same entries.
struct Chunk {
    std::uint32_t base = 0, baseCount = 0;
    std::uint32_t ours = 0, oursCount = 0;
    std::uint32_t theirs = 0, theirsCount = 0;
    bool oursChanged = false;
    bool theirsChanged = false;
    // Every run of both sides in it keeps its length or reaches BASE's end, so that the
    // k-th entry of each version stands at the same index.
    bool positional = true;
};

std::vector<Chunk> JoinRuns(std::uint32_t baseCount, const std::vector<Hunk> &ours,
                            const std::vector<Hunk> &theirs) {
    std::vector<Chunk> chunks;
    std::size_t i = 0, j = 0;
    std::int64_t oursShift = 0, theirsShift = 0;  // side index minus BASE index
    while (i < ours.size() || j < theirs.size()) {
        Chunk c;
        c.base = std::min(i < ours.size() ? ours[i].oldFirst : baseCount,
                          j < theirs.size() ? theirs[j].oldFirst : baseCount);
        c.ours = static_cast<std::uint32_t>(c.base + oursShift);
        c.theirs = static_cast<std::uint32_t>(c.base + theirsShift);
        std::uint32_t end = c.base;
        auto absorb = [&](const Hunk &h, std::int64_t &shift, bool &changed) {
            end = std::max(end, h.OldEnd());
            shift += std::int64_t{h.newCount} - h.oldCount;
            changed = true;
            if (h.oldCount != h.newCount && h.OldEnd() != baseCount) c.positional = false;
        };
        for (bool grew = true; grew;) {
            grew = false;
            if (i < ours.size() && ours[i].oldFirst <= end) {
                absorb(ours[i++], oursShift, c.oursChanged);
                grew = true;
            }
            if (j < theirs.size() && theirs[j].oldFirst <= end) {
                absorb(theirs[j++], theirsShift, c.theirsChanged);
                grew = true;
            }
        }
        c.baseCount = end - c.base;
        c.oursCount = static_cast<std::uint32_t>(end + oursShift - c.ours);
        c.theirsCount = static_cast<std::uint32_t>(end + theirsShift - c.theirs);
        chunks.push_back(c);
    }
    return chunks;
}

class Merger {
public:
    Merger(const TableView &base, const TableView &ours, const TableView &theirs,
           std::optional<Side> prefer, MergeResult &result)
        : base_(base), ours_(ours), theirs_(theirs), prefer_(prefer), result_(result) {}

    void Run() {
        chunks_ = JoinRuns(base_.Count(), AlignTables(base_, ours_), AlignTables(base_, theirs_));
        // For each chunk, the next one that each side changed (or none).
        nextOurs_.assign(chunks_.size(), chunks_.size());
        nextTheirs_.assign(chunks_.size(), chunks_.size());
        for (std::size_t k = chunks_.size(); k-- > 1;) {
            nextOurs_[k - 1] = chunks_[k].oursChanged ? k : nextOurs_[k];
            nextTheirs_[k - 1] = chunks_[k].theirsChanged ? k : nextTheirs_[k];
        }
        std::uint32_t next = 0;  // first BASE entry not yet placed
        for (std::size_t k = 0; k < chunks_.size(); ++k) {
            const Chunk &c = chunks_[k];
            for (; next < c.base; ++next) Out().Keep(base_, next);
            next = c.base + c.baseCount;
            const std::uint32_t start = Out().Count();
            Place(k, start);
            const std::uint32_t placed = Out().Count() - start;
            if (placed != c.oursCount) shiftOurs_ = c.base;
            if (placed != c.theirsCount) shiftTheirs_ = c.base;
        }
        for (; next < base_.Count(); ++next) Out().Keep(base_, next);
    }

private:
    TableWriter &Out() { return result_.table; }

    const TableView &View(Side s) const { return s == Side::Ours ? ours_ : theirs_; }
    static std::uint32_t Start(const Chunk &c, Side s) {
        return s == Side::Ours ? c.ours : c.theirs;
    }
    static std::uint32_t Length(const Chunk &c, Side s) {
        return s == Side::Ours ? c.oursCount : c.theirsCount;
    }

    void TakeBase(const Chunk &c) {
        for (std::uint32_t k = 0; k < c.baseCount; ++k) Out().Keep(base_, c.base + k);
    }
    void Take(const Chunk &c, Side s) {
        for (std::uint32_t k = 0; k < Length(c, s); ++k) Out().Keep(View(s), Start(c, s) + k);
    }
    // What a conflicting chunk becomes: the preferred side's version, else BASE's (which is
    // not written, but keeps the indices of the chunks after it comparable).
    void Settle(const Chunk &c) {
        if (prefer_)
            Take(c, *prefer_);
        else
            TakeBase(c);
    }

    void Add(ConflictKind kind, const Chunk &c, Side changer = Side::Ours,
             std::uint32_t shiftAt = 0) {
        result_.conflicts.push_back({kind, c.base, c.ours, c.theirs, c.baseCount, c.oursCount,
                                     c.theirsCount, changer, shiftAt});
    }
    void AddMoved(const Chunk &c, Side changer) {
        Add(ConflictKind::Moved, c, changer, changer == Side::Ours ? shiftOurs_ : shiftTheirs_);
    }

    void Place(std::size_t index, std::uint32_t start) {
        const Chunk &c = chunks_[index];
        if (c.oursChanged != c.theirsChanged) {
            const Side changer = c.oursChanged ? Side::Ours : Side::Theirs;
            // Deleting the last entries moves nothing, wherever they now stand.
            const bool deletesTail =
                Length(c, changer) == 0 && c.base + c.baseCount == base_.Count();
            if (start != Start(c, changer) && !deletesTail) {
                // The other side deleted or inserted entries before these.
                AddMoved(c, changer);
                Settle(c);
                return;
            }
            // With a side preferred, the other side may delete or insert entries only where
            // the preferred side changes nothing after them.
            if (prefer_ && *prefer_ != changer && Length(c, changer) != c.baseCount) {
                const std::size_t later = (*prefer_ == Side::Ours ? nextOurs_ : nextTheirs_)[index];
                if (later < chunks_.size()) {
                    Add(ConflictKind::Moved, chunks_[later], *prefer_, c.base);
                    Take(c, *prefer_);
                    return;
                }
            }
            Take(c, changer);
            return;
        }

        const bool aligned = start == c.ours && start == c.theirs;
        bool same = c.oursCount == c.theirsCount;
        for (std::uint32_t k = 0; same && k < c.oursCount; ++k)
            same = Same(ours_, c.ours + k, theirs_, c.theirs + k);
        if (same && aligned) {
            Take(c, Side::Ours);
        } else if (!aligned) {
            AddMoved(c, start != c.ours ? Side::Ours : Side::Theirs);
            Settle(c);
        } else if (!c.positional) {
            Add(ConflictKind::Overlapping, c);
            Settle(c);
        } else {
            EntryByEntry(c, start);
        }
    }

    enum class Pick : std::uint8_t { Absent, Base, Ours, Theirs };

    // Both sides changed entries of this chunk and the k-th entry of each version stands at
    // the same index: each index is merged on its own.
    void EntryByEntry(const Chunk &c, std::uint32_t start) {
        const std::uint32_t count = std::max({c.baseCount, c.oursCount, c.theirsCount});
        std::vector<Pick> picks(count);
        std::vector<std::uint8_t> conflicted(count);
        bool anyConflict = false;
        for (std::uint32_t k = 0; k < count; ++k) {
            const bool inBase = k < c.baseCount, inOurs = k < c.oursCount,
                       inTheirs = k < c.theirsCount;
            auto equal = [k](const TableView &a, std::uint32_t i, bool inA, const TableView &b,
                             std::uint32_t j,
                             bool inB) { return inA == inB && (!inA || Same(a, i + k, b, j + k)); };
            if (equal(ours_, c.ours, inOurs, theirs_, c.theirs, inTheirs)) {
                picks[k] = inOurs ? Pick::Ours : Pick::Absent;
            } else if (equal(ours_, c.ours, inOurs, base_, c.base, inBase)) {
                picks[k] = inTheirs ? Pick::Theirs : Pick::Absent;
            } else if (equal(theirs_, c.theirs, inTheirs, base_, c.base, inBase)) {
                picks[k] = inOurs ? Pick::Ours : Pick::Absent;
            } else {
                const ConflictKind kind = !inBase              ? ConflictKind::BothAppended
                                          : inOurs && inTheirs ? ConflictKind::BothChanged
                                                               : ConflictKind::ChangedDeleted;
                result_.conflicts.push_back({kind, c.base + k, start + k, start + k, inBase, inOurs,
                                             inTheirs, Side::Ours, 0});
                conflicted[k] = 1;
                anyConflict = true;
                if (prefer_ == Side::Ours)
                    picks[k] = inOurs ? Pick::Ours : Pick::Absent;
                else if (prefer_ == Side::Theirs)
                    picks[k] = inTheirs ? Pick::Theirs : Pick::Absent;
                else
                    picks[k] = inBase ? Pick::Base : Pick::Absent;
            }
        }

        // An entry kept after one that is gone would move down: a deletion on one side with a
        // change or an addition after it on the other.
        std::uint32_t gone = count;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (conflicted[k] && !prefer_) continue;
            if (picks[k] == Pick::Absent) {
                if (gone == count) gone = k;
            } else if (gone < count) {
                const Side changer = picks[k] == Pick::Theirs ? Side::Theirs : Side::Ours;
                result_.conflicts.push_back({ConflictKind::Moved, c.base + k, start + k, start + k,
                                             k < c.baseCount, k < c.oursCount, k < c.theirsCount,
                                             changer, c.base + gone});
                anyConflict = true;
                if (prefer_) {
                    // The preferred side's numbering wins: its entries fill the gaps, and
                    // nothing goes beyond its own last entry.
                    const Side p = *prefer_;
                    picks.resize(Length(c, p));
                    for (Pick &pick : picks)
                        if (pick == Pick::Absent)
                            pick = p == Side::Ours ? Pick::Ours : Pick::Theirs;
                }
                break;
            }
        }

        if (anyConflict && !prefer_) {
            TakeBase(c);
            return;
        }
        for (std::uint32_t k = 0; k < picks.size(); ++k) {
            switch (picks[k]) {
                case Pick::Absent:
                    break;
                case Pick::Base:
                    Out().Keep(base_, c.base + k);
                    break;
                case Pick::Ours:
                    Out().Keep(ours_, c.ours + k);
                    break;
                case Pick::Theirs:
                    Out().Keep(theirs_, c.theirs + k);
                    break;
            }
        }
    }

    const TableView &base_;
    const TableView &ours_;
    const TableView &theirs_;
    std::optional<Side> prefer_;
    MergeResult &result_;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> nextOurs_, nextTheirs_;
    // The BASE entry of the last chunk after which the merged table's numbering no longer
    // matched each side's.
    std::uint32_t shiftOurs_ = 0;
    std::uint32_t shiftTheirs_ = 0;
};

// What --reuse matches on: the whole text, the Misc name and Unk2.
struct EntryKey {
    std::string_view text;
    std::string_view name;
    std::int32_t unk2;
    bool operator==(const EntryKey &) const = default;
};

struct EntryKeyHash {
    std::size_t operator()(const EntryKey &key) const {
        const std::hash<std::string_view> hash;
        return hash(key.text) ^ (hash(key.name) * 31) ^ (static_cast<std::size_t>(key.unk2) * 131);
    }
};

}  // namespace

MergeResult MergeTables(const TableView &base, const TableView &ours, const TableView &theirs,
                        std::optional<Side> prefer) {
    MergeResult result;
    Merger(base, ours, theirs, prefer, result).Run();
    return result;
}

std::vector<Appended> AppendEntries(const TableView &base, const std::vector<NewEntry> &additions,
                                    bool reuse, TableWriter *out) {
    // Only the additions are looked up, so only they go into the map; one pass over BASE
    // then finds the first entry that matches each.
    constexpr std::uint32_t None = 0xFFFFFFFFu;
    std::unordered_map<EntryKey, std::uint32_t, EntryKeyHash> found;
    if (reuse) {
        found.reserve(additions.size());
        for (const NewEntry &e : additions)
            found.emplace(EntryKey{{e.text, e.size}, {e.name, e.nameLength}, e.unk2}, None);
        for (std::uint32_t i = 0; i < base.Count(); ++i) {
            const TLKEntry &r = base.Record(i);
            const auto it =
                found.find(EntryKey{{base.Text(i), r.Size}, {r.Misc, MiscNameLength(r)}, r.Unk2});
            if (it != found.end() && it->second == None) it->second = i;
        }
    }

    for (std::uint32_t i = 0; i < base.Count(); ++i) out->Keep(base, i);
    std::vector<Appended> placed;
    placed.reserve(additions.size());
    for (const NewEntry &e : additions) {
        if (reuse) {
            const std::uint32_t index =
                found.at(EntryKey{{e.text, e.size}, {e.name, e.nameLength}, e.unk2});
            if (index != None) {
                placed.push_back({index, true});
                continue;
            }
        }
        placed.push_back({out->Count(), false});
        out->Add(e.text, e.size, e.name, e.nameLength, e.unk2);
    }
    return placed;
}

std::vector<NewEntry> EntriesOf(const TableView &table) {
    std::vector<NewEntry> entries;
    entries.reserve(table.Count());
    for (std::uint32_t i = 0; i < table.Count(); ++i) {
        const TLKEntry &r = table.Record(i);
        entries.push_back({table.Text(i), r.Size, r.Misc, MiscNameLength(r), r.Unk2});
    }
    return entries;
}

}  // namespace tlk
