// tlktool recover: the editor's unsaved changes, found in its recovery folder after a
// crash, listed or replayed onto their table and written to a file of the user's choice.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cli/Commands.h"
#include "formats/TextFormats.h"
#include "journal/Journal.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "tlk/TTLK.h"

namespace cli {

namespace {

const char Usage[] =
    "usage: tlktool recover --list [--folder DIR]\n"
    "       tlktool recover --discard JOURNAL\n"
    "       tlktool recover JOURNAL -o OUT    (OUT.jsonl: the entries the journal holds)";

std::string LocalTime(std::int64_t nanoseconds) {
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1000000000);
    char text[64] = "";
    if (const std::tm *local = std::localtime(&seconds))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

std::string Changes(std::size_t n) {
    return n == 1 ? "1 change" : std::to_string(n) + " changes";
}

int List(const std::string &folder) {
    Output out;
    const std::vector<tlk::JournalInfo> journals = tlk::FindJournals(folder);
    if (journals.empty()) std::fprintf(stderr, "no journals in %s\n", folder.c_str());
    for (const tlk::JournalInfo &info : journals) {
        if (!info.error.empty()) {
            out.Line(info.path + ": cannot be read: " + info.error);
            continue;
        }
        const tlk::JournalBase &base = info.header.base;
        std::string line = info.path + ": unsaved changes to " +
                           (base.hasFile ? base.path : std::string("an unnamed table")) + " from " +
                           LocalTime(info.header.started) + " (" + Changes(info.steps) + ")";
        if (info.writerAlive)
            line += "; still being written by process " + std::to_string(info.header.pid);
        if (info.tornBytes != 0) line += "; the last change was cut off and is dropped";
        if (base.hasFile && !info.writerAlive) {
            tlk::JournalReader reader;
            std::string error, reason;
            if (reader.Open(info.path, &error) && !reader.BaseUnchanged(&reason))
                line += "; cannot be restored: " + reason;
        }
        out.Line(line);
    }
    out.Finish();
    return ExitOk;
}

void WriteBytes(const std::string &bytes, const std::string &path) {
    platform::SafeFile file;
    if (!(path == "-" ? file.OpenStandardOutput() : file.Open(path.c_str())))
        throw Failure{OutputName(path) +
                      ": cannot create: " + platform::SystemErrorText(platform::LastErrorCode())};
    if (!file.Write(bytes.data(), bytes.size())) {
        const int code = platform::LastErrorCode();
        file.Discard();
        throw Failure{OutputName(path) + ": cannot write: " + platform::SystemErrorText(code)};
    }
    if (file.Commit() != platform::SafeFile::CommitResult::Ok)
        throw Failure{OutputName(path) +
                      ": cannot write: " + platform::SystemErrorText(platform::LastErrorCode())};
}

// Opens a journal that no running editor writes any more: one it still writes is that
// editor's own.
void OpenLeftJournal(const std::string &path, tlk::JournalReader &reader) {
    std::string error;
    if (!reader.Open(path, &error)) throw Failure{error};
    if (reader.WriterAlive())
        throw Failure{path + " is still being written by process " +
                      std::to_string(reader.Header().pid) + ": it belongs to that editor"};
}

// Deletes a journal, as the editor's Discard does; never one that an editor still writes.
int Discard(const std::string &path) {
    tlk::JournalReader reader;
    OpenLeftJournal(path, reader);
    if (!platform::RemoveFile(path.c_str()))
        throw Failure{path +
                      ": cannot remove: " + platform::SystemErrorText(platform::LastErrorCode())};
    std::printf("removed %s (%s)\n", path.c_str(), Changes(reader.Steps().size()).c_str());
    return ExitOk;
}

}  // namespace

int RunRecover(const Args &args) {
    if (args.list) {
        if (args.positional.size() != 1 || !args.output.empty() || !args.discard.empty())
            throw UsageError{Usage};
        const std::string folder = args.folder.empty() ? tlk::DefaultJournalFolder() : args.folder;
        if (folder.empty()) throw Failure{"no data folder: give one with --folder"};
        // A folder named by hand that is not there is a slip; the editor's own is made
        // only when it first keeps a journal.
        std::error_code ec;
        if (!args.folder.empty() &&
            !std::filesystem::is_directory(std::filesystem::u8path(folder), ec))
            throw Failure{folder + ": no such folder"};
        return List(folder);
    }
    if (!args.discard.empty()) {
        if (args.positional.size() != 1 || !args.output.empty() || !args.folder.empty())
            throw UsageError{Usage};
        return Discard(args.discard);
    }
    if (args.positional.size() != 2 || !args.folder.empty()) throw UsageError{Usage};
    NeedOutput(args);
    const std::string &path = args.positional[1];
    const std::string &output = args.output;
    // The format the name says, as export has it; a name that says another is refused
    // rather than given a table's bytes.
    if (!args.format.empty() && args.format != "jsonl" && args.format != "tlk")
        throw UsageError{"recover: unknown format " + args.format + "; expected tlk or jsonl"};
    tlk::TextFormat named;
    const bool textName = tlk::TextFormatOfPath(output, &named);
    if (args.format.empty() && textName && named != tlk::TextFormat::JsonLines)
        throw UsageError{"recover writes a table or JSON lines, not " + output +
                         "; name OUT .tlk or .jsonl, or add --format tlk|jsonl"};
    const bool jsonl = args.format == "jsonl" || (args.format.empty() && textName);
    // The table named in the journal may be the output: the user names it on purpose.
    CheckOutput(output, {path});

    tlk::JournalReader reader;
    OpenLeftJournal(path, reader);
    std::string error;
    if (reader.TornBytes() != 0)
        std::fprintf(stderr, "tlktool: %s: the last change was cut off and is dropped\n",
                     path.c_str());

    if (jsonl) {
        // The journal's own page, which its texts were typed in; else the chosen one.
        platform::CodePage page = platform::CodePage::Active();
        const std::string &name = reader.Header().base.codePage;
        if (!args.codePage.empty() || name.empty() ||
            !platform::CodePage::Load(name.c_str(), &page))
            page = platform::CodePage::Active();
        std::string lines;
        if (!reader.ExportEntries(page, &lines, &error)) throw Failure{path + ": " + error};
        const bool saying = SaysWhatItWrote(output);
        WriteBytes(lines, output);
        if (saying) {
            std::uint64_t entries = 0;
            for (const char c : lines) entries += c == '\n';
            std::printf("%s\n", WroteLine(entries, output).c_str());
        }
        return ExitOk;
    }

    if (output == "-") throw UsageError{"recover writes a table to a file, not to standard output"};
    TTLK table;
    if (!reader.Recover(table, &error)) {
        if (!reader.BaseUnchanged(&error))
            throw Failure{error +
                          "; the entries the journal holds can be saved with -o FILE.jsonl"};
        throw Failure{path + ": " + error};
    }
    try {
        table.SaveTable(output.c_str());
    } catch (GlobalExceptions::Exception *e) {
        FailAbout(output, e);
    }
    std::printf("%s (%s recovered)\n", WroteLine(table.LoadedCount(), output).c_str(),
                Changes(reader.Steps().size()).c_str());
    // Written over its own table, the journal is done with, as after a save in the
    // editor; else it stays until discarded.
    const tlk::JournalBase &base = reader.Header().base;
    std::error_code ec;
    if (base.hasFile && std::filesystem::equivalent(std::filesystem::u8path(base.path),
                                                    std::filesystem::u8path(output), ec)) {
        if (platform::RemoveFile(path.c_str()))
            std::printf("removed %s: its changes are in %s\n", path.c_str(), output.c_str());
    } else {
        std::printf("kept %s: tlktool recover --discard %s removes it\n", path.c_str(),
                    path.c_str());
    }
    return ExitOk;
}

}  // namespace cli
