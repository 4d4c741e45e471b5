/*
 * Routes a talk table to the writer or reader of one text format and turns table and input
 * exceptions into a false result with an error text. Exporting goes from ExportTable through
 * WriteText, which loads the table and has the format's writer fill a Pieces object whose sink
 * writes a SafeFile. Importing goes from ImportTable through ReadText, which fills a TableImage
 * that the target table then adopts.
 */
#include "formats/TextFormats.h"

#include "formats/JsonLines.h"
#include "formats/detail/TextReaders.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "tlk/TTLK.h"
#include "tlk/TableImage.h"

namespace tlk {

namespace {

std::string SystemReason() {
    return platform::SystemErrorText(platform::LastErrorCode());
}

// Runs f; a table error or an input error becomes *error and false.
template <typename F>
bool Guarded(std::string *error, F &&f) {
    try {
        f();
        return true;
    } catch (const InputError &e) {
        *error = e.text;
    } catch (GlobalExceptions::Exception *e) {
        *error = e->GetErrorText();
        // The exception arrives as a pointer, so this handler frees it once its text is in *error.
        delete e;
    }
    return false;
}

}  // namespace

bool ParseTextFormat(std::string_view name, TextFormat *format) {
    if (name == "jsonl")
        *format = TextFormat::JsonLines;
    else if (name == "csv")
        *format = TextFormat::Csv;
    else if (name == "po")
        *format = TextFormat::Po;
    else
        return false;
    return true;
}

bool TextFormatOfPath(std::string_view path, TextFormat *format) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: in "dir.v2/table" the dot is at 3 and
    // the slash at 6, so the path has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    std::string extension(path.substr(dot + 1));
    for (char &c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (extension == "pot") extension = "po";
    return ParseTextFormat(extension, format);
}

void WriteJsonLines(TTLK &table, const platform::CodePage &page, Pieces &out) {
    JsonLineWriter writer(page, JsonLineWriter::Fields::Lossless);
    const std::uint32_t count = table.GetCount();
    for (std::uint32_t i = 0; i < count; ++i)
        writer.Write(table, i, [&](std::string_view piece) {
            out.Append(piece);
            out.Ready();
        });
}

bool WriteText(TTLK &table, const platform::CodePage &page, TextFormat format,
               const ExportOptions &options, const TextSink &sink, std::string *error) {
    return Guarded(error, [&] {
        table.LoadData();
        Pieces out(sink);
        switch (format) {
            case TextFormat::JsonLines:
                WriteJsonLines(table, page, out);
                break;
            case TextFormat::Csv:
                WriteCsv(table, page, options.bom, out);
                break;
            case TextFormat::Po:
                WritePo(table, page, out);
                break;
        }
        // Flushing inside the guarded block lets a table or input error raised here still fail the
        // export, before ExportTable commits the file.
        out.Flush();
    });
}

bool ExportTable(TTLK &table, const platform::CodePage &page, TextFormat format,
                 const ExportOptions &options, const std::string &path, std::string *error) {
    platform::SafeFile file;
    if (!file.Open(path.c_str())) {
        *error = path + ": cannot create: " + SystemReason();
        return false;
    }
    const TextSink sink = [&](std::string_view piece, std::string *reason) {
        if (file.Write(piece.data(), piece.size())) return true;
        *reason = path + ": cannot write: " + SystemReason();
        return false;
    };
    if (!WriteText(table, page, format, options, sink, error)) {
        file.Discard();
        return false;
    }
    // Reached only when WriteText succeeded, so a partly written file is discarded above and never
    // committed.
    if (file.Commit() != platform::SafeFile::CommitResult::Ok) {
        *error = path + ": cannot write: " + SystemReason();
        return false;
    }
    return true;
}

bool ReadText(const std::string &path, TextFormat format, const platform::CodePage &page,
              const ImportOptions &options, TableImage *image, std::string *error) {
    // Checked before anything is read, because the PO case below dereferences options.base.
    if (format == TextFormat::Po && options.base == nullptr) {
        *error = path + ": a PO file is read onto the table it was made from; none was given";
        return false;
    }
    const bool ok = Guarded(error, [&] {
        if (options.base != nullptr) options.base->LoadData();
        LineReader reader(path);
        switch (format) {
            case TextFormat::JsonLines:
                ReadJsonLines(reader, page, options.checkIndexes, *image);
                break;
            case TextFormat::Csv:
                ReadCsv(reader, page, options.checkIndexes, *image);
                break;
            case TextFormat::Po:
                ReadPo(reader, page, *options.base,
                       options.basePage != nullptr ? *options.basePage : page, *image,
                       options.keptBytes);
                break;
        }
    });
    // Errors from LineReader and FailAt already begin with the path, and those containing
    // "Reason:" are left as they are. Others get the path here, so "not enough memory for the
    // table" becomes "a.csv: not enough memory for the table".
    if (!ok && error->rfind(path + ":", 0) != 0 && error->find("Reason:") == std::string::npos)
        *error = path + ": " + *error;
    return ok;
}

bool ImportTable(const std::string &path, TextFormat format, const platform::CodePage &page,
                 const ImportOptions &options, TTLK *into, std::string *error) {
    // The records collect in a local image, so a read that fails halfway drops the image and has
    // not touched *into.
    TableImage image;
    if (!ReadText(path, format, page, options, &image, error)) return false;
    return Guarded(error, [&] { into->Adopt(image); });
}

}  // namespace tlk
