/*
 * Generates the benchmark table from a seeded random stream and runs the registered benchmarks on
 * it. WriteTable fills the entry records and one shared text buffer side by side, then writes
 * header, records and texts in that order. A single generator feeds each choice, so adding,
 * dropping or moving one draw changes the entries that follow it. RunOnGeneratedTable writes the
 * table first, because the benchmarks read it, and removes its folder afterwards.
 */
#include "bench/BenchData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "tlk/TTLK.h"

namespace benchdata {

namespace {

// splitmix64: tiny, and the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // Only this sum is kept between calls; the mixing below works on a copy. The unsigned
        // arithmetic is meant to wrap at 64 bits.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Yields 0 to n - 1; n must not be zero, as it is the divisor.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

private:
    std::uint64_t state_;
};

// The words of the texts, separated by blanks. Windows-1252 bytes in octal escapes:
// accented letters, the euro sign, typographic quotes; also quotes and a backslash.
const char WordList[] =
    "the the the a a and and of to to you you I is in it that for was on are with they be at "
    "one have this from by but not what all were we when your can said there an each which "
    "she do how their if will up about out many then them so some her would make like him "
    "into time has look two more go see no way could people my than first been who its now "
    "long down day did get come made may part sword dragon tavern gold coins quest village "
    "mountain river forest castle guard king queen merchant ale blade shield ancient ruins "
    "north road traveller stranger Vardelm Ostrava Kelmar Brannoch please thank farewell "
    "hurry beware wolves night bridge tower harbour ship caf\351 na\357ve M\374ller \311lodie "
    "se\361or fa\347ade r\364le \374ber d\351j\340 Z\374rich \305sa Bj\366rn cr\350me "
    "\306thel gar\347on \2005 \223Halt!\224 \253wait\273 Stra\337e O'Neill \"Aye\" C:\\saves";

// The terminating zero ends the last word just as a blank ends the others, so the word is stored
// before the loop breaks.
std::vector<std::string> SplitWords() {
    std::vector<std::string> words;
    std::string word;
    for (const char *p = WordList;; ++p) {
        if (*p == ' ' || *p == '\0') {
            words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word.push_back(*p);
        }
    }
    return words;
}

const char *const Names[] = {"npc_guard", "npc_merchant", "npc_innkeeper", "snd_door",
                             "quest_log", "item_desc",    "sys_menu",      "bark_villager"};
constexpr std::uint32_t NameCount = sizeof Names / sizeof Names[0];

const char Endings[] = ".!?.,:";

// Appends to the shared buffer, so lengths are measured from start and not from the beginning of
// out.
void AppendText(Random &rng, const std::vector<std::string> &words, std::string &out) {
    // Lengths from 12 to 156 bytes and a word more: about 87 on average, about 80
    // counting the empty texts.
    const std::size_t target = 12 + rng.Below(145);
    const std::size_t start = out.size();
    bool capital = true;
    while (out.size() - start < target) {
        const std::string &word = words[rng.Below(static_cast<std::uint32_t>(words.size()))];
        const std::size_t at = out.size();
        out += word;
        // Only a to z are raised, by the ASCII distance of 32; a word that begins with an accented
        // byte stays as it is.
        if (capital && out[at] >= 'a' && out[at] <= 'z') out[at] = static_cast<char>(out[at] - 32);
        capital = false;
        const std::uint32_t roll = rng.Below(100);
        if (roll < 8) {
            // The - 1 leaves out the terminating zero. The full stop stands twice in the six
            // endings and so comes up twice as often as each other one.
            out.push_back(Endings[rng.Below(sizeof Endings - 1)]);
            // About a third of the texts get a line break.
            out.push_back(rng.Below(3) == 0 ? '\n' : ' ');
            capital = true;
        } else {
            out.push_back(' ');
        }
    }
    // Each word is followed by a blank or a line break, so this overwrites a separator and no
    // letter. The target is at least 12, so there has been at least one word.
    out.back() = '.';
}

}  // namespace

// error must point to a string; stats may be null and is filled only after the whole file has been
// written.
bool WriteTable(const std::string &path, std::uint32_t entries, std::uint64_t seed,
                TableStats *stats, std::string *error) {
    Random rng(seed);
    const std::vector<std::string> words = SplitWords();
    std::vector<TLKEntry> records(entries);
    std::string texts;
    texts.reserve(std::size_t{entries} * 82);

    for (std::uint32_t i = 0; i < entries; ++i) {
        TLKEntry &entry = records[i];
        // The records go to the file as raw bytes, so the part of Misc behind a short name has to
        // be zero too.
        std::memset(&entry, 0, sizeof entry);
        const std::uint32_t roll = rng.Below(100);
        // One roll settles several traits at once. Rolls 0 to 14 have a name and a text, 50 to 53
        // a name alone, 54 to 57 neither. Roll 52, for example, gives a name, no text, a drawn
        // Unk2 (52 % 4 is 0) and Unk1 = 6.
        if (roll < 15 || (roll >= 50 && roll < 54)) {
            std::snprintf(entry.Misc, sizeof entry.Misc, "%s_%u", Names[rng.Below(NameCount)],
                          rng.Below(10000));
        }
        if (roll % 4 == 0) entry.Unk2 = static_cast<std::int32_t>(rng.Below(100000));
        const bool empty = roll >= 50 && roll < 58;  // 8%, half of them named sounds
        const std::size_t offset = texts.size();
        if (!empty) AppendText(rng, words, texts);
        entry.Size = static_cast<std::uint32_t>(texts.size() - offset);
        // Offsets count from the start of the text data, which is DataOffset in the file; an empty
        // text gets 0 and not the current end.
        entry.Offset = entry.Size != 0 ? static_cast<std::uint32_t>(offset) : 0;
        entry.Unk1 = entry.Size != 0 ? 7 : (entry.Misc[0] != 0 ? 6 : 0);
    }

    TLKHeader header{};
    std::memcpy(header.Signature, "TLK V3.0", sizeof header.Signature);
    header.EntryCount = entries;
    header.DataOffset =
        static_cast<std::uint32_t>(sizeof(TLKHeader) + std::uint64_t{entries} * sizeof(TLKEntry));

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(&header, sizeof header, 1, file) == 1;
    if (ok && entries > 0)
        ok = std::fwrite(records.data(), sizeof(TLKEntry), entries, file) == entries;
    if (ok && !texts.empty()) ok = std::fwrite(texts.data(), 1, texts.size(), file) == texts.size();
    // Closing flushes what is still buffered, so a failure here is a failed write. The file is
    // closed even when an earlier write failed.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (stats != nullptr) {
        stats->entries = entries;
        stats->textBytes = texts.size();
        stats->fileBytes = header.DataOffset + texts.size();
    }
    return true;
}

const platform::CodePage &TablePage() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const platform::CodePage page = [] {
        platform::CodePage p;
        platform::CodePage::Load("windows-1252", &p);
        return p;
    }();
    return page;
}

int RunOnGeneratedTable(const char *program, const std::string &folder,
                        const std::string &tablePath, std::uint32_t entries, TableStats *stats) {
    std::string error;
    // Progress goes to stderr, which keeps stdout for the benchmark report.
    std::fprintf(stderr, "writing %u entries to %s\n", entries, tablePath.c_str());
    if (!WriteTable(tablePath, entries, DefaultSeed, stats, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace benchdata
