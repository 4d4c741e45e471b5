// The translation memory on the large generated table and a translation of it, with
// the figures it is held to: the index built within 5 s in at most half the two tables'
// size, one lookup within 50 ms, one committed entry put in again within 1 ms, and a
// TMX of every unit written and read back within three plain loads of the pair.
//
//   tlk_memory_bench [--entries=N] [benchmark flags]
//
// The reference is the generated table with tokens put into a fifth of its texts and a
// thousand lines repeated through it with one word changed; the translation is each
// text with its letters shifted (tokens kept), a few left untranslated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/translation/PairData.h"
#include "memory/Tmx.h"
#include "memory/TranslationMemory.h"
#include "tlk/TTLK.h"

namespace {

using benchpair::Next;
using benchpair::Shift;

std::string tablePath, folder;
benchdata::TableStats stats;

struct Tables {
    TTLK reference, table;
    std::uint64_t bytes = 0;  // both tables' records and texts
    tlk::memory::TablePair pair;
    std::vector<std::uint32_t> queries;  // entries of 5 to 20 words
};

Tables *Load(benchmark::State &state) {
    static std::unique_ptr<Tables> tables;
    if (tables) return tables.get();
    auto t = std::make_unique<Tables>();
    if (!benchpair::LoadTwice(tablePath, t->reference, t->table, state)) return nullptr;
    const std::uint32_t n = t->reference.GetCount();
    std::uint64_t rng = 42;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string text(t->reference.TextView(i));
        if (text.empty()) continue;
        const std::uint64_t roll = Next(rng) % 1000;
        if (roll < 50) {
            // a line repeated with one word changed
            text = std::string(t->reference.TextView(Next(rng) % 1000));
            if (const auto space = text.find(' '); space != std::string::npos)
                text.insert(space, roll % 2 ? " old" : " new");
        } else if (roll < 250) {
            if (const auto space = text.find(' '); space != std::string::npos)
                text.insert(space, roll < 200 ? ", <PlayerName>" : " <Var0>");
        }
        if (text != t->reference.TextView(i)) t->reference.SetText(i, text.c_str());
        t->table.SetText(i, (roll % 97 == 0 ? text : Shift(text, 3)).c_str());
        const std::size_t words = std::count(text.begin(), text.end(), ' ') + 1;
        if (words >= 5 && words <= 20 && t->queries.size() < 1000 && Next(rng) % 100 == 0)
            t->queries.push_back(i);
    }
    for (TTLK *table : {&t->reference, &t->table}) {
        t->bytes += std::uint64_t{table->GetCount()} * sizeof(TLKEntry);
        for (std::uint32_t i = 0; i < table->GetCount(); ++i) t->bytes += table->GetTextSize(i);
    }
    t->pair = {&t->table, &t->reference, &benchdata::TablePage(), &benchdata::TablePage(), "t"};
    tables = std::move(t);
    return tables.get();
}

tlk::memory::TranslationMemory *Memory(benchmark::State &state) {
    static std::unique_ptr<tlk::memory::TranslationMemory> memory;
    Tables *t = Load(state);
    if (!memory && t) memory = tlk::memory::TranslationMemory::Build(&t->pair, {}, {});
    return memory.get();
}

void BM_BuildIndex(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    std::size_t bytes = 0, units = 0;
    for (auto _ : state) {
        auto memory = tlk::memory::TranslationMemory::Build(&t->pair, {}, {});
        bytes = memory->MemoryBytes();
        units = memory->UnitCount();
    }
    state.counters["units"] = static_cast<double>(units);
    state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["share_of_tables"] = static_cast<double>(bytes) / static_cast<double>(t->bytes);
}

void BM_Lookup(benchmark::State &state) {
    Tables *t = Load(state);
    tlk::memory::TranslationMemory *memory = Memory(state);
    if (!t || !memory || t->queries.empty()) return;
    std::size_t k = 0, found = 0, lookups = 0;
    for (auto _ : state) {
        const std::uint32_t entry = t->queries[k++ % t->queries.size()];
        tlk::memory::LookupOptions options;
        options.excludeEntry = entry;
        const auto matches = memory->Lookup(tlk::memory::PairSourceText(t->pair, entry), options);
        found += matches.size();
        ++lookups;
    }
    state.counters["matches_per_lookup"] =
        static_cast<double>(found) / static_cast<double>(lookups);
}

void BM_UpdateOneEntry(benchmark::State &state) {
    Tables *t = Load(state);
    tlk::memory::TranslationMemory *memory = Memory(state);
    if (!t || !memory) return;
    std::uint64_t rng = 9;
    std::map<std::uint32_t, std::string> before;  // each changed entry's first text
    for (auto _ : state) {
        const std::uint32_t entry = static_cast<std::uint32_t>(Next(rng) % t->table.GetCount());
        before.emplace(entry, t->table.TextView(entry));
        // Alternately untranslated and translated: the costly way, back into the lists.
        const std::string text(t->reference.TextView(entry));
        t->table.SetText(entry, (Next(rng) % 2 ? text : Shift(text, 5)).c_str());
        memory->Update(entry);
    }
    // The pair as it was, for the benchmarks after this one.
    for (const auto &[entry, text] : before) {
        t->table.SetText(entry, text.c_str());
        memory->Update(entry);
    }
}

// A plain load of the pair: both tables read as the editor opens them.
void LoadPairOnce() {
    TTLK a(tablePath.c_str()), b(tablePath.c_str());
    a.LoadData();
    b.LoadData();
    benchmark::DoNotOptimize(a.TextView(0).data());
}

void BM_LoadPair(benchmark::State &state) {
    for (auto _ : state) LoadPairOnce();
}

void BM_TmxWriteAndRead(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    const std::string path = folder + "/pair.tmx";
    std::size_t units = 0;
    double loadSeconds = 0, writeSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        // A plain load of the pair just before, on the machine as it is now: the figure
        // is the round trip in plain loads.
        state.PauseTiming();
        const auto loading = std::chrono::steady_clock::now();
        LoadPairOnce();
        loadSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - loading).count();
        state.ResumeTiming();
        std::string error;
        std::size_t written = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!tlk::memory::ExportPairTmx(t->pair, path, {"en", "de"}, &written, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto written_at = std::chrono::steady_clock::now();
        tlk::memory::TmxReadResult read;
        if (!tlk::memory::ReadTmx(path, {"en", "de"}, &read, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        units = read.units.Size();
        const auto read_at = std::chrono::steady_clock::now();
        writeSeconds += std::chrono::duration<double>(written_at - start).count();
        readSeconds += std::chrono::duration<double>(read_at - written_at).count();
    }
    state.counters["units"] = static_cast<double>(units);
    const auto perIteration = [&](double seconds) {
        return seconds * 1e3 / static_cast<double>(state.iterations());
    };
    state.counters["write_ms"] = perIteration(writeSeconds);
    state.counters["read_ms"] = perIteration(readSeconds);
    state.counters["plain_load_ms"] = perIteration(loadSeconds);
    state.counters["plain_loads"] = (writeSeconds + readSeconds) / loadSeconds;
}

BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateOneEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPair)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TmxWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    folder = benchdata::MakeScratchFolder("tlk_memory_bench");
    if (folder.empty()) return 1;
    tablePath = folder + "/reference.tlk";
    return benchdata::RunOnGeneratedTable("tlk_memory_bench", folder, tablePath, entries, &stats);
}
