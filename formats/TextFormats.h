#pragma once
// Talk tables in and out as text: JSON lines, CSV and gettext PO. One exporter and
// one importer serve the command-line tool and the editor alike; each returns
// success plus an error text and writes nothing on failure.
//
// Export then import gives back exactly the table that saving it unchanged gives:
// every record field a save writes travels with its entry, left out while it holds
// the value a save would compute anyway. Bytes a format cannot carry are spelled as
// the private-use character U+F700 + byte (platform::CodePage::RawByteBase).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

class TTLK;

namespace tlk {

class TableImage;

enum class TextFormat { JsonLines, Csv, Po };

// "jsonl", "csv" or "po"; false for any other name.
bool ParseTextFormat(std::string_view name, TextFormat *format);
// From a path's extension: .jsonl, .csv, .po or .pot; false for any other.
bool TextFormatOfPath(std::string_view path, TextFormat *format);

struct ExportOptions {
    bool bom = false;  // CSV: begin with a UTF-8 byte order mark, for spreadsheet programs
};

// Receives the exported text piece by piece; returns false (with the reason in
// *error) when it cannot take it.
using TextSink = std::function<bool(std::string_view piece, std::string *error)>;

// Writes the table (loading it first if needed) in the format to sink.
bool WriteText(TTLK &table, const platform::CodePage &page, TextFormat format,
               const ExportOptions &options, const TextSink &sink, std::string *error);

// Writes the table to path: into a temporary file beside it that replaces path only
// once complete, so on failure nothing is written and an existing file stays as it was.
bool ExportTable(TTLK &table, const platform::CodePage &page, TextFormat format,
                 const ExportOptions &options, const std::string &path, std::string *error);

struct ImportOptions {
    // PO: the table the PO was made from. Its entries are the result's, with the
    // translated messages' texts in place of theirs.
    TTLK *base = nullptr;
    // PO: the page base was read in, when not the page the table is imported in. Each
    // msgid is compared with base's text in this page; an untranslated entry gets its
    // text in the import's page, or keeps its bytes where that page lacks a character
    // (its index then goes to keptBytes).
    const platform::CodePage *basePage = nullptr;
    std::vector<std::uint32_t> *keptBytes = nullptr;
    // JSON lines and CSV: each entry's index must be the next number (0, 1, 2, ...).
    // Off, the indexes are read but not checked, and the entries are taken in order.
    bool checkIndexes = true;
};

// Reads path into *into, which becomes an unnamed, modified table holding exactly the
// imported records (see TTLK::Adopt). On failure *into is unchanged and *error says
// "FILE:LINE:COLUMN: what was expected".
bool ImportTable(const std::string &path, TextFormat format, const platform::CodePage &page,
                 const ImportOptions &options, TTLK *into, std::string *error);
// The same into an image, for callers that take the entries further themselves.
bool ReadText(const std::string &path, TextFormat format, const platform::CodePage &page,
              const ImportOptions &options, TableImage *image, std::string *error);

}  // namespace tlk
