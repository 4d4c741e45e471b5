// Export and import of the large generated table in each text format, side by side
// with loading the table itself, and the memory an import takes.
//
//   tlk_formats_bench [--entries=N] [benchmark flags]
#include <benchmark/benchmark.h>
#include <malloc.h>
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
#include "formats/TextFormats.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace {

using tlk::TextFormat;

// Global because a registered benchmark function receives only its State; main fills it in before
// any benchmark runs.
struct Files {
    std::string dir;
    std::string table;
    // Filled by WriteTable and printed in the summary heading.
    benchdata::TableStats stats;
} files;

// A benchmark's argument is an index into this array and into Names, so both must keep the same
// order. Po comes last so that the memory benchmark can leave it out with the range 0 to 1; the
// ranges and the loops up to 3 depend on the length.
const TextFormat Formats[] = {TextFormat::JsonLines, TextFormat::Csv, TextFormat::Po};
const char *const Names[] = {"jsonl", "csv", "po"};

std::string TextPath(int format) {
    return files.dir + "/table." + Names[format];
}
// Kept apart from the generated table and the exported text, so that saving an import never
// overwrites the input of another run.
std::string ImportedPath(int format) {
    return files.dir + "/imported-" + Names[format] + ".tlk";
}

std::uint64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks; a big table
    // would be undercounted without the second term.
    return info.uordblks + info.hblkhd;
}

