// tlktool tm: the translation memory of a table pair, exported as TMX, and the matches
// the editor would show for one entry.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "memory/Tmx.h"
#include "memory/TranslationMemory.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace cli {

namespace {

// Runs one of two actions on a table and its reference, picked by the second positional argument.
// RunMemory first settles the options, turning down those of the other action, then loads both
// tables and joins them with their code pages in a TablePair. For export, RunExport writes that
// pair to a TMX file; for suggest, a memory is built from the pair and the --tmx files, one
// entry's source text is looked up in it and each match goes out as a line of text or JSON. Bad
// arguments leave as UsageError, failures met here in the work as Failure.
const char ExportUsage[] =
    "usage: tlktool tm export TABLE --reference REF -o FILE.tmx [--source-lang L --target-lang L]";
const char SuggestUsage[] =
    "usage: tlktool tm suggest TABLE --reference REF --entry N [--tmx FILE]... [--min PERCENT] "
    "[--max COUNT] [--format text|jsonl]";

// A UTF-8 text as a JSON string.
void AppendJson(const std::string &text, std::string &out) {
    // Appends to out rather than returning a string, so a caller can build a whole JSON line in
    // one buffer.
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// A text on one line of the text output: line breaks shown as \n.
std::string OneLine(const std::string &text) {
    // Keeps one match to one line: a CR LF pair comes out as \r\n in visible characters.
    // Backslashes and tabs pass unchanged, so the result is meant for reading, not for turning
    // back into the text.
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

int RunExport(const Args &args, const tlk::memory::TablePair &pair) {
    std::size_t written = 0;
    std::string error;
    // Both languages are empty when neither option was given; RunMemory has already refused one
    // without the other.
    if (!tlk::memory::ExportPairTmx(pair, args.output, {args.sourceLang, args.targetLang}, &written,
                                    &error))
        throw Failure{error};
    if (SaysWhatItWrote(args.output))
        std::printf("wrote %zu unit%s to %s\n", written, written == 1 ? "" : "s",
                    args.output.c_str());
    return ExitOk;
}

}  // namespace

int RunMemory(const Args &args) {
    if (args.positional.size() < 2) throw UsageError{"tm needs an action: export or suggest"};
    const std::string &action = args.positional[1];
    // From here on exporting stands for the action, since the next check leaves suggest as the
    // only other value.
    const bool exporting = action == "export";
    if (!exporting && action != "suggest")
        throw UsageError{"tm: unknown action '" + action + "'; expected export or suggest"};
    const char *usage = exporting ? ExportUsage : SuggestUsage;
    // Three positionals are the command, the action and TABLE; a missing or an extra one gets the
    // usage of the chosen action only.
    if (args.positional.size() != 3 || args.reference.empty()) throw UsageError{usage};
    // Names the action the option does belong to, which is the one not running: --entry given to
    // export is reported as belonging to tm suggest.
    auto refuse = [&](const char *option, bool given) {
        if (given)
            throw UsageError{std::string(option) + " belongs to tm " +
                             (exporting ? "suggest" : "export")};
    };
    bool jsonl = false;
    if (exporting) {
        refuse("--entry", args.hasEntry);
        refuse("--tmx", !args.tmx.empty());
        refuse("--min", args.hasMin);
        refuse("--max", args.hasMax);
        refuse("--format", !args.format.empty());
        NeedOutput(args);
        // True when exactly one of the two is empty, so both or neither pass.
        if (args.sourceLang.empty() != args.targetLang.empty())
            throw UsageError{"--source-lang and --target-lang go together"};
    } else {
        refuse("-o", !args.output.empty());
        if (!args.hasEntry) throw UsageError{"tm suggest needs --entry N"};
        if (!args.format.empty()) {
            if (args.format != "text" && args.format != "jsonl")
                throw UsageError{"tm: unknown format " + args.format + "; expected text or jsonl"};
            jsonl = args.format == "jsonl";
        }
    }
    const std::string &path = args.positional[2];
    // Done before either table is loaded, and told of both inputs, so an output it refuses costs
    // no loading.
    if (exporting) CheckOutput(args.output, {path, args.reference});

    // main has selected --codepage, if given, as the process's page: the table's.
    const platform::CodePage &tablePage = platform::CodePage::Active();
    const platform::CodePage referencePage = PageOption(args.referenceCodePage);
    TTLK table(path.c_str());
    LoadWhole(table, path);
    HintPage(table, path);
    TTLK reference(args.reference.c_str());
    LoadWhole(reference, args.reference);
    // The pair holds addresses, not copies: both tables and both pages are locals that have to
    // live until the export or the lookup is over.
    const tlk::memory::TablePair pair{&table, &reference, &tablePage, &referencePage, path};
    if (exporting) return RunExport(args, pair);

    // Entries count from 0, so a reference of 10 entries takes 0 to 9. The reference is the one
    // measured, and the check has to come before the entry's source text is asked for below.
    if (args.entry >= reference.GetCount())
        throw Failure{"--entry " + std::to_string(args.entry) + ": " + args.reference + " has " +
                      std::to_string(reference.GetCount()) + " entries"};
    std::vector<tlk::memory::FileUnits> files;
    // Each file gets its own result and error. One that cannot be read ends the command, while
    // units skipped for lacking the language pair are only counted on stderr, away from the
    // matches on standard output.
    for (const std::string &tmx : args.tmx) {
        tlk::memory::TmxReadResult read;
        std::string error;
        if (!tlk::memory::ReadTmx(tmx, {args.sourceLang, args.targetLang}, &read, &error))
            throw Failure{error};
        if (read.skipped != 0)
            std::fprintf(stderr, "%s: %zu unit%s without %s and %s skipped\n", tmx.c_str(),
                         read.skipped, read.skipped == 1 ? "" : "s", read.sourceLanguage.c_str(),
                         read.targetLanguage.c_str());
        files.push_back(std::move(read.units));
    }
    auto memory = tlk::memory::TranslationMemory::Build(&pair, {}, std::move(files));
    tlk::memory::LookupOptions options;
    // Keeps the entry asked about out of its own suggestions, where it would match itself.
    options.excludeEntry = args.entry;
    // Without --min or --max the defaults of LookupOptions stand.
    if (args.hasMin) options.minSimilarity = static_cast<int>(args.min);
    if (args.hasMax) options.maxMatches = args.max;
    const std::vector<tlk::memory::Match> matches =
        memory->Lookup(tlk::memory::PairSourceText(pair, args.entry), options);

    Output out;
    for (const tlk::memory::Match &m : matches) {
        const bool fromFile = m.origin.kind == tlk::memory::Origin::Kind::File;
        if (!jsonl) {
            // A match from the table pair is placed by its entry number, one from a file by the
            // file's name, with the entry after # when the unit has one: "87% 1205: ..." against
            // "87% old.tmx#1205: ...".
            std::string where = fromFile ? m.origin.name : std::to_string(m.origin.entry);
            if (fromFile && m.origin.entry != tlk::memory::NoEntry)
                where += "#" + std::to_string(m.origin.entry);
            out.Line(std::to_string(m.similarity) + "% " + where + ": " + OneLine(m.source) +
                     " => " + OneLine(m.translation));
            continue;
        }
        // The line is built directly in the output's buffer, so the newline and the FlushIfFull
        // that Line would supply have to follow by hand, once the object is complete.
        std::string &line = out.Buffer();
        line += "{\"similarity\":" + std::to_string(m.similarity) + ",\"source\":";
        AppendJson(m.source, line);
        line += ",\"translation\":";
        AppendJson(m.translation, line);
        if (fromFile) {
            line += ",\"file\":";
            AppendJson(m.origin.name, line);
            // NoEntry marks a unit without an entry number; the key is left out rather than
            // printed with that marker as its value.
            if (m.origin.entry != tlk::memory::NoEntry)
                line += ",\"unit_entry\":" + std::to_string(m.origin.entry);
        } else {
            line += ",\"entry\":" + std::to_string(m.origin.entry);
        }
        line += "}\n";
        out.FlushIfFull();
    }
    // Has to run before the return: it throws when a write fails, whereas the destructor of Output
    // ignores the result of its own write.
    out.Finish();
    return matches.empty() ? ExitNoMatch : ExitOk;
}

}  // namespace cli
