#pragma once
// The CSV syntax every CSV reader of this folder follows (RFC 4180): UTF-8, a byte
// order mark before the first line skipped, fields separated by commas, quoted when
// they hold a comma, a quote (doubled inside) or a line break, records ended by LF or
// CR LF, blank lines skipped. Lines go in one at a time, records come out whole.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tlk {

struct CsvWhere {
    std::uint64_t line = 0, column = 0;
};

class CsvScanner {
public:
    // A record's cells and where each begins, and where the record begins.
    using RecordHandler = std::function<void(std::span<std::string> cells,
                                             std::span<const CsvWhere> places, CsvWhere start)>;
    // Failures: "PATH:LINE:COLUMN: what", thrown as InputError. With maxFields (not 0),
    // a record's field beyond it fails with tooMany at that field.
    CsvScanner(std::string path, RecordHandler handler, std::size_t maxFields = 0,
               std::string tooMany = {});

    // The next line with its line break (the last may have none), 1-based.
    void Line(std::string_view line, std::uint64_t lineNumber);
    // After the last line: a record still open ends here.
    void Finish();

    [[noreturn]] void Fail(CsvWhere where, const std::string &what) const;

private:
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

    static bool IsLineEnd(std::string_view line, std::size_t i);
    CsvWhere At(std::size_t i);
    void EndField();
    void EndRecord();

    std::string path_;
    RecordHandler handler_;
    std::size_t maxFields_;
    std::string tooMany_;

    State state_ = State::FieldStart;
    bool first_ = true;
    std::uint64_t lineNumber_ = 0;
    std::string_view line_;
    std::size_t columnOffset_ = 0;
    std::uint64_t column_ = 1;
    std::string cell_;
    std::vector<std::string> cells_;  // kept from record to record: [0, count_) are in use
    std::vector<CsvWhere> where_;
    std::size_t count_ = 0;
    CsvWhere recordStart_, quote_;
};

}  // namespace tlk