// Reads the high-water mark of resident memory, which the kernel gives in kB: a line with 2048 kB
// returns 2097152. The result is 0 if the file can't be opened or has no such line.
std::uint64_t PeakResidentBytes() {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtoull(line + 6, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

// Writing 5 lowers the kernel's high-water mark to the current resident size. If the file can't be
// opened, nothing happens and the mark still covers the whole life of the process.
void ResetPeakResident() {
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Takes ownership of the exception: its text is passed on first, then it is deleted, so the caller
// must not touch it again.
bool Fail(benchmark::State &state, GlobalExceptions::Exception *e) {
    state.SkipWithError(e->GetErrorText());
    delete e;
    return false;
}

void BM_Load(benchmark::State &state) {
    for (auto _ : state) {
        TTLK table(files.table.c_str());
        try {
            table.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            Fail(state, e);
            return;
        }
        // Closing the table is kept out of the measured time, here and in the export and import
        // loops.
        state.PauseTiming();
        table.CloseTable();
        state.ResumeTiming();
    }
}

void BM_Export(benchmark::State &state) {
    const int format = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TTLK table(files.table.c_str());  // loading is part of an export
        std::string error;
        if (!tlk::ExportTable(table, platform::CodePage::Active(), Formats[format], {},
                              TextPath(format), &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        table.CloseTable();
        state.ResumeTiming();
    }
    state.SetLabel(Names[format]);
}

void BM_Import(benchmark::State &state) {
    const int format = static_cast<int>(state.range(0));
    TTLK base(files.table.c_str());  // a PO is read onto the table it came from
    tlk::ImportOptions options;
    if (Formats[format] == TextFormat::Po) {
        // Loaded once, ahead of the loop, so its cost is not counted in the import time. The other
        // formats leave the base unloaded and the options at their defaults.
        base.LoadData();
        options.base = &base;
    }
    for (auto _ : state) {
        TTLK table;
        std::string error;
        if (!tlk::ImportTable(TextPath(format), Formats[format], platform::CodePage::Active(),
                              options, &table, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Only the import is timed; saving the result is not.
        state.PauseTiming();
        table.SaveTable(ImportedPath(format).c_str());
        table.CloseTable();
        state.ResumeTiming();
    }
    state.SetLabel(Names[format]);
}

// The heap an import holds at its peak and at its end, against the heap of the table
// it gives (the same table loaded from a file).
void BM_ImportMemory(benchmark::State &state) {
    const int format = static_cast<int>(state.range(0));
    for (auto _ : state) {
        malloc_trim(0);
        std::uint64_t before = HeapInUse();
        std::uint64_t loaded = 0;
        {
            TTLK table(files.table.c_str());
            table.LoadData();
            // Read while the table is still alive. The enclosing block then destroys it, so it is
            // not part of the baseline for the import.
            loaded = HeapInUse() - before;
        }
        // Hands the freed pages back to the system. If they stayed resident, the import could
        // reuse them without raising the peak, and its figure would come out too low.
        malloc_trim(0);
        before = HeapInUse();
        // The reset must come before peakBefore is read; otherwise the earlier load's peak would
        // be the starting point and could hide that of the import.
        ResetPeakResident();
        const std::uint64_t peakBefore = PeakResidentBytes();
        TTLK table;
        std::string error;
        if (!tlk::ImportTable(TextPath(format), Formats[format], platform::CodePage::Active(), {},
                              &table, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Taken before the imported table goes out of scope, so it counts the finished table and
        // whatever else the import still holds.
        const double held = static_cast<double>(HeapInUse() - before);
        const double peak = static_cast<double>(PeakResidentBytes() - peakBefore);
        state.counters["table_MB"] = loaded / 1e6;
        state.counters["import_heap_MB"] = held / 1e6;
        state.counters["import_peak_rss_MB"] = peak / 1e6;
        state.counters["peak_per_table"] = peak / static_cast<double>(loaded);
    }
    state.SetLabel(Names[format]);
}

// UseRealTime adds "/real_time" to the benchmark's name, and the summary looks its samples up
// under that full name.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// JSON lines and CSV only: a PO import also holds its base table.
BENCHMARK(BM_ImportMemory)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints every export and import as a multiple of the load, from the medians.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // Failed runs have no usable time, and aggregates would mix with the raw repetitions
            // from which the medians are taken.
            if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
            const std::string name = run.run_name.str();
            // The adjusted time is per iteration in the run's own unit; dividing by the unit's
            // multiplier gives seconds, so 250 ms / 1000 is stored as 0.25.
            seconds_[name].push_back(run.GetAdjustedRealTime() /
                                     benchmark::GetTimeUnitMultiplier(run.time_unit));
            for (const auto &[counter, value] : run.counters)
                counters_[name + "." + counter].push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (medians; table %.1f MB, %u entries)\n", files.stats.fileBytes / 1e6,
                    files.stats.entries);
        double load;
        // Every time ratio needs the load as its divisor, so if a filter leaves BM_Load out, the
        // summary ends here, memory lines included.
        if (!Median(seconds_, "BM_Load/real_time", &load)) return;
        for (int f = 0; f < 3; ++f) {
            double t;
            const std::string arg = "/" + std::to_string(f) + "/real_time";
            if (Median(seconds_, "BM_Export" + arg, &t))
                std::printf("  export %-5s / load: %.1f ms / %.1f ms = %.2fx (target <= 3)\n",
                            Names[f], t * 1e3, load * 1e3, t / load);
            if (Median(seconds_, "BM_Import" + arg, &t))
                std::printf("  import %-5s / load: %.1f ms / %.1f ms = %.2fx (target <= 4)\n",
                            Names[f], t * 1e3, load * 1e3, t / load);
        }
        for (int f = 0; f < 2; ++f) {
            double peak, table;
            // Iterations(1) puts "/iterations:1" in the name; there is no "/real_time" because
            // this benchmark doesn't use it. Changing the registration means changing this key.
            const std::string name = "BM_ImportMemory/" + std::to_string(f) + "/iterations:1";
            if (Median(counters_, name + ".import_peak_rss_MB", &peak) &&
                Median(counters_, name + ".table_MB", &table))
                std::printf(
                    "  import %-5s peak memory / table: %.1f MB / %.1f MB = %.2fx "
                    "(target <= 2)\n",
                    Names[f], peak, table, peak / table);
        }
    }

private:
    using Samples = std::map<std::string, std::vector<double>>;
    // Returns false and leaves the value untouched when the name has no samples. An even count
    // averages the middle two: 1, 2, 3, 10 gives 2.5.
    static bool Median(const Samples &samples, const std::string &name, double *value) {
        const auto it = samples.find(name);
        if (it == samples.end() || it->second.empty()) return false;
        // Sorts a copy, so the stored samples keep their order.
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        *value = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        return true;
    }
    Samples seconds_, counters_;
};

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::string pattern = benchdata::MakeScratchFolder("tlk_formats_bench");
    if (pattern.empty()) return 1;
    files.dir = pattern;
    files.table = files.dir + "/table.tlk";
    std::string error;
    // The loop below stops at the first failure, so error still holds the message of the step that
    // failed.
    bool ok =
        benchdata::WriteTable(files.table, entries, benchdata::DefaultSeed, &files.stats, &error);
    // Every import reads what the export wrote: write each format once before timing.
    for (int f = 0; ok && f < 3; ++f) {
        TTLK table(files.table.c_str());
        ok = tlk::ExportTable(table, platform::CodePage::Active(), Formats[f], {}, TextPath(f),
                              &error);
    }
    if (!ok) {
        std::fprintf(stderr, "tlk_formats_bench: %s\n", error.c_str());
        std::filesystem::remove_all(files.dir);
        return 1;
    }
    SummaryReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Removed only after the run, since the benchmarks keep reading and writing files in this
    // folder.
    std::filesystem::remove_all(files.dir);
    return 0;
}
