// The glossary check on the large generated table against a reference of the same size,
// with the figures it is held to: a glossary of 5,000 terms checked through the whole
// table within 10 s on one thread, one edited entry checked again within 1 ms, and the
// glossary (CSV or TBX) loaded within 200 ms.
//
//   tlk_glossary_bench [--entries=N] [benchmark flags]
//
// The reference is the generated table; the translation is each text with its letters
// shifted, and one in a hundred shifted another way (badly translated). The terms are
// words and pairs of words of the reference (whose small vocabulary puts several in
// every text), their translations the same shifted, so that most are kept; one in fifty
// expects a translation no text holds, one in ten names the bad translation as forbidden
// and one in ten takes its translation with a '*' ending.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/translation/PairData.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/Glossary.h"
#include "translation/TranslationChecks.h"

namespace {

using benchpair::Next;
using benchpair::Shift;

constexpr std::size_t TermCount = 5000;

std::string tablePath, csvPath, tbxPath;
benchdata::TableStats stats;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Utf8(const std::string &bytes) {
    return benchdata::TablePage().ToUtf8(bytes.data(), bytes.size());
}

std::string XmlEscaped(const std::string &s) {
    std::string out;
    for (const char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

struct Tables {
    TTLK reference, table;
};

// The terms, written as CSV and TBX beside the table.
bool WriteGlossaries(const TTLK &reference, std::string *error) {
    std::uint64_t rng = 27;
    std::set<std::string> seen;
    std::vector<tlk::GlossaryTerm> terms;
    const std::uint32_t n = reference.LoadedCount();
    // A small table may not hold so many: then fewer, as the "terms" counter says.
    for (std::size_t tries = 0; terms.size() < TermCount && tries < 200 * TermCount; ++tries) {
        const std::string text(reference.TextView(static_cast<std::uint32_t>(Next(rng) % n)));
        // A word of at least four letters, and sometimes the next one with it.
        std::vector<std::pair<std::size_t, std::size_t>> words;
        for (std::size_t i = 0; i < text.size();) {
            if (!IsLetter(text[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < text.size() && IsLetter(text[j])) ++j;
            words.emplace_back(i, j);
            i = j;
        }
        if (words.empty()) continue;
        const std::size_t w = Next(rng) % words.size();
        if (words[w].second - words[w].first < 4) continue;
        std::size_t end = words[w].second;
        if (Next(rng) % 4 == 0 && w + 1 < words.size() && words[w + 1].first == end + 1)
            end = words[w + 1].second;
        std::string term = text.substr(words[w].first, end - words[w].first);
        std::string key = term;
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        if (!seen.insert(key).second) continue;
        tlk::GlossaryTerm t;
        const std::uint64_t roll = Next(rng) % 100;
        t.term = Utf8(term);
        if (roll < 2) {
            t.translations = {Utf8(Shift(term, 7))};  // no text holds it
        } else if (roll < 12) {
            t.translations = {Utf8(Shift(term, 3))};
            t.forbidden = {Utf8(Shift(term, 9))};  // the badly translated entries hold it
        } else if (roll < 22) {
            t.translations = {Utf8(Shift(term, 3).substr(0, term.size() - 1)) + "*"};
        } else {
            t.translations = {Utf8(Shift(term, 3)), Utf8(Shift(term, 5))};
        }
        terms.push_back(std::move(t));
    }
    std::string csv = "term,translations,forbidden,note\n";
    std::string tbx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
        "<text><body>\n";
    auto join = [](const std::vector<std::string> &forms) {
        std::string s;
        for (const std::string &f : forms) s += (s.empty() ? "" : "|") + f;
        return s;
    };
    for (const tlk::GlossaryTerm &t : terms) {
        csv += t.term + "," + join(t.translations) + "," + join(t.forbidden) + ",\n";
        tbx += "<termEntry><langSet xml:lang=\"en\"><tig><term>" + XmlEscaped(t.term) +
               "</term></tig></langSet><langSet xml:lang=\"pl\">";
        for (const std::string &f : t.translations)
            tbx += "<tig><term>" + XmlEscaped(f) + "</term></tig>";
        for (const std::string &f : t.forbidden)
            tbx += "<tig><term>" + XmlEscaped(f) +
                   "</term><termNote type=\"administrativeStatus\">deprecatedTerm-admn-sts"
                   "</termNote></tig>";
        tbx += "</langSet></termEntry>\n";
    }
    tbx += "</body></text>\n</martif>\n";
    for (const auto &[path, text] : {std::pair{csvPath, csv}, std::pair{tbxPath, tbx}}) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out.flush()) {
            *error = path + ": cannot write";
            return false;
        }
    }
    return true;
}

Tables *Load(benchmark::State &state) {
    static std::unique_ptr<Tables> tables;
    if (tables) return tables.get();
    auto t = std::make_unique<Tables>();
    if (!benchpair::LoadTwice(tablePath, t->reference, t->table, state)) return nullptr;
    std::uint64_t rng = 99;
    for (std::uint32_t i = 0; i < t->table.GetCount(); ++i) {
        const std::string text(t->reference.TextView(i));
        if (!text.empty()) t->table.SetText(i, Shift(text, Next(rng) % 100 == 0 ? 9 : 3).c_str());
    }
    std::string error;
    if (!WriteGlossaries(t->reference, &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    tables = std::move(t);
    return tables.get();
}

std::shared_ptr<const tlk::Glossary> Glossary(benchmark::State &state, const std::string &path) {
    tlk::GlossaryOptions options;
    std::string error;
    auto glossary = tlk::LoadGlossary(path, options, &error);
    if (!glossary) state.SkipWithError(error.c_str());
    return glossary;
}

void LoadGlossary(benchmark::State &state, const std::string &path) {
    if (Load(state) == nullptr) return;
    std::size_t terms = 0;
    for (auto _ : state) {
        const auto glossary = Glossary(state, path);
        if (!glossary) return;
        terms = glossary->Terms().size();
    }
    state.counters["terms"] = static_cast<double>(terms);
}

void BM_LoadCsvGlossary(benchmark::State &state) {
    LoadGlossary(state, csvPath);
}
void BM_LoadTbxGlossary(benchmark::State &state) {
    LoadGlossary(state, tbxPath);
}

tlk::CheckOptions GlossaryOnly(std::shared_ptr<const tlk::Glossary> glossary) {
    tlk::CheckOptions options;
    options.enabled.reset();
    options.enabled[tlk::Bit(tlk::CheckId::Glossary)] = true;
    options.glossary = std::move(glossary);
    return options;
}

void BM_GlossaryWholeTable(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    const auto glossary = Glossary(state, csvPath);
    if (!glossary) return;
    const tlk::TranslationChecker checker(GlossaryOnly(glossary), benchdata::TablePage(),
                                          benchdata::TablePage());
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<tlk::Finding> findings = checker.CheckAll(t->table, t->reference);
        found = findings.size();
        benchmark::DoNotOptimize(findings.data());
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["terms"] = static_cast<double>(glossary->Terms().size());
}

// An edit as the editor makes it: the entry's new text checked against its original.
// The longest of them is reported beside the mean.
void BM_GlossaryRecheckOneEntry(benchmark::State &state) {
    Tables *t = Load(state);
    if (t == nullptr) return;
    const auto glossary = Glossary(state, csvPath);
    if (!glossary) return;
    const tlk::TranslationChecker checker(GlossaryOnly(glossary), benchdata::TablePage(),
                                          benchdata::TablePage());
    std::uint64_t rng = 7;
    std::vector<tlk::Finding> findings;
    double longest = 0;
    for (auto _ : state) {
        const std::uint32_t entry = static_cast<std::uint32_t>(Next(rng) % t->table.GetCount());
        const std::string text = Shift(std::string(t->reference.TextView(entry)), 4);
        const auto start = std::chrono::steady_clock::now();
        findings.clear();
        checker.CheckCandidate(t->reference, entry, text, t->table.MiscView(entry), &findings);
        benchmark::DoNotOptimize(findings.data());
        longest = std::max(longest, std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    }
    state.counters["longest_us"] = longest;
    state.SetLabel("microseconds per edit");
}

BENCHMARK(BM_LoadCsvGlossary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTbxGlossary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlossaryWholeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlossaryRecheckOneEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    std::uint32_t entries = 0;
    if (!benchdata::InitBenchmarks(argc, argv, &entries)) return 1;
    const std::string dir = benchdata::MakeScratchFolder("tlk_glossary_bench");
    if (dir.empty()) return 1;
    tablePath = dir + "/reference.tlk";
    csvPath = dir + "/terms.csv";
    tbxPath = dir + "/terms.tbx";
    return benchdata::RunOnGeneratedTable("tlk_glossary_bench", dir, tablePath, entries, &stats);
}
