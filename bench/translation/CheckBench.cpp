// The translation checks on the large generated table against a reference of the same
// size, with the figures they are held to: every per-entry check within 3 s on one
// thread, the consistency index within 2 s with memory of at most half the two tables'
// size, and one edited entry checked again within 10 ms.
//
//   tlk_check_bench [--entries=N] [benchmark flags]
//
// The reference is the generated table with tokens put into a fifth of its texts and
// a thousand common lines repeated through it; the translation is each text with its
// letters shifted (tokens kept), a few faults of every kind seeded, and some repeated
// lines translated in a second way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/translation/PairData.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/ConsistencyIndex.h"
#include "translation/TranslationChecks.h"

namespace {

using benchpair::Next;
using benchpair::Shift;

std::string tablePath;
benchdata::TableStats stats;

struct Tables {
    TTLK reference, table;
    std::uint64_t bytes = 0;  // both tables' records and texts
};

Tables *Load(benchmark::State &state) {
    static std::unique_ptr<Tables> tables;
    if (tables) return tables.get();
    auto t = std::make_unique<Tables>();
    if (!benchpair::LoadTwice(tablePath, t->reference, t->table, state)) return nullptr;
    const std::uint32_t n = t->reference.GetCount();
    std::uint64_t rng = 42;
    std::vector<std::string> common;
    for (std::uint32_t i = 0; i < 1000 && i < n; ++i)
        common.emplace_back(t->reference.TextView(i * 7 % n));
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string text(t->reference.TextView(i));
        if (text.empty()) continue;
        const std::uint64_t roll = Next(rng) % 1000;
        if (roll < 50) {
            text = common[Next(rng) % common.size()];  // a repeated line
        } else if (roll < 250) {
            const std::size_t space = text.find(' ');
            if (space != std::string::npos)
                text.insert(space, roll < 200 ? ", <PlayerName>" : " <Var0>");
        }
        if (text != t->reference.TextView(i)) t->reference.SetText(i, text.c_str());
        std::string translated = Shift(text, roll < 50 && roll % 10 == 0 ? 5 : 3);
        switch (Next(rng) % 100) {
            case 0:
                if (const auto at = translated.find(", <PlayerName>"); at != std::string::npos)
                    translated.erase(at, 14);
                break;
            case 1:
                translated.back() = '!';
                break;
            case 2:
                translated.insert(translated.size() / 2, " ");
                break;
            case 3:
                translated += ' ';
                break;
            case 4:
                if (const auto at = translated.find('\n'); at != std::string::npos)
                    translated[at] = ' ';
                break;
            case 5:
                translated = text;  // left untranslated
                break;
            case 6:
                translated.clear();
                break;
            case 7:
                translated += translated;
                break;
            default:
                break;
        }
        t->table.SetText(i, translated.c_str());
    }
    for (TTLK *table : {&t->reference, &t->table}) {
        t->bytes += std::uint64_t{table->GetCount()} * sizeof(TLKEntry);
        for (std::uint32_t i = 0; i < table->GetCount(); ++i) t->bytes += table->GetTextSize(i);
    }
    tables = std::move(t);
    return tables.get();
}

void BM_PerEntryChecks(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    tlk::CheckOptions options;
    options.enabled[tlk::Bit(tlk::CheckId::Inconsistent)] = false;
    const tlk::TranslationChecker checker(options, benchdata::TablePage(), benchdata::TablePage());
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<tlk::Finding> findings = checker.CheckAll(t->table, t->reference);
        found = findings.size();
        benchmark::DoNotOptimize(findings.data());
    }
    state.counters["findings"] = static_cast<double>(found);
}

void Consistency(benchmark::State &state, bool reused) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    tlk::CheckSet enabled;
    enabled[tlk::Bit(tlk::CheckId::Inconsistent)] = true;
    enabled[tlk::Bit(tlk::CheckId::Reused)] = reused;
    std::size_t found = 0, memory = 0;
    for (auto _ : state) {
        tlk::ConsistencyIndex index(benchdata::TablePage(), benchdata::TablePage(), reused);
        index.Build(t->table, t->reference);
        const std::vector<tlk::Finding> findings = index.Findings(t->table, t->reference, enabled);
        found = findings.size();
        memory = index.MemoryBytes();
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["index_MB"] = static_cast<double>(memory) / 1e6;
    state.counters["share_of_tables"] = static_cast<double>(memory) / static_cast<double>(t->bytes);
}

void BM_Consistency(benchmark::State &state) {
    Consistency(state, false);
}
void BM_ConsistencyWithReused(benchmark::State &state) {
    Consistency(state, true);
}

// An edit as the editor makes it: the entry's text changes, its checks run again, the
// index takes the new text and the entry's groups are read out.
void BM_RecheckOneEntry(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    tlk::CheckOptions options;
    options.enabled[tlk::Bit(tlk::CheckId::Reused)] = true;
    const tlk::TranslationChecker checker(options, benchdata::TablePage(), benchdata::TablePage());
    tlk::ConsistencyIndex index(benchdata::TablePage(), benchdata::TablePage(), true);
    index.Build(t->table, t->reference);
    std::uint64_t rng = 7;
    std::vector<tlk::Finding> findings;
    for (auto _ : state) {
        const std::uint32_t entry = static_cast<std::uint32_t>(Next(rng) % t->table.GetCount());
        const std::string text = Shift(std::string(t->reference.TextView(entry)), 4);
        findings.clear();
        checker.CheckCandidate(t->reference, entry, text, t->table.MiscView(entry), &findings);
        index.Update(entry, text);
        const std::vector<tlk::Finding> groups =
            index.FindingsOf(t->table, t->reference, entry, options.enabled);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetLabel("microseconds per edit");
}

BENCHMARK(BM_PerEntryChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Consistency)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsistencyWithReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecheckOneEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::string dir = benchdata::MakeScratchFolder("tlk_check_bench");
    if (dir.empty()) return 1;
    tablePath = dir + "/reference.tlk";
    return benchdata::RunOnGeneratedTable("tlk_check_bench", dir, tablePath, entries, &stats);
}
