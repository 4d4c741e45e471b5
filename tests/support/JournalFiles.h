#pragma once
// Journals as the tests take them apart: the header's fields at their places, rewritten
// with a hash that fits (a journal of a process that is gone).
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/TlkBytes.h"

namespace testing_tlk {

// Where the header's fields stand: magic 8, version 4, length 4, flags 4, size 8,
// modified 8, hash 8, then the process id and its start mark.
constexpr std::size_t JournalPidAt = 44;
constexpr std::size_t JournalProcessStartAt = 48;

inline std::size_t JournalHeaderEnd(const std::string &bytes) {
    std::uint32_t length;
    std::memcpy(&length, bytes.data() + 12, 4);
    return 16 + length;
}

// Rewrites a field of the journal's header and its hash.
template <typename T>
void PatchJournalHeader(const std::string &path, std::size_t at, T value) {
    std::string bytes = ReadBytes(path);
    std::memcpy(bytes.data() + at, &value, sizeof value);
    const std::size_t end = JournalHeaderEnd(bytes);
    const std::uint64_t hash = XXH3_64bits(bytes.data(), end - 8);
    std::memcpy(bytes.data() + end - 8, &hash, 8);
    WriteBytes(path, bytes);
}

// The journal as one whose writer is gone: a process id no system hands out.
inline void OrphanJournal(const std::string &path) {
    PatchJournalHeader<std::uint32_t>(path, JournalPidAt, 0x7FFFFFF0u);
}

}  // namespace testing_tlk
