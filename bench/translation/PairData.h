#pragma once
// What the translator's benchmarks share: a seeded random sequence, a "translation" made
// by moving letters along the alphabet, and the generated table loaded twice, as the
// original and as its translation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "errors/GlobalExceptions.h"
#include "tlk/TTLK.h"

namespace benchpair {

// SplitMix64: the same sequence from the same seed on every machine.
inline std::uint64_t Next(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Letters moved along the alphabet, tokens left alone: a "translation" of the same
// length and shape.
inline std::string Shift(const std::string &text, int by) {
    std::string out = text;
    bool inToken = false;
    for (char &c : out) {
        if (c == '<') inToken = true;
        if (c == '>') inToken = false;
        if (inToken) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + by) % 26);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + by) % 26);
    }
    return out;
}

// The table at path loaded whole into both; false (the benchmark skipped with the
// reason) when it cannot be.
inline bool LoadTwice(const std::string &path, TTLK &reference, TTLK &table,
                      benchmark::State &state) {
    try {
        reference.SetFileName(path.c_str());
        reference.LoadData();
        table.SetFileName(path.c_str());
        table.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        state.SkipWithError(e->GetErrorText());
        delete e;
        return false;
    }
    return true;
}

}  // namespace benchpair
