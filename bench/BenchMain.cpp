/*
 * Splits a benchmark program's command line between its own options and Google Benchmark's, and
 * makes its scratch folder. InitBenchmarks has to run before the benchmarks do, since it hands the
 * library its flags.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchData.h"

namespace benchdata {

bool InitBenchmarks(int argc, char **argv, std::uint32_t *entries, bool *keep) {
    *entries = DefaultEntries;
    bool repetitionsGiven = false;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            *entries = static_cast<std::uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
        } else if (keep != nullptr && std::strcmp(argv[i], "--keep") == 0) {
            *keep = true;
        } else {
            // 23 is the length of the flag's name, so any value after it matches too.
            if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
            rest.push_back(argv[i]);
        }
    }
    // Five runs of each, shuffled, so that a slow spell of the machine does not land on
    // one side of a ratio only; the summaries take the medians.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        // Placed right behind the program name, ahead of the user's flags, so that a flag given by
        // the user is parsed later and wins.
        rest.insert(rest.begin() + 1, interleave);
        rest.insert(rest.begin() + 1, repetitions);
    }
    int restCount = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    // Initialize removes the flags it knows and lowers restCount; what remains is reported as
    // unknown.
    benchmark::Initialize(&restCount, rest.data());
    return !benchmark::ReportUnrecognizedArguments(restCount, rest.data());
}

std::string MakeScratchFolder(const char *program) {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + program + "-XXXXXX";
    // mkdtemp replaces the six X in place, so folder then holds the real name.
    if (::mkdtemp(folder.data()) == nullptr) {
        const std::string what = std::string(program) + ": cannot create a temporary folder";
        std::perror(what.c_str());
        return std::string();
    }
    return folder;
}

}  // namespace benchdata
