// tlktool recover: the editor's unsaved changes, found in its recovery folder after a
// crash, listed or replayed onto their table and written to a file of the user's choice.
#include <cstdio>
#include <ctime>

#include "cli/Commands.h"
#include "journal/Journal.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "tlk/TTLK.h"

namespace cli {

namespace {

const char Usage[] =
    "usage: tlktool recover --list [--folder DIR]\n"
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
    for (const tlk::JournalInfo &info : tlk::FindJournals(folder)) {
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

bool EndsWith(const std::string &text, const char *end) {
    const std::string tail(end);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void WriteBytes(const std::string &bytes, const std::string &path) {
    platform::SafeFile file;
    if (!(path == "-" ? file.OpenStandardOutput() : file.Open(path.c_str())))
        throw Failure{"cannot create " + OutputName(path) + ": " +
                      platform::SystemErrorText(platform::LastErrorCode())};
    if (!file.Write(bytes.data(), bytes.size())) {
        const int code = platform::LastErrorCode();
        file.Discard();
        throw Failure{"cannot write " + OutputName(path) + ": " + platform::SystemErrorText(code)};
    }
    if (file.Commit() != platform::SafeFile::CommitResult::Ok)
        throw Failure{"cannot write " + OutputName(path) + ": " +
                      platform::SystemErrorText(platform::LastErrorCode())};
}

}  // namespace

int RunRecover(const Args &args) {
    if (args.list) {
        if (args.positional.size() != 1 || !args.output.empty()) throw UsageError{Usage};
        const std::string folder = args.folder.empty() ? tlk::DefaultJournalFolder() : args.folder;
        if (folder.empty()) throw Failure{"no data folder: give one with --folder"};
        return List(folder);
    }
    if (args.positional.size() != 2 || args.output.empty() || !args.folder.empty())
        throw UsageError{Usage};
    const std::string &path = args.positional[1];
    const std::string &output = args.output;

    tlk::JournalReader reader;
    std::string error;
    if (!reader.Open(path, &error)) throw Failure{error};
    if (reader.WriterAlive())
        throw Failure{path + " is still being written by process " +
                      std::to_string(reader.Header().pid) + ": it belongs to that editor"};
    if (reader.TornBytes() != 0)
        std::fprintf(stderr, "tlktool: %s: the last change was cut off and is dropped\n",
                     path.c_str());

    const bool jsonl =
        args.format == "jsonl" || (args.format.empty() && EndsWith(output, ".jsonl"));
    if (!args.format.empty() && args.format != "jsonl" && args.format != "tlk")
        throw UsageError{"recover: unknown format " + args.format + "; expected tlk or jsonl"};
    if (jsonl) {
        // The journal's own page, which its texts were typed in; else the chosen one.
        platform::CodePage page = platform::CodePage::Active();
        const std::string &name = reader.Header().base.codePage;
        if (!args.codePage.empty() || name.empty() ||
            !platform::CodePage::Load(name.c_str(), &page))
            page = platform::CodePage::Active();
        std::string lines;
        if (!reader.ExportEntries(page, &lines, &error)) throw Failure{path + ": " + error};
        WriteBytes(lines, output);
        std::fprintf(output == "-" ? stderr : stdout, "wrote the entries of %s to %s\n",
                     Changes(reader.Steps().size()).c_str(), OutputName(output).c_str());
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
    std::printf("recovered %s: wrote %u entries to %s\n", Changes(reader.Steps().size()).c_str(),
                table.LoadedCount(), output.c_str());
    return ExitOk;
}

}  // namespace cli
