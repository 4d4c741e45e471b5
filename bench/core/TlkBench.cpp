// Speed and memory of the talk table on a large generated table, each figure next
// to the plain system operation it should be compared with.
//
//   tlk_bench [--entries=N] [--keep] [benchmark flags]
//
// --entries=N: table size (default 1,000,000); --keep: leave the table file behind.
// The table is written once per run to a fresh folder under $TMPDIR (or /tmp) and
// removed at the end unless --keep is given.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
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
#include "compare/TableDiff.h"
#include "tlk/TTLK.h"

namespace {

// The paths and sizes of this run. Benchmark functions receive only their State, so they find the
// files here; main fills everything in before the first one runs.
struct Files {
    std::string dir;
    std::string table;    // the generated table
    std::string saved;    // SaveTable's target
    std::string written;  // the plain write's target
    std::string changed;  // the table with some entries changed, for diff
    benchdata::TableStats stats;
};
Files files;

// ---- system figures -------------------------------------------------------------

std::uint64_t ReadStatusKb(const char *field) {
    // The lines have the form "VmRSS:   1234 kB". The result is 0 when the file cannot be opened
    // or has no such field.
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    std::uint64_t kb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // The colon right behind the name rules out a longer field name that merely begins with
        // the same letters.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            // strtoull skips the blanks before the number and stops at the unit.
            kb = std::strtoull(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

std::uint64_t ResidentBytes() {
    // The kernel's kB are units of 1024 bytes.
    return ReadStatusKb("VmRSS") * 1024;
}
std::uint64_t PeakResidentBytes() {
    return ReadStatusKb("VmHWM") * 1024;
}

// Lets VmHWM start again from the current resident size.
void ResetPeakResident() {
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    // Without the reset the old peak stays, and a load then shows only what it adds above that.
    if (f == nullptr) return;
    std::fputs("5", f);
    std::fclose(f);
}

// Bytes the program has allocated and not yet freed, as glibc counts them. Where mallinfo2 is not
// available the result is 0, and the heap counters then read 0 as well.
std::uint64_t HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so both are
    // needed to see a big buffer.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

void TrimHeap() {
#if defined(__GLIBC__)
    // Hands free heap pages back to the system. Otherwise a load could reuse pages that are
    // already resident, and its resident growth would look too small.
    malloc_trim(0);
#endif
}

// Returns null once the failure has been recorded in state; the calling benchmark then only has to
// return.
std::unique_ptr<TTLK> LoadTable(benchmark::State &state) {
    auto table = std::make_unique<TTLK>(files.table.c_str());
    try {
        table->LoadData();
    } catch (GlobalExceptions::Exception *e) {
        state.SkipWithError(e->GetErrorText());
        // The exception is thrown as a pointer, so whoever catches it frees it, after its text has
        // been used.
        delete e;
        return nullptr;
    }
    return table;
}

// The whole file in one buffer, read with plain reads.
bool ReadWholeFile(const std::string &path, char *buffer, std::uint64_t size) {
    // The buffer must have room for size bytes. False when the file cannot be opened or ends
    // before that many have been read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint64_t done = 0;
    while (done < size) {
        // One read may deliver less than was asked for, so each continues where the last one
        // stopped.
        const ssize_t got = ::read(fd, buffer + done, size - done);
        // 0 is the end of the file and a negative value an error; both leave done short of size.
        if (got <= 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return done == size;
}

// ---- memory --------------------------------------------------------------------

void BM_LoadMemory(benchmark::State &state) {
    // The counters are assigned and not summed, so they describe a single load; the benchmark is
    // registered with one iteration to match.
    for (auto _ : state) {
        TrimHeap();
        const std::uint64_t heapBefore = HeapInUse();
        const std::uint64_t rssBefore = ResidentBytes();
        // The peak is reset after the heap has been trimmed and before it is read, so that
        // peakBefore starts from the present size and not from the peak reached while the tables
        // were generated.
        ResetPeakResident();
        const std::uint64_t peakBefore = PeakResidentBytes();
        auto table = LoadTable(state);
        if (!table) return;
        const double heapAdded = static_cast<double>(HeapInUse() - heapBefore);
        const double rssAdded = static_cast<double>(ResidentBytes() - rssBefore);
        const double peakAdded = static_cast<double>(PeakResidentBytes() - peakBefore);
        const double file = static_cast<double>(files.stats.fileBytes);
        state.counters["file_MB"] = file / 1e6;
        state.counters["heap_added_MB"] = heapAdded / 1e6;
        state.counters["rss_added_MB"] = rssAdded / 1e6;
        state.counters["peak_rss_added_MB"] = peakAdded / 1e6;
        // The shares of the file size are what the summary prints: 30 MB added for a 100 MB file
        // gives 0.3.
        state.counters["heap_per_file"] = heapAdded / file;
        state.counters["rss_per_file"] = rssAdded / file;
        state.counters["peak_rss_per_file"] = peakAdded / file;
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

// ---- load ----------------------------------------------------------------------

void BM_Load(benchmark::State &state) {
    for (auto _ : state) {
        auto table = LoadTable(state);
        if (!table) return;
        // Uses the result, so that the compiler cannot drop the work as unneeded.
        benchmark::DoNotOptimize(table->GetCount());
        // Freeing the table is left out of the time, as it is in BM_PlainRead, so that the ratio
        // of the two compares loading alone.
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.stats.fileBytes));
}

// The baseline for BM_Load: the same file read into memory with nothing interpreted.
void BM_PlainRead(benchmark::State &state) {
    const std::uint64_t size = files.stats.fileBytes;
    for (auto _ : state) {
        // A new buffer for each iteration, so that the cost of obtaining memory is part of the
        // baseline as well.
        char *buffer = static_cast<char *>(std::malloc(size));
        if (buffer == nullptr || !ReadWholeFile(files.table, buffer, size)) {
            // Also reached when malloc has failed; freeing a null pointer does nothing.
            std::free(buffer);
            state.SkipWithError("cannot read the table file");
            return;
        }
        benchmark::DoNotOptimize(buffer[size - 1]);
        state.PauseTiming();
        std::free(buffer);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// ---- save ----------------------------------------------------------------------

// Saves after one edited text, as after the entry editor's Ok (the layout is
// recomputed). Over an existing file (the usual Save), or to a name with no file yet,
// which leaves out the cost of releasing the replaced file, as the plain baseline does.
void SaveAfterChange(benchmark::State &state, bool replacing) {
    // Loaded once, outside the timed loop. The edits of earlier iterations therefore stay in the
    // table.
    auto table = LoadTable(state);
    if (!table) return;
    const std::uint32_t count = table->GetCount();
    std::uint32_t turn = 0;
    for (auto _ : state) {
        if (!replacing) {
            // Removing the file of the previous iteration is not timed, and the save then finds no
            // file under that name.
            state.PauseTiming();
            ::unlink(files.saved.c_str());
            state.ResumeTiming();
        }
        try {
            // Steps of 7919 scatter the edits over the table. With 1,000,000 entries the first
            // turns change entries 0, 7919 and 15838, and turn 127 wraps round to 5713.
            const std::uint32_t index = (turn * 7919u) % count;
            // The two texts differ in length, 8 and 14 bytes, so an entry that is edited again
            // with the other one changes its size.
            table->SetText(index, turn % 2 ? "Changed." : "Changed again!");
            ++turn;
            table->SaveTable(files.saved.c_str());
        } catch (GlobalExceptions::Exception *e) {
            state.SkipWithError(e->GetErrorText());
            delete e;
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.stats.fileBytes));
}

void BM_SaveAfterChange(benchmark::State &state) {
    SaveAfterChange(state, true);
}
void BM_SaveNewFile(benchmark::State &state) {
    SaveAfterChange(state, false);
}

// The baseline for both save benchmarks: as many bytes as the generated table has, written to a
// new file and synced. The data is read in before the loop, so reading is not part of the time.
void BM_PlainWriteFsync(benchmark::State &state) {
    const std::uint64_t size = files.stats.fileBytes;
    std::vector<char> data(size);
    if (!ReadWholeFile(files.table, data.data(), size)) {
        state.SkipWithError("cannot read the table file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(files.written.c_str());
        state.ResumeTiming();
        const int fd =
            ::open(files.written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        std::uint64_t done = 0;
        while (ok && done < size) {
            // write may accept only part of the data, so the loop goes on from done; 0 or a
            // negative result counts as failure.
            const ssize_t put = ::write(fd, data.data() + done, size - done);
            if (put <= 0)
                ok = false;
            else
                done += static_cast<std::uint64_t>(put);
        }
        // Without fsync the time would cover little more than copying into the system's cache.
        if (ok && ::fsync(fd) != 0) ok = false;
        // The descriptor is closed after a failed write as well, and a failing close makes the run
        // fail.
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) {
            state.SkipWithError("cannot write the plain file");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// ---- search --------------------------------------------------------------------

void SearchNoHit(benchmark::State &state, std::uint8_t flags) {
    // The time covers full scans only: the table is loaded beforehand, and the word looked for is
    // in none of the texts.
    auto table = LoadTable(state);
    if (!table) return;
    for (auto _ : state) {
        const std::uint32_t found = table->FindText(benchdata::MissingWord, flags);
        // A hit would end the scan early and make the speed look too high, so it is reported as an
        // error.
        if (found != NotFound) {
            state.SkipWithError("the missing word was found");
            return;
        }
    }
    // Counts the bytes of the texts and not of the file, since the texts are what is searched.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.stats.textBytes));
    state.counters["text_MB"] = static_cast<double>(files.stats.textBytes) / 1e6;
}

void BM_FindNoHitNoCase(benchmark::State &state) {
    SearchNoHit(state, 0);
}
void BM_FindNoHitCase(benchmark::State &state) {
    SearchNoHit(state, FindCaseSensitive);
}

// ---- entry changes, each on a freshly loaded table -------------------------------

// Times change(table) alone, each run on a table loaded afresh, readied by
// prepare(table) and freed untimed.
template <typename Prepare, typename Change>
void ChangeFreshTable(benchmark::State &state, Prepare prepare, Change change) {
    for (auto _ : state) {
        // The clock stands still for loading and preparing, runs for change alone, and stops again
        // while the table is freed. It is started once more at the end because the library expects
        // it running when an iteration ends.
        state.PauseTiming();
        auto table = LoadTable(state);
        if (!table) return;
        try {
            prepare(*table);
            state.ResumeTiming();
            change(*table);
            state.PauseTiming();
        } catch (GlobalExceptions::Exception *e) {
            // Covers exceptions from prepare as well as from change.
            state.SkipWithError(e->GetErrorText());
            delete e;
            return;
        }
        table.reset();
        state.ResumeTiming();
    }
}

template <typename Change>
void ChangeFreshTable(benchmark::State &state, Change change) {
    // For changes that need no preparation.
    ChangeFreshTable(
        state, [](TTLK &) {}, change);
}

void BM_Append256(benchmark::State &state) {
    // The 256th append outgrows the 255 spare slots: one reallocation.
    ChangeFreshTable(state, [](TTLK &table) {
        for (int i = 0; i < 256; ++i)
            table.AddEntry("A new line of dialogue for the tavern keeper.", "npc_new", 7, i);
    });
}

void BM_DeleteFrontRange(benchmark::State &state) {
    // The argument is a number of rows and DeleteEntry takes an inclusive last index: 1 deletes
    // row 0, and 1000 deletes rows 0 to 999.
    const auto last = static_cast<std::uint32_t>(state.range(0) - 1);
    ChangeFreshTable(state, [last](TTLK &table) { table.DeleteEntry(0, last); });
}

// 1,000 single rows spread evenly over the table.
std::vector<TLKRange> SeparateRows() {
    // Each row lies in the middle of its stretch. With 1,000,000 entries the step is 1000 and the
    // rows are 500, 1500 and so on up to 999500. Below 1,000 entries the step is 0 and the list
    // stays empty.
    const std::uint32_t step = files.stats.entries / 1000;
    std::vector<TLKRange> rows;
    for (std::uint32_t i = 0; i < 1000 && step > 0; ++i)
        rows.push_back({i * step + step / 2, i * step + step / 2});
    return rows;
}

void BM_DeleteSeparateRows(benchmark::State &state) {
    // Built once outside the timing; the lambda only refers to it.
    const std::vector<TLKRange> rows = SeparateRows();
    ChangeFreshTable(state, [&rows](TTLK &table) { table.DeleteEntries(rows); });
}

// The same rows deleted one at a time from the last, as before the one-pass delete.
void BM_DeleteSeparateRowsOneByOne(benchmark::State &state) {
    const std::vector<TLKRange> rows = SeparateRows();
    ChangeFreshTable(state, [&rows](TTLK &table) {
        // Going backwards keeps the remaining indexes valid. Were row 500 deleted first, the entry
        // at 1500 would already have moved to 1499.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) table.DeleteEntry(r->First, r->Last);
    });
}

// A tenth of the table for undo: every 10th row, or one block of as many rows in the middle.
std::vector<TLKRange> UndoRows(bool spread) {
    // With 1,000,000 entries n is 100,000: the block covers rows 400,000 to 499,999, and the
    // spread rows are 5, 15, 25 and so on up to 999,995. Both shapes hold the same number of rows,
    // so their times can be compared.
    const std::uint32_t n = files.stats.entries / 10;
    if (!spread) return {{n * 4, n * 5 - 1}};
    std::vector<TLKRange> rows;
    for (std::uint32_t i = 0; i < n; ++i) rows.push_back({i * 10 + 5, i * 10 + 5});
    return rows;
}

void BM_TakeEntries(benchmark::State &state, bool spread) {
    const std::vector<TLKRange> rows = UndoRows(spread);
    // Lives outside the iterations, so that releasing the taken entries does not fall into the
    // timed part. The prepare step empties it, or the timed assignment would have to free the
    // previous iteration's entries.
    TLKSavedEntries saved;
    ChangeFreshTable(
        state, [&saved](TTLK &) { saved = {}; },
        [&](TTLK &table) { saved = table.TakeEntries(rows); });
}

void BM_PutBackEntries(benchmark::State &state, bool spread) {
    // Taking the rows out is the untimed preparation here. The entries put back come from the same
    // freshly loaded table, at the positions they were taken from.
    const std::vector<TLKRange> rows = UndoRows(spread);
    TLKSavedEntries saved;
    ChangeFreshTable(
        state, [&](TTLK &table) { saved = table.TakeEntries(rows); },
        [&saved](TTLK &table) { table.PutBackEntries(saved); });
}

// ---- diff ----------------------------------------------------------------------

// Entries changed in the second table of the diff, spread over the whole table.
constexpr std::uint32_t DiffChanges = 1000;

// The second table: the generated one with DiffChanges texts replaced.
bool WriteChangedTable(std::string *error) {
    try {
        TTLK table(files.table.c_str());
        const std::uint32_t count = table.GetCount();
        // Spreads the changes evenly: with 1,000,000 entries they fall on 7, 1007, 2007 and so on
        // up to 999,007. The product is formed in 64 bits because k * count can exceed 32 bits in
        // a larger table. The new text contains words that the generator does not have, so it
        // differs from whatever it replaces.
        for (std::uint32_t k = 0; k < DiffChanges && k < count; ++k)
            table.SetText(
                static_cast<std::uint32_t>(std::uint64_t{k} * count / DiffChanges + 7) % count,
                "A line the patch rewrote.");
        table.SaveTable(files.changed.c_str());
    } catch (GlobalExceptions::Exception *e) {
        *error = e->GetErrorText();
        // Freed only after its text has been copied to *error.
        delete e;
        return false;
    }
    return true;
}

// What tlktool diff does before it prints: load both tables, line them up, and tell the
// fields of each changed entry.
void BM_Diff(benchmark::State &state) {
    // Both tables are opened anew in each iteration, so loading them is part of the time;
    // BM_LoadBoth measures that share alone.
    for (auto _ : state) {
        TTLK a(files.table.c_str());
        TTLK b(files.changed.c_str());
        try {
            const tlk::TableView x(a);
            const tlk::TableView y(b);
            std::uint32_t changed = 0;
            // Within a hunk the entries are paired by position, up to the shorter side. A pair
            // counts once however many of its fields differ.
            for (const tlk::Hunk &h : tlk::AlignTables(x, y))
                for (std::uint32_t k = 0; k < h.oldCount && k < h.newCount; ++k)
                    changed += tlk::DifferentFields(x, h.oldFirst + k, y, h.newFirst + k) != 0;
            // WriteChangedTable replaced exactly this many texts, so any other number means the
            // measured work was not the intended diff.
            if (changed != DiffChanges) {
                state.SkipWithError("the diff did not find the changed entries");
                return;
            }
        } catch (GlobalExceptions::Exception *e) {
            state.SkipWithError(e->GetErrorText());
            delete e;
            return;
        }
        state.PauseTiming();
        // Closed by hand while the clock stands still; left to the destructors, the release would
        // happen after timing has resumed. The views are gone by then, as they live inside the try
        // block.
        a.CloseTable();
        b.CloseTable();
        state.ResumeTiming();
    }
}

// The baseline for BM_Diff: the same two files loaded, with no comparison.
void BM_LoadBoth(benchmark::State &state) {
    for (auto _ : state) {
        TTLK a(files.table.c_str());
        TTLK b(files.changed.c_str());
        try {
            a.LoadData();
            b.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            state.SkipWithError(e->GetErrorText());
            delete e;
            return;
        }
        benchmark::DoNotOptimize(a.GetCount() + b.GetCount());
        state.PauseTiming();
        a.CloseTable();
        b.CloseTable();
        state.ResumeTiming();
    }
}

// Memory first, while the process has allocated nothing else.
BENCHMARK(BM_LoadMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used throughout because waiting for the disk does not show up in processor time.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindNoHitNoCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindNoHitCase)->Unit(benchmark::kMillisecond)->UseRealTime();
// The iteration count is fixed. Left to itself, the library would repeat such a short change until
// enough timed work had added up, with an untimed load of the whole table before each one.
BENCHMARK(BM_Append256)->Iterations(10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DeleteFrontRange)
    ->Arg(1)
    ->Arg(1000)
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_DeleteSeparateRows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteSeparateRowsOneByOne)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The captured name becomes part of the benchmark's name, "BM_TakeEntries/every_10th", and
// Finalize looks the results up under exactly that name.
BENCHMARK_CAPTURE(BM_TakeEntries, every_10th, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TakeEntries, one_block, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PutBackEntries, every_10th, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PutBackEntries, one_block, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBoth)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the ratios, printed after the usual table ------------------------------------

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // Keeps the figures for the summary and then passes the runs on, so the usual console table
    // still appears.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // A failed run has no usable time and must not enter a median.
            if (run.error_occurred) continue;
            // Every repetition when they are reported, else the medians alone.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            // The other aggregates, such as mean and standard deviation, would distort the
            // samples.
            if (aggregate && run.aggregate_name != "median") continue;
            Samples &seconds = aggregate ? medianSeconds_ : seconds_;
            Samples &counters = aggregate ? medianCounters_ : counters_;
            // The bare function name, without arguments or suffixes such as the iteration count.
            // Runs that differ only in their argument, as those of BM_DeleteFrontRange do, share
            // one key; the summary does not print that one.
            const std::string &name = run.run_name.function_name;
            // The adjusted time is per iteration and in the run's own unit; dividing by the
            // multiplier gives seconds, so 250 ms becomes 250 / 1000 = 0.25.
            seconds[name].push_back(run.GetAdjustedRealTime() /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit));
            for (const auto &[counter, value] : run.counters)
                counters[name + "." + counter].push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Called after the last run, when all samples are in. Lines whose benchmarks did not run, for
    // instance because of a filter flag, are left out.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE *out = stdout;
        std::fprintf(out,
                     "\nSummary (median of the runs of each benchmark; table %.1f MB, "
                     "%u entries, %.1f MB of text)\n",
                     files.stats.fileBytes / 1e6, files.stats.entries, files.stats.textBytes / 1e6);
        Ratio(out, "load / plain read", "BM_Load", "BM_PlainRead", "target <= 1.5");
        Ratio(out, "save over the file / plain write + fsync", "BM_SaveAfterChange",
              "BM_PlainWriteFsync", "target <= 2");
        Ratio(out, "save to a new name / plain write + fsync", "BM_SaveNewFile",
              "BM_PlainWriteFsync", "target <= 2");
        Ratio(out, "diff of two tables 1,000 entries apart / loading both", "BM_Diff",
              "BM_LoadBoth", "target <= 3");
        Rate(out, "search, no hit, case ignored", "BM_FindNoHitNoCase");
        Rate(out, "search, no hit, case respected", "BM_FindNoHitCase");
        // Set by Median only when it returns true, so they are read only behind both checks.
        double once, oneByOne;
        if (Median("BM_DeleteSeparateRows", &once) &&
            Median("BM_DeleteSeparateRowsOneByOne", &oneByOne))
            std::fprintf(out,
                         "  delete 1,000 separate rows: %.1f ms in one pass (target <= 50 ms), "
                         "%.1f ms one by one\n",
                         once * 1e3, oneByOne * 1e3);
        // These must match the names given to BENCHMARK_CAPTURE above.
        for (const char *shape : {"every_10th", "one_block"}) {
            double take, putBack;
            if (Median(std::string("BM_TakeEntries/") + shape, &take) &&
                Median(std::string("BM_PutBackEntries/") + shape, &putBack))
                std::fprintf(out,
                             "  %u rows, %s: take %.1f ms, put back %.1f ms (target <= 100 ms "
                             "each)\n",
                             files.stats.entries / 10, shape, take * 1e3, putBack * 1e3);
        }
        double heap, rss, peak;
        // Counters are stored as "benchmark.counter"; these are already shares of the file size
        // and need no conversion.
        if (Median(counters_, medianCounters_, "BM_LoadMemory.heap_per_file", &heap) &&
            Median(counters_, medianCounters_, "BM_LoadMemory.rss_per_file", &rss) &&
            Median(counters_, medianCounters_, "BM_LoadMemory.peak_rss_per_file", &peak))
            std::fprintf(out,
                         "  memory added by a loaded table / file size: heap %.3f, resident "
                         "%.3f, peak resident %.3f (target <= 1.3)\n",
                         heap, rss, peak);
    }

private:
    using Samples = std::map<std::string, std::vector<double>>;

    // The median of the repetitions, or the library's own median when only that was reported.
    static bool Median(const Samples &samples, const Samples &medians, const std::string &name,
                       double *value) {
        // The single repetitions come first; the library's medians are the fallback for when it
        // reports aggregates only.
        auto it = samples.find(name);
        if (it == samples.end() || it->second.empty()) it = medians.find(name);
        if (it == medians.end() || it->second.empty()) return false;
        // Sorted as a copy, since the stored samples are const here.
        std::vector<double> v = it->second;
        // An odd number of samples gives the middle one, the third of five; an even number gives
        // the mean of the two in the middle.
        std::sort(v.begin(), v.end());
        *value = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        return true;
    }
    // The same for times, in seconds.
    bool Median(const std::string &name, double *value) const {
        return Median(seconds_, medianSeconds_, name, value);
    }

    void Ratio(std::FILE *out, const char *what, const std::string &a, const std::string &b,
               const char *target) const {
        double ta, tb;
        // Prints nothing unless both benchmarks have a time.
        if (!Median(a, &ta) || !Median(b, &tb)) return;
        // Times are kept in seconds and shown in milliseconds: 0.15 s against 0.1 s prints as
        // 150.0 ms / 100.0 ms = 1.50x.
        std::fprintf(out, "  %s: %.1f ms / %.1f ms = %.2fx (%s)\n", what, ta * 1e3, tb * 1e3,
                     ta / tb, target);
    }

    void Rate(std::FILE *out, const char *what, const std::string &name) const {
        double t;
        if (!Median(name, &t)) return;
        // Decimal units: 80 MB of text in 0.04 s is 2.00 GB/s.
        std::fprintf(out, "  %s: %.1f ms for %.1f MB of text = %.2f GB/s (target >= 1)\n", what,
                     t * 1e3, files.stats.textBytes / 1e6, files.stats.textBytes / t / 1e9);
    }

    Samples seconds_;  // per-iteration seconds of every repetition
    Samples counters_;
    // Filled only from the library's median aggregates.
    Samples medianSeconds_;
    Samples medianCounters_;
};

}  // namespace

// The order matters: the options give the table size, the changed table is made from the generated
// one, and the benchmarks need both files and the sizes in files.stats.
int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    bool keep = false;
    if (!benchdata::InitBenchmarks(argc, argv, &entries, &keep)) return 1;
    const std::string pattern = benchdata::MakeScratchFolder("tlk_bench");
    // MakeScratchFolder has already printed the reason.
    if (pattern.empty()) return 1;
    files.dir = pattern;
    files.table = files.dir + "/table.tlk";
    files.saved = files.dir + "/saved.tlk";
    files.written = files.dir + "/written.bin";
    files.changed = files.dir + "/changed.tlk";

    std::string error;
    std::fprintf(stderr, "writing %u entries to %s\n", entries, files.table.c_str());
    if (!benchdata::WriteTable(files.table, entries, benchdata::DefaultSeed, &files.stats,
                               &error)) {
        std::fprintf(stderr, "tlk_bench: %s\n", error.c_str());
        std::filesystem::remove_all(files.dir);
        return 1;
    }
    if (!WriteChangedTable(&error)) {
        std::fprintf(stderr, "tlk_bench: %s\n", error.c_str());
        // After a failure the folder goes even when --keep was given.
        std::filesystem::remove_all(files.dir);
        return 1;
    }

    // Colour codes are written only to a terminal, so redirected output stays plain text.
    const bool colour = ::isatty(STDOUT_FILENO) != 0;
    SummaryReporter reporter(colour ? benchmark::ConsoleReporter::OO_Color
                                    : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (keep) {
        std::fprintf(stderr, "kept %s\n", files.table.c_str());
        // Only the generated table is kept, together with its folder. A file that no benchmark
        // created is no problem, as remove simply returns false for it.
        std::filesystem::remove(files.saved);
        std::filesystem::remove(files.written);
        std::filesystem::remove(files.changed);
    } else {
        std::filesystem::remove_all(files.dir);
    }
    return 0;
}
