// tlktool export and import: a table to text and back, through the core's formats.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/Commands.h"
#include "formats/TextFormats.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "tlk/TableView.h"
#include "tlk/TableWriter.h"

namespace cli {

namespace {

// --format if given, else the one the path's extension names.
tlk::TextFormat ChooseFormat(const Args &args, const std::string &path, const char *which) {
    // Set only by a parser that succeeded; both failures throw, so no caller gets an unset format.
    // The argument which is used just for the message.
    tlk::TextFormat format;
    if (!args.format.empty()) {
        if (!tlk::ParseTextFormat(args.format, &format))
            throw UsageError{"unknown format " + args.format + "; expected jsonl, csv or po"};
        return format;
    }
    if (!tlk::TextFormatOfPath(path, &format))
        throw UsageError{std::string("cannot tell the format from the name of ") + which + " " +
                         path + "; add --format jsonl, csv or po"};
    return format;
}

}  // namespace

int RunExport(const Args &args) {
    if (args.positional.size() != 2)
        throw UsageError{"usage: tlktool export TABLE [-o OUT] [--format jsonl|csv|po] [--bom]"};
    const std::string &path = args.positional[1];
    tlk::TextFormat format = tlk::TextFormat::JsonLines;
    // Standard output without --format keeps JSON lines. With "-" ChooseFormat is called only if
    // --format is given, so it never looks for an extension on "-"; a real path goes by its
    // extension unless --format overrides it.
    if ((!args.output.empty() && args.output != "-") || !args.format.empty())
        format = ChooseFormat(args, args.output, "the output");
    // Has to wait until the format is settled, since CSV may come from the extension alone.
    if (args.bom && format != tlk::TextFormat::Csv) throw UsageError{"--bom belongs to CSV"};
    tlk::ExportOptions options;
    options.bom = args.bom;

    const bool toFile = !args.output.empty() && args.output != "-";
    // Checked before the table is loaded, so that an export over its own input is caught early.
    if (toFile) CheckOutput(args.output, {path});
    const bool saying = toFile && SaysWhatItWrote(args.output);
    const platform::CodePage &page = platform::CodePage::Active();
    TTLK table(path.c_str());
    LoadWhole(table, path);
    std::string error;
    if (toFile) {
        if (!tlk::ExportTable(table, page, format, options, args.output, &error))
            throw Failure{error};
        // The line is printed only for a file; on standard output it would end up within the
        // exported text.
        if (saying) {
            Output out;
            out.Line(WroteLine(table.GetCount(), args.output));
            out.Finish();
        }
        return ExitOk;
    }
    // Tells WriteText of a short write by returning false with a reason. errno is read right after
    // fwrite, before another call can change it.
    const tlk::TextSink toStdout = [](std::string_view piece, std::string *reason) {
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        *reason = std::string("cannot write the output: ") + std::strerror(errno);
        return false;
    };
    if (!tlk::WriteText(table, page, format, options, toStdout, &error)) throw Failure{error};
    // The stream is buffered, so a full disk may show only when the last bytes are flushed;
    // without this check a cut-off export would end with ExitOk.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Failure{std::string("cannot write the output: ") + std::strerror(errno)};
    return ExitOk;
}

int RunImport(const Args &args) {
    const char *usage =
        "usage: tlktool import TEXTFILE -o TABLE [--format jsonl|csv|po] [--base TABLE] "
        "[--base-codepage NAME] [--force]";
    if (args.positional.size() != 2) throw UsageError{usage};
    NeedOutput(args);
    const std::string &path = args.positional[1];
    const tlk::TextFormat format = ChooseFormat(args, path, "the input");
    const bool po = format == tlk::TextFormat::Po;
    // The option checks build on each other: --base is accepted only with PO, so --force and
    // --base-codepage, which need --base, are limited to PO as well.
    if (po && args.base.empty())
        throw UsageError{"a PO file is read onto the table it was made from: add --base TABLE"};
    if (!po && !args.base.empty()) throw UsageError{"--base belongs to PO files"};
    if (args.force && args.base.empty()) throw UsageError{"--force belongs to a PO file's --base"};
    if (args.base.empty() && !args.baseCodePage.empty())
        throw UsageError{"--base-codepage belongs to a PO file's --base"};
    const platform::CodePage &page = platform::CodePage::Active();
    const platform::CodePage basePage = PageOption(args.baseCodePage);
    // A PO import reads two files, so OUT is checked against the base table too.
    CheckOutput(args.output,
                po ? std::vector<std::string>{path, args.base} : std::vector<std::string>{path});

    // Constructed for every format but loaded only for PO; otherwise options.base is left unset.
    TTLK base(args.base.c_str());
    tlk::ImportOptions options;
    std::vector<std::uint32_t> keptBytes;
    if (po) {
        try {
            base.LoadData();
        } catch (GlobalExceptions::Exception *e) {
            FailAbout(args.base, e);
        }
        ReportDamage(base, args.base, !args.force);
        // The options hold pointers to these locals, which therefore have to live until
        // ImportTable returns.
        options.base = &base;
        options.basePage = &basePage;
        options.keptBytes = &keptBytes;
    }
    TTLK table;
    std::string error;
    if (!tlk::ImportTable(path, format, page, options, &table, &error)) throw Failure{error};
    // Stays empty for JSON lines and CSV, which get no pointer to it. This is a warning on
    // standard error, and the import goes on.
    if (!keptBytes.empty()) {
        std::string entries;
        // Names at most ten entries: with 12 kept, the list has the first ten numbers and then ",
        // ...".
        for (std::size_t k = 0; k < keptBytes.size() && k < 10; ++k)
            entries += (k == 0 ? "" : ", ") + std::to_string(keptBytes[k]);
        if (keptBytes.size() > 10) entries += ", ...";
        std::fprintf(stderr,
                     "tlktool: %zu untranslated %s (%s) keep%s the bytes of %s: %s has no "
                     "character for some of their letters\n",
                     keptBytes.size(), keptBytes.size() == 1 ? "entry" : "entries", entries.c_str(),
                     keptBytes.size() == 1 ? "s" : "", basePage.Name().c_str(),
                     page.Name().c_str());
    }
    // The records exactly as imported, through a temporary file that replaces OUT only
    // once complete and reported.
    const tlk::TableView view(table);
    tlk::TableWriter writer;
    // Every record is kept in index order, so entry i of the import is entry i of OUT.
    for (std::uint32_t i = 0; i < view.Count(); ++i) writer.Keep(view, i);
    // The import has nothing to list, so the report is empty.
    WriteTable(writer, args.output, [](Output &) {});
    return ExitOk;
}

}  // namespace cli
