// tlktool export and import: a table to text and back, through the core's formats.
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    if ((!args.output.empty() && args.output != "-") || !args.format.empty())
        format = ChooseFormat(args, args.output, "the output");
    if (args.bom && format != tlk::TextFormat::Csv) throw UsageError{"--bom belongs to CSV"};
    tlk::ExportOptions options;
    options.bom = args.bom;

    const platform::CodePage &page = platform::CodePage::Active();
    TTLK table(path.c_str());
    LoadWhole(table, path);
    std::string error;
    if (!args.output.empty() && args.output != "-") {
        if (!tlk::ExportTable(table, page, format, options, args.output, &error))
            throw Failure{error};
        return ExitOk;
    }
    const tlk::TextSink toStdout = [](std::string_view piece, std::string *reason) {
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        *reason = std::string("cannot write the output: ") + std::strerror(errno);
        return false;
    };
    if (!tlk::WriteText(table, page, format, options, toStdout, &error)) throw Failure{error};
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Failure{std::string("cannot write the output: ") + std::strerror(errno)};
    return ExitOk;
}

int RunImport(const Args &args) {
    const char *usage =
        "usage: tlktool import TEXTFILE -o TABLE [--format jsonl|csv|po] [--base TABLE]";
    if (args.positional.size() != 2 || args.output.empty()) throw UsageError{usage};
    const std::string &path = args.positional[1];
    const tlk::TextFormat format = ChooseFormat(args, path, "the input");
    const bool po = format == tlk::TextFormat::Po;
    if (po && args.base.empty())
        throw UsageError{"a PO file is read onto the table it was made from: add --base TABLE"};
    if (!po && !args.base.empty()) throw UsageError{"--base belongs to PO files"};

    TTLK base(args.base.c_str());
    tlk::ImportOptions options;
    if (po) {
        LoadWhole(base, args.base);
        options.base = &base;
    }
    TTLK table;
    std::string error;
    if (!tlk::ImportTable(path, format, platform::CodePage::Active(), options, &table, &error))
        throw Failure{error};
    // The records exactly as imported, through a temporary file that replaces OUT only
    // once complete and reported.
    const tlk::TableView view(table);
    tlk::TableWriter writer;
    for (std::uint32_t i = 0; i < view.Count(); ++i) writer.Keep(view, i);
    WriteTable(writer, args.output, [&](Output &out) {
        out.Line("wrote " + std::to_string(writer.Count()) + " entries to " +
                 OutputName(args.output));
    });
    return ExitOk;
}

}  // namespace cli
