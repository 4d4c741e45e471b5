#include "cli/Commands.h"

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "cli/Output.h"
#include "formats/JsonLines.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "tlk/TTLK.h"
#include "tlk/TableWriter.h"

namespace cli {

void FailAbout(const std::string &path, GlobalExceptions::Exception *e) {
    std::string text = path + ": " + e->GetErrorText();
    delete e;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    throw Failure{text};
}

void LoadWhole(TTLK &table, const std::string &path) {
    try {
        table.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        FailAbout(path, e);
    }
}

std::string OutputName(const std::string &path) {
    return path == "-" ? "standard output" : path;
}

void WriteTable(const tlk::TableWriter &table, const std::string &path,
                const std::function<void(Output &)> &report) {
    const bool toStdout = path == "-";
    platform::SafeFile file;
    if (!(toStdout ? file.OpenStandardOutput() : file.Open(path.c_str())))
        throw Failure{"cannot create " + OutputName(path) + ": " +
                      platform::SystemErrorText(platform::LastErrorCode())};
    const auto beforeReplace = [&](std::string *error) {
        try {
            Output out(toStdout ? stderr : stdout);
            report(out);
            out.Finish();
        } catch (const Failure &f) {
            *error = f.text;
            return false;
        }
        return true;
    };
    std::string error;
    if (!table.Write(file, OutputName(path), &error, beforeReplace)) throw Failure{error};
}

int RunInfo(const Args &args) {
    ExpectOperands(args, 1, "info FILE");
    const std::string &path = args.positional[1];
    TTLK table(path.c_str());
    LoadWhole(table, path);
    const std::uint32_t count = table.GetCount();

    std::uint64_t textBytes = 0;
    std::map<std::int32_t, std::uint32_t> unk1Counts;
    for (std::uint32_t i = 0; i < count; ++i) {
        textBytes += table.GetTextSize(i);
        ++unk1Counts[table.GetUnk1(i)];
    }
    const TLKHeader &header = table.GetHeader();

    Output out;
    char line[128];
    out.Line("file:        " + path);
    out.Line("signature:   " + std::string(header.Signature, sizeof header.Signature));
    std::snprintf(line, sizeof line, "reserved:    %u", header.Reserved);
    out.Line(line);
    std::snprintf(line, sizeof line, "entries:     %u", count);
    out.Line(line);
    std::snprintf(line, sizeof line, "data offset: %u", header.DataOffset);
    out.Line(line);
    std::snprintf(line, sizeof line, "text bytes:  %llu",
                  static_cast<unsigned long long>(textBytes));
    out.Line(line);
    for (const auto &[value, n] : unk1Counts) {
        std::snprintf(line, sizeof line, "unk1 %d:%*s%u", value, value >= 0 && value < 10 ? 6 : 1,
                      "", n);
        out.Line(line);
    }
    out.Finish();
    return ExitOk;
}

int RunDump(const Args &args) {
    ExpectOperands(args, 1, "dump FILE [--from N] [--count N]");
    const std::string &path = args.positional[1];
    const platform::CodePage &page = platform::CodePage::Active();
    TTLK table(path.c_str());
    LoadWhole(table, path);
    const std::uint32_t count = table.GetCount();
    if (args.from > count) {
        char text[96];
        std::snprintf(text, sizeof text, "--from %u is past the end of the table (%u entries)",
                      args.from, count);
        throw Failure{text};
    }
    std::uint32_t last = count;  // one past the last entry to dump
    if (args.hasCount && args.count < count - args.from) last = args.from + args.count;

    Output out;
    tlk::JsonLineWriter writer(page, tlk::JsonLineWriter::Fields::Listing);
    for (std::uint32_t i = args.from; i < last; ++i)
        writer.Write(table, i, [&](std::string_view piece) {
            out.Buffer().append(piece);
            out.FlushIfFull();
        });
    out.Finish();
    return ExitOk;
}

int RunFind(const Args &args) {
    ExpectOperands(args, 2, "find FILE TEXT [--case] [--whole-word] [--all]");
    const std::string &path = args.positional[1];
    const platform::CodePage &page = platform::CodePage::Active();
    std::string pattern;
    platform::TextError error;
    if (!page.FromUtf8(args.positional[2], &pattern, &error))
        throw UsageError{"cannot search for that text: " + error.Describe(page.Name())};
    // The search compares zero-terminated texts: a zero byte would cut the pattern short.
    if (pattern.find('\0') != std::string::npos)
        throw UsageError{"cannot search for that text: it holds a zero byte"};

    std::uint8_t flags = 0;
    if (args.caseSensitive) flags |= FindCaseSensitive;
    if (args.wholeWord) flags |= FindWholeWords;

    TTLK table(path.c_str());
    LoadWhole(table, path);
    const std::uint32_t count = table.GetCount();
    Output out;
    bool found = false;
    // FindText starts again at entry 0 when asked to start past the end, so the
    // loop stops itself after the last entry.
    for (std::uint32_t start = 0; start < count;) {
        const std::uint32_t at = table.FindText(start, pattern.c_str(), flags);
        if (at == NotFound) break;
        found = true;
        out.Line(std::to_string(at));
        if (!args.all) break;
        start = at + 1;
    }
    out.Finish();
    return found ? ExitOk : ExitNoMatch;
}

int RunSample(const Args &args) {
    ExpectOperands(args, 1, "sample FILE [--force]");
    const std::string &path = args.positional[1];
    struct stat st;
    if (!args.force && ::stat(path.c_str(), &st) == 0)
        throw Failure{path + " already exists; add --force to replace it"};

    // Windows-1252 texts: accented letters, the euro sign, line breaks, quotes and
    // backslashes, entries with only a name and one with nothing at all.
    struct Line {
        const char *text;
        const char *misc;
        std::int32_t unk2;
    };
    static const Line lines[] = {
        {"Welcome to Vardelm, traveller.", nullptr, 0},
        {"The caf\xE9 by the harbour serves cr\xE8me br\xFBl\xE9"
         "e.\nAsk for Ren\xE9"
         "e.",
         "npc_innkeeper", 1001},
        {nullptr, "snd_door_creak", 0},
        {"\"Halt!\" cried the guard. \"Who goes there?\"", "npc_guard", 1002},
        {nullptr, nullptr, 0},
        {"Saved to C:\\Vardelm\\saves\\slot1.sav\tPress any key.", "sys_save_hint", 7},
        {"Gr\xFC\xDF Gott! The map costs 5 \x80.\r\nNo haggling.", "npc_merchant_of_the_north_gate",
         1003},
        {"Small talk: TALK is cheap, the cat sat on the mat.", nullptr, 0},
    };
    // Written whole through the safe save: a failure leaves an existing file as it was.
    tlk::TableWriter table;
    for (const Line &line : lines) {
        const char *text = line.text ? line.text : "";
        const char *misc = line.misc ? line.misc : "";
        table.Add(text, static_cast<std::uint32_t>(std::strlen(text)), misc,
                  static_cast<std::uint32_t>(std::strlen(misc)), line.unk2);
    }
    WriteTable(table, path, [&](Output &out) {
        out.Line("wrote " + std::to_string(table.Count()) + " entries to " + OutputName(path));
    });
    return ExitOk;
}

}  // namespace cli
