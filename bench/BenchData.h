#pragma once
// A large, realistic talk table for the benchmarks, generated from a fixed seed so
// that every run measures the same bytes.
#include <cstdint>
#include <string>

#include "platform/CodePage.h"

namespace benchdata {

struct TableStats {
    std::uint32_t entries = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t textBytes = 0;
};

constexpr std::uint32_t DefaultEntries = 1000000;
constexpr std::uint64_t DefaultSeed = 20240611;

// A word that no generated text contains, in any case: the search benchmarks look
// for it and find nothing.
constexpr const char *MissingWord = "lighthouse";

// Writes a table of `entries` entries to path: Windows-1252 texts averaging about 80
// bytes (some empty, some with line breaks, accented letters and quotes), names on
// some entries, the layout fields as the writer computes them. False with a reason
// in *error when the file cannot be written.
bool WriteTable(const std::string &path, std::uint32_t entries, std::uint64_t seed,
                TableStats *stats, std::string *error);

// The page the generated texts are written in (Windows-1252).
const platform::CodePage &TablePage();

// The command line of every benchmark program: --entries=N (default DefaultEntries),
// --keep where keep is given, and the rest for Google Benchmark, which runs five
// shuffled repetitions of each benchmark unless told otherwise. False once an
// unknown argument has been reported.
bool InitBenchmarks(int argc, char **argv, std::uint32_t *entries, bool *keep = nullptr);

// A new folder under $TMPDIR (or /tmp) named after the program; empty once the
// reason it could not be made has been printed.
std::string MakeScratchFolder(const char *program);

// Writes the generated table of `entries` entries to tablePath (in the scratch folder
// `folder`), runs the registered benchmarks on it and removes the folder; the
// program's exit code.
int RunOnGeneratedTable(const char *program, const std::string &folder,
                        const std::string &tablePath, std::uint32_t entries, TableStats *stats);

}  // namespace benchdata
