// tlktool state: how far a translation is against its original-language reference.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"
#include "translation/TranslationState.h"
#include "translation/WorkIndex.h"

namespace cli {

namespace {

// Thrown as a UsageError by RunState when the table or --reference is missing.
const char Usage[] =
    "usage: tlktool state TABLE --reference REF [--codepage NAME] [--reference-codepage NAME] "
    "[--format text|jsonl]";

// Gives the share with one decimal, so 1 of 3 is "33.3%". A whole of zero gives "100.0%": a table
// without entries or words has nothing left to translate, and the division is never reached.
std::string Percent(std::uint64_t part, std::uint64_t whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole == 0 ? 100.0 : 100.0 * double(part) / double(whole));
    return text;
}

}  // namespace

// Fills state from the file that PathFor names for the table. A failed load leaves as a Failure
// with the error's own description, so a caller that gets control back has a loaded state.
void LoadState(const std::string &tablePath, tlk::TranslationState *state) {
    tlk::StateFileError error;
    if (!state->Load(tlk::TranslationState::PathFor(tablePath), &error))
        throw Failure{error.Describe()};
}

int RunState(const Args &args) {
    // positional[0] is the command word, so two positionals mean exactly one table. The reference
    // comes by option, and is required because the whole report compares against it.
    if (args.positional.size() != 2 || args.reference.empty()) throw UsageError{Usage};
    const std::string &path = args.positional[1];
    bool jsonl = false;
    // Without --format the report is text; a given value has to be one of the two names exactly.
    if (!args.format.empty()) {
        if (args.format != "text" && args.format != "jsonl")
            throw UsageError{"state: unknown format " + args.format + "; expected text or jsonl"};
        jsonl = args.format == "jsonl";
    }
    // main has selected --codepage, if given, as the process's page: the table's.
    const platform::CodePage &tablePage = platform::CodePage::Active();
    const platform::CodePage referencePage = PageOption(args.referenceCodePage);

    TTLK table(path.c_str());
    LoadWhole(table, path);
    // HintPage is given the table after its load, and only this table: the reference has a code
    // page option of its own.
    HintPage(table, path);
    TTLK reference(args.reference.c_str());
    LoadWhole(reference, args.reference);
    tlk::TranslationState state;
    LoadState(path, &state);
    tlk::IgnoredFindings ignored;
    std::string error;
    // An ignore list that fails to load ends the command, since going on without it would count
    // findings it was meant to hide.
    if (!ignored.Load(tlk::IgnoredFindings::PathFor(path), &error)) throw Failure{error};

    // The findings are those tlktool check reports with its default checks.
    tlk::TranslationChecker checker(tlk::CheckOptions{}, tablePage, referencePage);
    // The checker gets a pointer, so state has to be set before CheckTable runs and to outlive the
    // checker.
    checker.SetState(&state);
    std::vector<tlk::Finding> findings = tlk::CheckTable(checker, table, reference);
    // Ignored findings go before SetFindings, so that both the number of findings and the number
    // of entries with findings leave them out.
    ignored.RemoveIgnored(&findings);
    tlk::WorkIndex work(tablePage, referencePage);
    // Build takes the tables and the state, SetFindings adds the check results, and the figures
    // are read only after both.
    work.Build(table, &reference, state);
    work.SetFindings(findings);
    const tlk::Progress &p = work.Figures();

    Output out;
    if (jsonl) {
        // One object on one line. Untranslated is not a figure of its own but the difference: 10
        // entries with 7 translated give 3.
        out.Line("{\"entries\":" + std::to_string(p.entries) +
                 ",\"translated\":" + std::to_string(p.translated) +
                 ",\"untranslated\":" + std::to_string(p.entries - p.translated) +
                 ",\"words\":" + std::to_string(p.words) +
                 ",\"translatedWords\":" + std::to_string(p.translatedWords) +
                 ",\"needsReview\":" + std::to_string(p.needsReview) + ",\"originalChanged\":" +
                 std::to_string(p.originalChanged) + ",\"findings\":" + std::to_string(p.findings) +
                 ",\"entriesWithFindings\":" + std::to_string(p.withFindings) + "}");
    } else {
        out.Line("translated: " + std::to_string(p.translated) + " of " +
                 std::to_string(p.entries) + " entries (" + Percent(p.translated, p.entries) +
                 "), " + std::to_string(p.translatedWords) + " of " + std::to_string(p.words) +
                 " words (" + Percent(p.translatedWords, p.words) + ")");
        out.Line("untranslated: " + std::to_string(p.entries - p.translated));
        out.Line("needs review: " + std::to_string(p.needsReview));
        out.Line("original changed: " + std::to_string(p.originalChanged));
        // The ending follows the number of entries, not of findings: "3 findings" can be "in 1
        // entry".
        out.Line("findings: " + std::to_string(p.findings) + " in " +
                 std::to_string(p.withFindings) + " entr" + (p.withFindings == 1 ? "y" : "ies"));
    }
    out.Finish();
    // Findings and untranslated entries do not change the exit code; only a failure or a usage
    // error, both thrown, ends the command otherwise.
    return ExitOk;
}

}  // namespace cli
