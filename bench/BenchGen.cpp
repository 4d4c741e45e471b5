// tlk_benchgen PATH [ENTRIES]: writes the benchmark table to PATH, for measuring
// other tools on the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchData.h"

// Exits with 2 for a wrong number of arguments, 1 when the table cannot be written and 0
// otherwise.
int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tlk_benchgen PATH [ENTRIES]\n");
        return 2;
    }
    std::uint32_t entries = benchdata::DefaultEntries;
    if (argc == 3) entries = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    benchdata::TableStats stats;
    std::string error;
    if (!benchdata::WriteTable(argv[1], entries, benchdata::DefaultSeed, &stats, &error)) {
        std::fprintf(stderr, "tlk_benchgen: %s\n", error.c_str());
        return 1;
    }
    // The absent word is printed so that a search without a hit can be measured in another tool on
    // this table, with the same word.
    std::printf("%s: %u entries, %llu bytes, %llu bytes of text; absent word: %s\n", argv[1],
                stats.entries, static_cast<unsigned long long>(stats.fileBytes),
                static_cast<unsigned long long>(stats.textBytes), benchdata::MissingWord);
    return 0;
}
