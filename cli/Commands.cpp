/*
 * Looks into one table or writes a small demo one, and holds helpers for loading, wording errors,
 * checking outputs and saving. A reading command gets its table through LoadWhole, where a core
 * exception pointer becomes a Failure that names the file and damage is reported on standard
 * error; it then fills an Output, finishes it and returns an exit code. Saving goes through
 * CheckOutput before the work and WriteTable after it, which prints its report before the new file
 * takes the old one's place. Texts are read in the active code page, so that must be selected
 * before a command runs.
 */
#include "cli/Commands.h"

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "cli/Output.h"
#include "formats/JsonLines.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "tlk/CodePageGuess.h"
#include "tlk/TTLK.h"
#include "tlk/TableDamage.h"
#include "tlk/TableWriter.h"

namespace cli {

// Tries the kinds of exception one by one and falls back to the exception's own text for the rest.
// e must be a live object made with new: it is read here, then deleted, and the caller may not
// touch it again.
std::string ErrorLine(const std::string &path, GlobalExceptions::Exception *e) {
    using GlobalExceptions::ETLKError;
    using GlobalExceptions::EWin32Error;
    const std::string file = path.empty() ? std::string() : path + ": ";
    std::string text;
    if (const auto *system = dynamic_cast<EWin32Error *>(e)) {
        const std::string reason = platform::SystemErrorText(system->Code());
        // Tested before the failed step, so a folder gets its own wording whether opening or
        // reading it was what went wrong.
        if (system->Code() == platform::ErrorNotAFile)
            text = file + "is a folder, not a table";
        else if (system->Failed() == EWin32Error::Step::Open)
            text = file + "cannot open: " + reason;
        else if (system->Failed() == EWin32Error::Step::Write)
            text = file + "cannot write: " + reason;
        else
            text = file + "cannot read: " + reason;
    } else if (const auto *rule = dynamic_cast<ETLKError *>(e)) {
        if (rule->GetKind() == ETLKError::Kind::NotATable)
            text = file + "not a TLK V3.0 table (it does not start with \"TLK V3.0\")";
        else
            text = file + rule->Reason();
    } else if (dynamic_cast<GlobalExceptions::EMemAllocError *>(e) != nullptr) {
        text = file + "not enough memory";
    } else {
        text = file + e->GetErrorText();
    }
    delete e;
    // A system's error text may end with its own line break (Windows' do).
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void FailAbout(const std::string &path, GlobalExceptions::Exception *e) {
    throw Failure{ErrorLine(path, e)};
}

// Tells three cases apart: something there that is not a regular file, a file already there, and
// nothing there yet. The inputs are compared in the second case, the folder is looked up in the
// third.
void CheckOutput(const std::string &output, const std::vector<std::string> &inputs) {
    namespace fs = std::filesystem;
    if (output == "-") return;
    std::error_code ec;
    const fs::path out = fs::u8path(output);
    // status follows links, so a link to a device counts as the device and a link to a file as the
    // file. With ec an error is not thrown.
    const fs::file_status status = fs::status(out, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status))
            throw Failure{output +
                          ": cannot create: " + platform::SystemErrorText(platform::ErrorNotAFile)};
        return;  // a device is written directly, and may well be read from too
    }
    if (fs::exists(status)) {
        for (const std::string &input : inputs) {
            std::error_code same;
            // Compares the files themselves, not the names, so "./a.tlk", "a.tlk" and a hard link
            // to it are all recognised. An input that does not exist sets the error code and
            // counts as different; loading it later reports the problem.
            if (fs::equivalent(fs::u8path(input), out, same))
                throw UsageError{output + " is " +
                                 (input == output ? std::string("an input")
                                                  : "the same file as the input " + input) +
                                 ": write to another file"};
        }
        return;
    }
    const fs::path folder = out.parent_path();
    // A bare name such as "out.tlk" has an empty parent path and means the current folder, so it
    // needs no test.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw Failure{output +
                      ": cannot create: " + platform::SystemErrorText(platform::ErrorPathNotFound)};
}

void NeedOutput(const Args &args) {
    if (args.output.empty()) throw UsageError{args.positional[0] + " needs -o OUT"};
}

bool SaysWhatItWrote(const std::string &path) {
    std::error_code ec;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::u8path(path), ec);
    // /dev/stdout and the like name an open file through a link: written directly, too.
    if (path == "-" || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0) return false;
    // A path where nothing exists yet is about to become a regular file, so it counts as one.
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

std::string WroteLine(std::uint64_t entries, const std::string &path) {
    return "wrote " + std::to_string(entries) + (entries == 1 ? " entry" : " entries") + " to " +
           path;
}

void LoadWhole(TTLK &table, const std::string &path) {
    try {
        table.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        // FailAbout deletes the exception and does not return, so the damage report below is
        // reached only with a loaded table.
        FailAbout(path, e);
    }
    ReportDamage(table, path, false);
}

void ReportDamage(TTLK &table, const std::string &path, bool refuse) {
    tlk::TableDamage damage;
    if (!tlk::InspectTable(table, path, &damage) || !damage.Any()) return;
    if (refuse) throw Failure{damage.Describe(path) + "; add --force to use it anyway"};
    std::fprintf(stderr, "tlktool: %s\n", damage.Describe(path).c_str());
}

std::string PageHint(const TTLK &table, const std::string &path) {
    const std::string guess = tlk::SuggestCodePage(table);
    if (guess.empty() || guess == platform::CodePage::Active().Name()) return {};
    return path + " looks like " + guess + ": add --codepage " + guess;
}

