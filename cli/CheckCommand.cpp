// tlktool check: a translated table against its original-language reference.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "formats/JsonLines.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/ConsistencyIndex.h"
#include "translation/Glossary.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"
#include "translation/TranslationState.h"

namespace cli {

namespace {

const char Usage[] =
    "usage: tlktool check TABLE --reference REF [--codepage NAME] [--reference-codepage NAME] "
    "[--checks ID,ID | --skip ID,ID] [--tokens REGEX] [--glossary FILE [--glossary-language "
    "LANG]] [--format text|jsonl] [--ignore INDEX:CHECK,...]";

// The accepted names for ParseChecks's error texts, in the order AllChecks gives them, so a user
// who mistypes one can read off the right spelling.
std::string CheckNames() {
    std::string names;
    // Spelling is tlktool spell's.
    for (const tlk::CheckInfo &info : tlk::AllChecks())
        if (info.id != tlk::CheckId::Spelling)
            names += (names.empty() ? "" : ", ") + std::string(info.key);
    return names;
}

// "a,b,,c" as its items, empty ones included.
std::vector<std::string> CommaItems(const std::string &list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // An item is added before the end is tested, so the last one is never lost: "a,b" gives a
        // and b, "a," gives a and an empty item, and an empty list gives one empty item.
        items.push_back(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// "tokens,newlines" as a set; throws UsageError for an unknown name.
tlk::CheckSet ParseChecks(const std::string &option, const std::string &list) {
    tlk::CheckSet set;
    for (const std::string &key : CommaItems(list)) {
        tlk::CheckId id;
        if (!tlk::CheckFromKey(key, &id))
            throw UsageError{option + ": unknown check '" + key + "'; the checks are " +
                             CheckNames()};
        // Spelling has a key of its own, so it can get past the test above and needs an answer
        // that names the other command.
        if (id == tlk::CheckId::Spelling)
            throw UsageError{option + ": spelling is checked by tlktool spell; the checks are " +
                             CheckNames()};
        set[tlk::Bit(id)] = true;
    }
    return set;
}

// "12:tokens,40:length" as (index, check) pairs; throws UsageError for anything else.
std::vector<std::pair<std::uint32_t, tlk::CheckId>> ParseIgnore(const std::string &list) {
    std::vector<std::pair<std::uint32_t, tlk::CheckId>> pairs;
    for (const std::string &item : CommaItems(list)) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            throw UsageError{"--ignore takes INDEX:CHECK, not '" + item + "'"};
        const std::uint32_t index = ParseNumber("--ignore", item.substr(0, colon));
        const tlk::CheckSet set = ParseChecks("--ignore", item.substr(colon + 1));
        // Commas were split off before, so an item names one check and its set has one bit; the
        // loop only turns that bit back into an id. "12:tokens" has its colon at 2, gives index 12
        // and a set with tokens alone, and adds the pair (12, tokens).
        for (const tlk::CheckInfo &info : tlk::AllChecks())
            if (set[tlk::Bit(info.id)]) pairs.emplace_back(index, info.id);
    }
    return pairs;
}

}  // namespace

// Works in a fixed order: options and glossary first, so a mistake there ends the run before a
// table is read, then both tables, the ignore list and the state, then the findings, which are
// filtered, printed and counted. --ignore is the exception: its list is parsed once the findings
// exist to compare it with.
int RunCheck(const Args &args) {
    // positional[0] is the command's own name, so two items mean exactly one table.
    if (args.positional.size() != 2 || args.reference.empty()) throw UsageError{Usage};
    const std::string &path = args.positional[1];
    bool jsonl = false;
    if (!args.format.empty()) {
        if (args.format != "text" && args.format != "jsonl")
            throw UsageError{"check: unknown format " + args.format + "; expected text or jsonl"};
        jsonl = args.format == "jsonl";
    }
    if (!args.checks.empty() && !args.skip.empty())
        throw UsageError{"--checks and --skip do not go together"};

    // main has selected --codepage, if given, as the process's page: the table's.
    const platform::CodePage &tablePage = platform::CodePage::Active();
    const platform::CodePage referencePage = PageOption(args.referenceCodePage);

    tlk::CheckOptions options;
    // --checks replaces the default set, --skip takes names out of it, and the test above keeps
    // them apart. With --skip tokens,length those two bits are cleared and the other defaults stay
    // as they were.
    if (!args.checks.empty()) options.enabled = ParseChecks("--checks", args.checks);
    if (!args.skip.empty()) options.enabled &= ~ParseChecks("--skip", args.skip);
    if (options.enabled[tlk::Bit(tlk::CheckId::Spelling)])
        throw UsageError{"spelling is checked by tlktool spell"};
    if (args.hasTokens) options.tokenPattern = args.tokens;
    if (!args.glossaryLanguage.empty() && args.glossary.empty())
        throw UsageError{"--glossary-language goes with --glossary"};
    // Only a --checks list that names glossary insists on the file. When the check is on by
    // default, a run without --glossary goes on and options.glossary is left as it was.
    if (options.enabled[tlk::Bit(tlk::CheckId::Glossary)] && !args.checks.empty() &&
        args.glossary.empty())
        throw UsageError{"the glossary check needs --glossary FILE"};
    // A glossary given while its check is switched off is not read at all, so a broken file stops
    // only the runs that use it.
    if (!args.glossary.empty() && options.enabled[tlk::Bit(tlk::CheckId::Glossary)]) {
        tlk::GlossaryOptions glossaryOptions;
        glossaryOptions.targetLanguage = args.glossaryLanguage;
        std::string error;
        options.glossary = tlk::LoadGlossary(args.glossary, glossaryOptions, &error);
        if (!options.glossary) throw Failure{error};
    }
    tlk::TranslationChecker checker(options, tablePage, referencePage);
    if (!checker.IsValid()) throw UsageError{"--tokens: " + checker.Error()};

    TTLK table(path.c_str());
    LoadWhole(table, path);
    // Only the table gets a page hint: the hint compares its guess with the active page, which is
    // the table's and need not be the reference's.
    HintPage(table, path);
    TTLK reference(args.reference.c_str());
    LoadWhole(reference, args.reference);
    tlk::IgnoredFindings ignored;
    std::string error;
    if (!ignored.Load(tlk::IgnoredFindings::PathFor(path), &error)) throw Failure{error};
    // The originals the translations were confirmed from, for original-changed.
    tlk::TranslationState state;
    LoadState(path, &state);
    // Must come before CheckTable, which reaches the recorded originals through the checker.
    checker.SetState(&state);

    std::vector<tlk::Finding> findings = tlk::CheckTable(checker, table, reference);
    if (!args.ignore.empty()) {
        // Set aside from a script, as the editor's Ignore does: each named finding must
        // be one that the table has now, so that a typo ignores nothing silently.
        const std::string ignorePath = tlk::IgnoredFindings::PathFor(path);
        std::size_t added = 0;
        // Every pair must match before anything is saved, so one wrong pair leaves the ignore file
        // as it was. The match is on the finding's own index, so a finding that runs on to a later
        // entry is not found under that later number.
        for (const auto &[index, check] : ParseIgnore(args.ignore)) {
            const auto found = std::find_if(findings.begin(), findings.end(), [&](const auto &f) {
                return f.index == index && f.check == check;
            });
            if (found == findings.end())
                throw Failure{"--ignore: entry " + std::to_string(index) + " has no " +
                              tlk::InfoOf(check).key + " finding"};
            ignored.Ignore(*found);
            ++added;
        }
        if (!ignored.Save(ignorePath, &error)) throw Failure{error};
        std::fprintf(stderr, "ignored %zu finding%s in %s\n", added, added == 1 ? "" : "s",
                     ignorePath.c_str());
    }
    // Runs after --ignore has added its entries, so findings set aside a moment ago are already
    // gone from the output, the counts and the exit code.
    const std::size_t ignoredCount = ignored.RemoveIgnored(&findings);

    Output out;
    std::size_t perCheck[tlk::CheckKinds] = {};
    for (const tlk::Finding &f : findings) {
        ++perCheck[tlk::Bit(f.check)];
        const char *key = tlk::InfoOf(f.check).key;
        if (!jsonl) {
            out.Line(std::to_string(f.index) + " " + key + ": " + f.message);
            continue;
        }
        std::string &line = out.Buffer();
        char fingerprint[17];
        std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
                      static_cast<unsigned long long>(f.fingerprint));
        line += "{\"index\":" + std::to_string(f.index) + ",\"check\":\"" + key +
                "\",\"fingerprint\":\"" + fingerprint + "\",\"message\":";
        // The message is UTF-8 already: only quotes, backslashes and control
        // characters need escaping.
        line += '"';
        for (const char c : f.message) {
            if (c == '"' || c == '\\') {
                line += '\\';
                line += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                line += escape;
            } else {
                line += c;
            }
        }
        line += "\",\"text\":";
        const std::string_view text = table.TextView(f.index);
        tlk::AppendJsonString(tablePage, text.data(), text.size(), line);
        line += ",\"reference\":";
        const std::string_view original = reference.TextView(f.index);
        tlk::AppendJsonString(referencePage, original.data(), original.size(), line);
        if (f.check == tlk::CheckId::Missing) line += ",\"last\":" + std::to_string(f.last);
        if (!f.entries.empty()) {
            line += ",\"entries\":[";
            for (std::size_t k = 0; k < f.entries.size(); ++k)
                line += (k == 0 ? "" : ",") + std::to_string(f.entries[k]);
            line += ']';
        }
        line += "}\n";
        out.FlushIfFull();
    }
    // Finished before the summary, so the findings are out first; the counts go to standard error
    // and leave standard output to the findings alone.
    out.Finish();

    for (const tlk::CheckInfo &info : tlk::AllChecks())
        if (perCheck[tlk::Bit(info.id)] != 0)
            std::fprintf(stderr, "%s: %zu\n", info.key, perCheck[tlk::Bit(info.id)]);
    std::fprintf(stderr, "%zu finding%s", findings.size(), findings.size() == 1 ? "" : "s");
    if (ignoredCount != 0) std::fprintf(stderr, ", %zu ignored", ignoredCount);
    std::fputc('\n', stderr);
    // Ignored findings were removed above, so a table whose findings are all set aside ends with
    // ExitOk.
    return findings.empty() ? ExitOk : ExitNoMatch;
}

}  // namespace cli
