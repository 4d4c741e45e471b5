// Spell-checking on the large generated table with Debian's English dictionary, with
// the figures it is held to: the whole table within 30 s (each distinct word looked up
// once), one 2,000-character entry within 16 ms (underlining as the user types), and
// loading the dictionary (off the window's thread) within 0.5 s.
//
//   tlk_spell_bench [--entries=N] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchData.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/Spelling.h"

namespace {

std::string tablePath;
tlk::DictionaryFile english;

std::shared_ptr<const tlk::Dictionary> Dictionary(benchmark::State &state) {
    static std::shared_ptr<const tlk::Dictionary> d;
    if (d) return d;
    std::string error;
    d = tlk::Dictionary::Load(english, "", &error);
    if (!d) state.SkipWithError(error.c_str());
    return d;
}

void BM_LoadDictionary(benchmark::State &state) {
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<tlk::Dictionary> d = tlk::Dictionary::Load(english, "", &error);
        if (!d) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(d.get());
    }
}

const TTLK *Table(benchmark::State &state) {
    static std::unique_ptr<TTLK> table;
    if (!table) {
        auto loaded = std::make_unique<TTLK>();
        try {
            loaded->SetFileName(tablePath.c_str());
            loaded->LoadData();
        } catch (GlobalExceptions::Exception *e) {
            state.SkipWithError(e->GetErrorText());
            delete e;
            return nullptr;
        }
        table = std::move(loaded);
    }
    return table.get();
}

void BM_CheckTable(benchmark::State &state) {
    const TTLK *table = Table(state);
    const std::shared_ptr<const tlk::Dictionary> d = Dictionary(state);
    if (!table || !d) return;
    const tlk::SpellChecker checker(d);
    std::size_t unknown = 0;
    std::uint64_t occurrences = 0;
    for (auto _ : state) {
        const std::vector<tlk::UnknownWord> words =
            checker.CheckTable(*table, benchdata::TablePage(), nullptr, benchdata::TablePage());
        unknown = words.size();
        occurrences = 0;
        for (const tlk::UnknownWord &w : words) occurrences += w.occurrences;
    }
    state.counters["unknown_words"] = static_cast<double>(unknown);
    state.counters["occurrences"] = static_cast<double>(occurrences);
}

// The editor's spelling: every entry spelled on its own and counted into the tally of
// unknown words that the findings pane shows; the dictionary's remembered answers stand
// in for the table-wide check's once-per-word lookups.
void BM_SpellingTally(benchmark::State &state) {
    const TTLK *table = Table(state);
    const std::shared_ptr<const tlk::Dictionary> d = Dictionary(state);
    if (!table || !d) return;
    const tlk::SpellChecker checker(d);
    std::size_t words = 0;
    for (auto _ : state) {
        tlk::SpellingTally tally;
        for (std::uint32_t i = 0; i < table->LoadedCount(); ++i)
            tally.Append(checker.CheckText(table->TextView(i), benchdata::TablePage()));
        words = tally.Words().size();
    }
    state.counters["unknown_words"] = static_cast<double>(words);
}

// Which installed dictionary knows the table's words, with none at hand: a sample of
// 2,000 texts split into words, and every dictionary whose letters fit loaded and tried
// (what the editor does in the background for a table without a dictionary).
void BM_GuessLanguage(benchmark::State &state) {
    const TTLK *table = Table(state);
    if (!table) return;
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    std::string best;
    std::size_t tried = 0;
    for (auto _ : state) {
        const tlk::LanguageGuess guess = tlk::GuessLanguage(
            tlk::SampleTexts(*table, benchdata::TablePage()), installed, nullptr);
        best = guess.Best();
        tried = guess.fits.size();
    }
    state.SetLabel(best.empty() ? "none fits" : best + " fits");
    state.counters["dictionaries_tried"] = static_cast<double>(tried);
}

// A 2,000-character entry of prose with a typo every few words, as the editor hands it
// over after a keystroke (UTF-16), against a reference of the same length.
void BM_CheckOneEntry(benchmark::State &state) {
    const std::shared_ptr<const tlk::Dictionary> d = Dictionary(state);
    if (!d) return;
    const tlk::SpellChecker checker(d);
    const char16_t *words[] = {u"the",        u"traveler",     u"rode",  u"towrds", u"Vardelm",
                               u"where",      u"<PlayerName>", u"found", u"12",     u"old",
                               u"swrods",     u"and",          u"a",     u"tavern", u"keeper's",
                               u"well-known", u"stories"};
    std::u16string text, reference;
    for (std::size_t i = 0; text.size() < 2000; ++i) {
        text += words[i % std::size(words)];
        text += i % 11 == 10 ? u". " : u" ";
    }
    text.resize(2000);
    reference = text;
    for (char16_t &c : reference)
        if (c == u'w') c = u'v';
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<tlk::SpellingError> errors = checker.CheckUtf16(text, reference);
        found = errors.size();
        benchmark::DoNotOptimize(errors.data());
    }
    state.counters["unknown"] = static_cast<double>(found);
}

BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SpellingTally)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuessLanguage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckOneEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed, "en_US");
    if (file == nullptr) {
        std::fputs("tlk_spell_bench: the en_US dictionary is not installed (hunspell-en-us)\n",
                   stderr);
        return 1;
    }
    english = *file;
    const std::string dir = benchdata::MakeScratchFolder("tlk_spell_bench");
    if (dir.empty()) return 1;
    tablePath = dir + "/table.tlk";
    benchdata::TableStats stats;
    return benchdata::RunOnGeneratedTable("tlk_spell_bench", dir, tablePath, entries, &stats);
}
