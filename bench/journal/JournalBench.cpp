// The recovery journal on the generated table, with the figures it is held to: a step
// appended within 1 ms plus its bytes, Replace All of a word in about a tenth of the
// entries journaled within 200 ms, and 10,000 steps replayed within 1 s.
//
//   tlk_journal_bench [--entries=N] [benchmark flags]
//
// The table and the journals go to a fresh folder under $TMPDIR (or /tmp), removed at
// the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "journal/Journal.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "tlk/TableSearch.h"

namespace {

std::string folder;
std::string tablePath;
benchdata::TableStats stats;

bool Load(benchmark::State &state, TTLK &table) {
    table.SetFileName(tablePath.c_str());
    try {
        table.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        state.SkipWithError(e->GetErrorText());
        delete e;
        return false;
    }
    return true;
}

bool Begin(benchmark::State &state, tlk::JournalWriter &writer) {
    std::string error;
    if (!writer.Begin(folder + "/recovery", tlk::JournalBase::Unnamed("windows-1252"), &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// One entry edited: the editor's Ok. The sync once a second is part of the figure.
void BM_AppendOneEntry(benchmark::State &state) {
    TTLK table;
    if (!Load(state, table)) return;
    tlk::JournalWriter writer;
    if (!Begin(state, writer)) return;
    std::string error;
    std::uint32_t index = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::vector<TLKRange> range{{index, index}};
        bytes += table.GetTextSize(index) + 40 + 60;
        if (!writer.Changed(table, range, false, "Edit entry", &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        index = (index + 7919) % table.LoadedCount();
    }
    state.SetBytesProcessed(bytes);
    writer.Discard();
}

// Replace All of a name found in about 9.4% of the entries: the step the editor journals
// once the table holds the new texts.
void BM_AppendReplaceAll(benchmark::State &state) {
    TTLK table;
    if (!Load(state, table)) return;
    tlk::MatchOptions options;
    options.wholeWords = true;
    const tlk::TextMatcher matcher("Vardelm", options, platform::CodePage::Active());
    const tlk::ReplaceAllResult result =
        tlk::ReplaceAll(table, matcher, tlk::Field::Text, "Valdermark");
    std::vector<TLKRange> ranges;
    for (const tlk::EntryChange &change : result.changes) {
        table.SetText(change.entry, change.bytes.data(),
                      static_cast<std::uint32_t>(change.bytes.size()));
        if (!ranges.empty() && ranges.back().Last + 1 == change.entry)
            ranges.back().Last = change.entry;
        else
            ranges.push_back({change.entry, change.entry});
    }
    std::string error;
    std::uint64_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tlk::JournalWriter writer;
        if (!Begin(state, writer)) return;
        state.ResumeTiming();
        if (!writer.Changed(table, ranges, false, "Replace All", &error) || !writer.Sync(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        size = std::filesystem::file_size(writer.Path());
        writer.Discard();
        state.ResumeTiming();
    }
    state.counters["entries_changed_pct"] = 100.0 * result.changes.size() / stats.entries;
    state.counters["journal_MB"] = size / 1e6;
}

// 10,000 edits of single entries replayed onto the loaded table.
void BM_Replay10000Steps(benchmark::State &state) {
    std::string journal;
    {
        TTLK table;
        if (!Load(state, table)) return;
        tlk::JournalWriter writer;
        std::string error;
        tlk::JournalBase base;
        if (!tlk::JournalBase::OfFile(tablePath, "windows-1252", &base, &error) ||
            !writer.Begin(folder + "/recovery", base, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (std::uint32_t k = 0; k < 10000; ++k) {
            const std::uint32_t index = (k * 7919u) % table.LoadedCount();
            const std::string text = "step " + std::to_string(k);
            table.SetText(index, text.c_str());
            const std::vector<TLKRange> range{{index, index}};
            if (!writer.Changed(table, range, false, "Edit entry", &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        writer.Close();
        journal = writer.Path();
    }
    tlk::JournalReader reader;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TTLK>();
        if (!Load(state, *table)) return;
        state.ResumeTiming();
        if (!reader.Open(journal, &error) || !reader.Replay(*table, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(journal);
}

BENCHMARK(BM_AppendOneEntry)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AppendReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Replay10000Steps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    folder = benchdata::MakeScratchFolder("tlk_journal_bench");
    if (folder.empty()) return 1;
    tablePath = folder + "/table.tlk";
    std::printf(
        "targets: one step <= 1 ms plus its bytes; Replace All <= 200 ms; "
        "10,000 steps replayed <= 1000 ms\n");
    return benchdata::RunOnGeneratedTable("tlk_journal_bench", folder, tablePath, entries, &stats);
}
