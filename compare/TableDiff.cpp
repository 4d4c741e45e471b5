#include "compare/TableDiff.h"

#include <dtl.hpp>

#include <algorithm>
#include <numeric>

namespace tlk {

namespace {

bool SameEntry(const TableView &a, std::uint32_t i, const TableView &b, std::uint32_t j) {
    return DifferentFields(a, i, b, j) == 0;
}

// dtl hands its comparison an element of the first sequence and one of the second, in this
// order, even when it swaps the sequences inside.
class EntryCompare : public dtl::Compare<std::uint32_t> {
public:
    EntryCompare() = default;
    EntryCompare(const TableView *a, const TableView *b) : a_(a), b_(b) {}
    bool impl(const std::uint32_t &i, const std::uint32_t &j) const override {
        return SameEntry(*a_, i, *b_, j);
    }

private:
    const TableView *a_ = nullptr;
    const TableView *b_ = nullptr;
};

// The edit script read as runs: every removal or addition joins the open run, and an entry
// common to both ends it.
struct Runs {
    std::vector<Hunk> hunks;
    std::uint32_t x = 0;  // next entry of the old table
    std::uint32_t y = 0;  // next entry of the new table
    bool open = false;
};

template <typename Element, typename Data>
class RunCollector : public dtl::Storage<Element, Data> {
public:
    explicit RunCollector(Data &runs) : dtl::Storage<Element, Data>(runs) {}
    void operator()(const Element &e) const override {
        Runs &runs = this->storedData_;
        if (e.second.type == dtl::SES_COMMON) {
            ++runs.x, ++runs.y;
            runs.open = false;
            return;
        }
        if (!runs.open) runs.hunks.push_back({runs.x, 0, runs.y, 0});
        runs.open = true;
        if (e.second.type == dtl::SES_DELETE) {
            ++runs.hunks.back().oldCount;
            ++runs.x;
        } else {
            ++runs.hunks.back().newCount;
            ++runs.y;
        }
    }
};

// Runs of entries that differ at the same index, over equal-length stretches of the two tables.
void AddPositionalRuns(const TableView &from, const TableView &to, std::uint32_t oldFirst,
                       std::uint32_t newFirst, std::uint32_t length, std::vector<Hunk> &out) {
    for (std::uint32_t k = 0; k < length;) {
        if (SameEntry(from, oldFirst + k, to, newFirst + k)) {
            ++k;
            continue;
        }
        std::uint32_t end = k + 1;
        while (end < length && !SameEntry(from, oldFirst + end, to, newFirst + end)) ++end;
        out.push_back({oldFirst + k, end - k, newFirst + k, end - k});
        k = end;
    }
}

// Where equal entries repeat, the shortest edit script may line them up one apart, and show
// a changed entry as an addition here and a removal a little further on. An entry's index is
// what it is known by, so a stretch where such runs cancel out is compared index by index
// instead, whenever that shows fewer differences.
std::vector<Hunk> PreferSameIndex(const TableView &from, const TableView &to,
                                  const std::vector<Hunk> &hunks) {
    // How many runs a stretch may span; a few keep the extra comparisons small.
    constexpr std::size_t Reach = 4;
    std::vector<Hunk> out;
    out.reserve(hunks.size());
    for (std::size_t i = 0; i < hunks.size();) {
        const Hunk &h = hunks[i];
        std::int64_t shift = std::int64_t{h.newCount} - h.oldCount;
        std::uint64_t cost = std::max(h.oldCount, h.newCount);
        std::size_t j = i;
        while (shift != 0 && j + 1 < hunks.size() && j + 1 - i < Reach) {
            ++j;
            shift += std::int64_t{hunks[j].newCount} - hunks[j].oldCount;
            cost += std::max(hunks[j].oldCount, hunks[j].newCount);
        }
        if (j > i && shift == 0) {
            const std::uint32_t length = hunks[j].OldEnd() - h.oldFirst;
            std::uint64_t differ = 0;
            for (std::uint32_t k = 0; k < length && differ < cost; ++k)
                differ += !SameEntry(from, h.oldFirst + k, to, h.newFirst + k);
            if (differ < cost) {
                AddPositionalRuns(from, to, h.oldFirst, h.newFirst, length, out);
                i = j + 1;
                continue;
            }
        }
        out.push_back(h);
        ++i;
    }
    return out;
}

}  // namespace

std::vector<Hunk> AlignTables(const TableView &from, const TableView &to) {
    const std::uint32_t n = from.Count();
    const std::uint32_t m = to.Count();
    // Most differences are a few entries in long runs of equal ones: the common head and
    // tail are found by a plain walk, and only what lies between is lined up.
    std::uint32_t head = 0;
    while (head < n && head < m && SameEntry(from, head, to, head)) ++head;
    std::uint32_t tail = 0;
    while (tail < n - head && tail < m - head && SameEntry(from, n - 1 - tail, to, m - 1 - tail))
        ++tail;
    const std::uint32_t oldCount = n - head - tail;
    const std::uint32_t newCount = m - head - tail;

    if (oldCount == 0 && newCount == 0) return {};
    if (oldCount == 0 || newCount == 0) return {{head, oldCount, head, newCount}};

    Runs runs;
    runs.x = runs.y = head;
    {
        std::vector<std::uint32_t> a(oldCount);
        std::vector<std::uint32_t> b(newCount);
        std::iota(a.begin(), a.end(), head);
        std::iota(b.begin(), b.end(), head);
        dtl::Diff<std::uint32_t, std::vector<std::uint32_t>, EntryCompare> diff(
            a, b, EntryCompare(&from, &to));
        diff.compose();
        diff.storeSES<Runs, RunCollector>(runs);
    }
    return PreferSameIndex(from, to, runs.hunks);
}

}  // namespace tlk
