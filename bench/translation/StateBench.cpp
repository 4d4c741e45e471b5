// The per-entry translation state and what needs work, on the large generated table
// against a reference of the same size, with the figures they are held to: the state
// file of 1,000,000 lines read and written within 1 s each (beside the bare read of its
// bytes), the progress figures from
// scratch within 1 s, the next entry that needs work within 50 ms (the worst case: the
// only one is just behind the start, in a shuffled order of every entry), and one entry
// updated in microseconds.
//
//   tlk_state_bench [--entries=N] [benchmark flags]
//
// The reference is the generated table; the translation is each text with its letters
// shifted, a twentieth left empty or as the reference has it. Every entry with a text has
// its original recorded, one in a hundred is marked for review, and one in two hundred of
// the reference's texts changed since it was recorded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/translation/PairData.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "tlk/TTLK.h"
#include "translation/TranslationChecks.h"
#include "translation/TranslationState.h"
#include "translation/WorkIndex.h"

namespace {

using benchpair::Next;
using benchpair::Shift;

std::string tablePath, statePath;
benchdata::TableStats stats;

std::string Shift(std::string text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 3) % 26);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 3) % 26);
    }
    return text;
}

struct Pair {
    TTLK reference, table;
    tlk::TranslationState state;
    std::vector<tlk::Finding> findings;
    std::uint64_t fileBytes = 0;
};

Pair *Load(benchmark::State &state) {
    static std::unique_ptr<Pair> pair;
    if (pair) return pair.get();
    auto p = std::make_unique<Pair>();
    if (!benchpair::LoadTwice(tablePath, p->reference, p->table, state)) return nullptr;
    const platform::CodePage &page = benchdata::TablePage();
    const std::uint32_t n = p->reference.GetCount();
    std::uint64_t rng = 11;
    std::vector<tlk::EntryState> states;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string text(p->reference.TextView(i));
        const std::uint64_t roll = Next(rng) % 1000;
        if (roll < 25)
            p->table.SetText(i, "");
        else if (roll >= 50)  // else left as the reference has it
            p->table.SetText(i, Shift(text).c_str());
        tlk::EntryState s;
        s.index = i;
        s.review = roll % 100 == 7;
        s.hasOriginal = !text.empty();
        s.original = tlk::OriginalText(text, page);
        if (!s.Empty()) states.push_back(std::move(s));
        if (roll % 200 == 3 && !text.empty()) p->reference.SetText(i, (text + " Now.").c_str());
    }
    p->state.Assign(std::move(states));
    const tlk::TranslationChecker checker(tlk::CheckOptions{}, page, page);
    p->findings = checker.CheckAll(p->table, p->reference);
    std::string error;
    if (!p->state.Save(statePath, &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    p->fileBytes = p->state.ToBytes().size();
    pair = std::move(p);
    return pair.get();
}

void BM_WriteStateFile(benchmark::State &state) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    std::string error;
    for (auto _ : state)
        if (!p->state.Save(statePath, &error)) state.SkipWithError(error.c_str());
    state.counters["lines"] = static_cast<double>(p->state.Size());
    state.counters["file_MB"] = static_cast<double>(p->fileBytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p->fileBytes));
}

void BM_ReadStateFile(benchmark::State &state) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    std::size_t memory = 0;
    tlk::TranslationState read;
    for (auto _ : state) {
        tlk::StateFileError error;
        if (!read.Load(statePath, &error)) state.SkipWithError(error.Describe().c_str());
        // Measuring the memory and freeing what was read are no part of reading.
        state.PauseTiming();
        memory = read.MemoryBytes();
        read.Clear();
        state.ResumeTiming();
    }
    state.counters["state_MB"] = static_cast<double>(memory) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p->fileBytes));
}

// The baseline of the read: the file's bytes alone, into one string.
void BM_ReadStateFileBytesOnly(benchmark::State &state) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    for (auto _ : state) {
        const platform::FileHandle file = platform::OpenForReading(statePath.c_str());
        std::uint64_t size = 0, done = 0;
        platform::FileSize(file, &size);
        std::string bytes(size, '\0');
        platform::ReadBytes(file, bytes.data(), size, &done);
        platform::CloseFile(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p->fileBytes));
}

void BM_ProgressFromScratch(benchmark::State &state) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    const platform::CodePage &page = benchdata::TablePage();
    tlk::Progress figures;
    for (auto _ : state) {
        tlk::WorkIndex index(page, page);
        index.Build(p->table, &p->reference, p->state);
        index.SetFindings(p->findings);
        figures = index.Figures();
    }
    state.counters["translated_pct"] = 100.0 * figures.EntryShare();
    state.counters["original_changed"] = figures.originalChanged;
    state.counters["needs_review"] = figures.needsReview;
    state.counters["findings"] = static_cast<double>(figures.findings);
}

// The only entry that needs work of the kind asked is the one just before the start:
// the whole order is read, round its end.
void NextNeedingWork(benchmark::State &state, bool shuffled) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    const platform::CodePage &page = benchdata::TablePage();
    tlk::TranslationState one;
    tlk::WorkIndex index(page, page);
    index.Build(p->table, &p->reference, one);
    const std::uint32_t n = index.Count();
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    if (shuffled) {
        std::uint64_t rng = 5;
        for (std::uint32_t i = n - 1; i > 0; --i) std::swap(order[i], order[Next(rng) % (i + 1)]);
    }
    const std::size_t start = n / 2;
    one.SetReview(std::vector<std::uint32_t>{order[start - 1]}, true);
    index.Update(p->table, &p->reference, one, order[start - 1]);
    std::size_t found = 0;
    for (auto _ : state) {
        found = index.FindRow(order, start, true, tlk::WorkReview, true);
        benchmark::DoNotOptimize(found);
    }
    if (found != start - 1) state.SkipWithError("found the wrong row");
}

void BM_NextNeedingWorkInIndexOrder(benchmark::State &state) {
    NextNeedingWork(state, false);
}
void BM_NextNeedingWorkInShuffledOrder(benchmark::State &state) {
    NextNeedingWork(state, true);
}

// A commit as the editor makes it: the entry's text changes, its original is recorded,
// and the figures follow.
void BM_UpdateOneEntry(benchmark::State &state) {
    Pair *p = Load(state);
    if (p == nullptr) return;
    const platform::CodePage &page = benchdata::TablePage();
    tlk::WorkIndex index(page, page);
    index.Build(p->table, &p->reference, p->state);
    index.SetFindings(p->findings);
    std::uint64_t rng = 3;
    for (auto _ : state) {
        const std::uint32_t entry = static_cast<std::uint32_t>(Next(rng) % index.Count());
        const std::vector<tlk::EntryState> before = p->state.RecordOriginals(
            {{entry, tlk::OriginalText(p->reference.TextView(entry), page)}});
        index.Update(p->table, &p->reference, p->state, entry);
        index.SetEntryFindings(entry, false, p->findings.size());
        benchmark::DoNotOptimize(index.Figures());
        p->state.Assign(before);
    }
    state.SetLabel("microseconds per commit");
}

BENCHMARK(BM_WriteStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStateFileBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextNeedingWorkInIndexOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextNeedingWorkInShuffledOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateOneEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::string dir = benchdata::MakeScratchFolder("tlk_state_bench");
    if (dir.empty()) return 1;
    tablePath = dir + "/reference.tlk";
    statePath = dir + "/table.tlk.state.jsonl";
    return benchdata::RunOnGeneratedTable("tlk_state_bench", dir, tablePath, entries, &stats);
}