void HintPage(const TTLK &table, const std::string &path) {
    const std::string hint = PageHint(table, path);
    if (!hint.empty()) std::fprintf(stderr, "tlktool: %s\n", hint.c_str());
}

platform::CodePage PageOption(const std::string &name) {
    // Starts as a copy of the active page, which is what an empty name returns; the copy can be
    // changed by Load without touching the page in use.
    platform::CodePage page = platform::CodePage::Active();
    if (!name.empty() && !platform::CodePage::Load(name.c_str(), &page))
        throw UsageError{"unknown or multi-byte code page " + name};
    return page;
}

std::string OutputName(const std::string &path) {
    return path == "-" ? "standard output" : path;
}

void WriteTable(const tlk::TableWriter &table, const std::string &path,
                const std::function<void(Output &)> &report) {
    const bool toStdout = path == "-";
    const bool saying = SaysWhatItWrote(path);
    platform::SafeFile file;
    if (!(toStdout ? file.OpenStandardOutput() : file.Open(path.c_str())))
        throw Failure{OutputName(path) +
                      ": cannot create: " + platform::SystemErrorText(platform::LastErrorCode())};
    // Called by Write when the data is complete and the old file still stands. It must answer with
    // a flag and a text, so a Failure from the report or the Output is caught and handed back, and
    // the old file is kept.
    const auto beforeReplace = [&](std::string *error) {
        try {
            Output out(toStdout ? stderr : stdout);
            report(out);
            // Said of a file only: on standard output the table is the answer.
            if (saying) out.Line(WroteLine(table.Count(), path));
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
    // A sorted map, so the unk1 lines come out in rising order with negative values first.
    std::map<std::int32_t, std::uint32_t> unk1Counts;
    for (std::uint32_t i = 0; i < count; ++i) {
        textBytes += table.GetTextSize(i);
        ++unk1Counts[table.GetUnk1(i)];
    }
    const TLKHeader &header = table.GetHeader();

    Output out;
    char line[128];
    out.Line("file:        " + path);
    // The length is passed because the signature is a fixed array that need not end in a zero
    // byte.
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
        // The width pads an empty string to line the count up with the values above. "unk1 7:" has
        // 7 characters and gets 6 spaces, so its count starts after 13, as on the "entries:" line;
        // longer values get a single space.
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
    HintPage(table, path);
    const std::uint32_t count = table.GetCount();
    // --from equal to the count is allowed and prints nothing.
    if (args.from > count) {
        char text[96];
        std::snprintf(text, sizeof text, "--from %u is past the end of the table (%u entries)",
                      args.from, count);
        throw UsageError{text};
    }
    std::uint32_t last = count;  // one past the last entry to dump
    // Compared by subtraction, which cannot go below zero after the test above, while from + count
    // could wrap. With 10 entries, --from 8 and --count 5, 5 < 2 is false and last stays 10; with
    // --count 1 it becomes 9.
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
    // Every text contains the empty text: that would be a slip, not a search.
    if (args.positional[2].empty()) throw UsageError{"find needs a TEXT that is not empty"};
    TTLK table(path.c_str());
    LoadWhole(table, path);
    // Kept as text instead of being printed at once: if TEXT cannot be written in the page, the
    // hint becomes part of that error, and otherwise it is printed on its own further down.
    const std::string hint = PageHint(table, path);
    std::string pattern;
    platform::TextError error;
    if (!page.FromUtf8(args.positional[2], &pattern, &error))
        throw UsageError{"cannot search for that text: " + error.Describe(page.Name()) + "; " +
                         (hint.empty() ? "--codepage NAME reads the table in another page" : hint)};
    if (!hint.empty()) std::fprintf(stderr, "tlktool: %s\n", hint.c_str());
    // The search compares zero-terminated texts: a zero byte would cut the pattern short.
    if (pattern.find('\0') != std::string::npos)
        throw UsageError{"cannot search for that text: it holds a zero byte"};

    std::uint8_t flags = 0;
    if (args.caseSensitive) flags |= FindCaseSensitive;
    if (args.wholeWord) flags |= FindWholeWords;

    const std::uint32_t count = table.GetCount();
    Output out;
    bool found = false;
    // FindText starts again at entry 0 when asked to start past the end, so the
    // loop stops itself after the last entry.
    for (std::uint32_t start = 0; start < count;) {
        // With 3 entries and a match at 2, start becomes 3 and the loop ends; asked again from 3,
        // FindText would return to entry 0 and --all would never finish.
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
    // stat succeeds for whatever has that name, so without --force a folder or device is refused
    // here too.
    if (!args.force && ::stat(path.c_str(), &st) == 0)
        throw Failure{path + " already exists; add --force to replace it"};
    CheckOutput(path, {});

    // Windows-1252 texts: accented letters, the euro sign, line breaks, quotes and
    // backslashes, entries with only a name and one with nothing at all.
    struct Line {
        const char *text;
        const char *misc;
        std::int32_t unk2;
    };
    // Some literals are cut in two after \xE9 because a hex escape takes in all the hex digits
    // that follow: written together with the next e, it would be read as \xE9e.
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
    // The report is empty, so for a file the only line printed is WriteTable's own, "wrote 8
    // entries to" and the path.
    WriteTable(table, path, [](Output &) {});
    return ExitOk;
}

}  // namespace cli
