// Find, Replace All and the live filter on a large generated table, with the figures
// they are held to: a regular expression that finds nothing within 2x the plain search
// that finds nothing, Replace All of a word in about a tenth of the entries within 1 s,
// and each keystroke of the filter within 100 ms.
//
//   tlk_search_bench [--entries=N] [benchmark flags]
//
// The table is written once per run to a fresh folder under $TMPDIR (or /tmp) and
// removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "platform/CodePage.h"
#include "tlk/EntryFilter.h"
#include "tlk/TTLK.h"
#include "tlk/TableSearch.h"

namespace {

std::string tablePath;
benchdata::TableStats stats;

// Loaded once: every benchmark here only reads the table.
TTLK *Table(benchmark::State &state) {
    static std::unique_ptr<TTLK> table;
    if (!table) {
        table = std::make_unique<TTLK>(tablePath.c_str());
        try {
            table->LoadData();
        } catch (GlobalExceptions::Exception *e) {
            state.SkipWithError(e->GetErrorText());
            delete e;
            table.reset();
        }
    }
    return table.get();
}

// A regular expression with alternatives and an optional tail, so that it is matched
// as one and not handed to a literal scan; like the plain word, it occurs nowhere.
const char *const MissingRegex = "light(house|ship)s?";

void FindNoHit(benchmark::State &state, const char *pattern, bool regex) {
    TTLK *table = Table(state);
    if (table == nullptr) return;
    tlk::MatchOptions options;
    options.regex = regex;
    const tlk::TextMatcher matcher(pattern, options, platform::CodePage::Active());
    for (auto _ : state) {
        if (tlk::FindFrom(*table, matcher, tlk::Field::Text, 0, 0)) {
            state.SkipWithError("the missing word was found");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stats.textBytes));
}

void BM_FindNoHitPlain(benchmark::State &state) {
    FindNoHit(state, benchdata::MissingWord, false);
}
void BM_FindNoHitRegex(benchmark::State &state) {
    FindNoHit(state, MissingRegex, true);
}

// A name of the generated texts, found in about 9.4% of the entries.
void ReplaceAllWord(benchmark::State &state, bool regex) {
    TTLK *table = Table(state);
    if (table == nullptr) return;
    tlk::MatchOptions options;
    options.wholeWords = true;
    options.regex = regex;
    const tlk::TextMatcher matcher("Vardelm", options, platform::CodePage::Active());
    std::size_t changed = 0;
    for (auto _ : state) {
        const tlk::ReplaceAllResult result =
            tlk::ReplaceAll(*table, matcher, tlk::Field::Text, "Valdermark");
        changed = result.changes.size();
        benchmark::DoNotOptimize(result.replacements);
    }
    state.counters["entries_changed_pct"] = 100.0 * changed / stats.entries;
}

void BM_ReplaceAllPlain(benchmark::State &state) {
    ReplaceAllWord(state, false);
}
void BM_ReplaceAllRegex(benchmark::State &state) {
    ReplaceAllWord(state, true);
}

// Typing "drag" into the filter box, case ignored: each keystroke filters the whole
// table again; the argument is the number of characters typed.
void Filter(benchmark::State &state, const char *word, bool regex) {
    TTLK *table = Table(state);
    if (table == nullptr) return;
    tlk::FilterOptions options;
    options.regex = regex;
    const std::string typed(word, static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint32_t> shown;
    for (auto _ : state) {
        // Building the filter is part of the keystroke.
        const tlk::EntryFilter filter(typed, options, platform::CodePage::Active());
        shown.clear();
        filter.Scan(*table, 0, table->LoadedCount(), nullptr, &shown);
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["entries_shown"] = static_cast<double>(shown.size());
}

void BM_FilterTyping(benchmark::State &state) {
    Filter(state, "drag", false);
}
// Characters that no text holds in that order: every byte is looked at.
void BM_FilterTypingNoHit(benchmark::State &state) {
    Filter(state, "zqxj", false);
}
void BM_FilterTypingRegex(benchmark::State &state) {
    Filter(state, "drag", true);
}

// The same typing when each keystroke rescans only what the one before let through, as
// a filter that narrows the previous one may; the first keystroke scans everything.
void BM_FilterTypingNarrowed(benchmark::State &state) {
    TTLK *table = Table(state);
    if (table == nullptr) return;
    const auto typed = static_cast<std::size_t>(state.range(0));
    const platform::CodePage &page = platform::CodePage::Active();
    const tlk::EntryFilter before(std::string("drag", typed - 1), {}, page);
    std::vector<std::uint32_t> previous, shown;
    before.Scan(*table, 0, table->LoadedCount(), nullptr, &previous);
    for (auto _ : state) {
        const tlk::EntryFilter filter(std::string("drag", typed), {}, page);
        shown.clear();
        if (filter.Narrows(before))
            filter.Scan(*table, previous, nullptr, &shown);
        else
            filter.Scan(*table, 0, table->LoadedCount(), nullptr, &shown);
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["entries_shown"] = static_cast<double>(shown.size());
}

BENCHMARK(BM_FindNoHitPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindNoHitRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAllPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAllRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTyping)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTypingNoHit)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTypingRegex)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTypingNarrowed)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the figures against their targets, after the usual table ----------------------

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            // Every repetition when they are reported, else the medians alone.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const double ms =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            (aggregate ? medians_ : samples_)[name].push_back(ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (median of the runs; %u entries, %.1f MB of text)\n", stats.entries,
                    stats.textBytes / 1e6);
        double plain, regex;
        if (Median("BM_FindNoHitPlain", &plain) && Median("BM_FindNoHitRegex", &regex))
            std::printf(
                "  find, no hit, regular expression / plain: %.1f ms / %.1f ms = %.2fx "
                "(target <= 2)\n",
                regex, plain, regex / plain);
        for (const char *name : {"BM_ReplaceAllPlain", "BM_ReplaceAllRegex"})
            if (Median(name, &plain))
                std::printf("  %s: %.1f ms (target <= 1000)\n", name + 3, plain);
        for (const char *name : {"BM_FilterTyping", "BM_FilterTypingNoHit", "BM_FilterTypingRegex",
                                 "BM_FilterTypingNarrowed"}) {
            double slowest = 0, t;
            for (int typed = 1; typed <= 4; ++typed)
                if (Median(std::string(name) + "/" + std::to_string(typed), &t))
                    slowest = std::max(slowest, t);
            if (slowest > 0)
                std::printf("  %s, slowest keystroke of 1..4 characters: %.1f ms (target <= 100)\n",
                            name + 3, slowest);
        }
    }

private:
    using Samples = std::map<std::string, std::vector<double>>;

    bool Median(const std::string &name, double *value) const {
        auto it = samples_.find(name);
        if (it == samples_.end() || it->second.empty()) it = medians_.find(name);
        if (it == medians_.end() || it->second.empty()) return false;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        *value = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        return true;
    }

    Samples samples_;  // milliseconds per iteration of every repetition
    Samples medians_;
};

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::string dir = benchdata::MakeScratchFolder("tlk_search_bench");
    if (dir.empty()) return 1;
    tablePath = dir + "/table.tlk";
    std::string error;
    std::fprintf(stderr, "writing %u entries to %s\n", entries, tablePath.c_str());
    if (!benchdata::WriteTable(tablePath, entries, benchdata::DefaultSeed, &stats, &error)) {
        std::fprintf(stderr, "tlk_search_bench: %s\n", error.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }

    SummaryReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                     : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
