#pragma once
// CSV files other than tables (a glossary, say) read by the same rules as the table
// import: UTF-8 with or without a byte order mark, RFC 4180 quoting, LF or CR LF, blank
// lines skipped. Records come whole, each cell with the place it begins at.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tlk {

struct CsvRecord {
    struct Place {
        std::uint64_t line = 0, column = 0;  // 1-based; columns in characters
    };
    std::vector<std::string> cells;  // UTF-8 as written
    std::vector<Place> places;       // where each cell begins
    Place start;                     // where the record begins
};

// Every record of the file at path (a UTF-8 name). False with the reason in *error:
// "PATH: cannot open: ..." or "PATH:LINE:COLUMN: what was expected".
bool ReadCsvRecords(const std::string &path, std::vector<CsvRecord> *records, std::string *error);
// The same for a text in memory, called `name` in errors.
bool ParseCsvRecords(std::string_view text, const std::string &name,
                     std::vector<CsvRecord> *records, std::string *error);

}  // namespace tlk
