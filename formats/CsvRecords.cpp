/*
 * Splits CSV text into records with a state machine fed one line at a time, and builds two readers
 * on it, one for a file and one for a text in memory. Line keeps its state between calls, so a
 * quoted field may run over several lines; EndField stores each finished cell and EndRecord hands
 * the record to the handler. Finish has to follow the last line, since it delivers a record
 * without a line break and reports a quote left open. Both readers collect into a local vector, so
 * the caller's records stay as they were when an InputError turns into false.
 */
#include "formats/CsvRecords.h"

#include <cstring>

#include "formats/detail/CsvScanner.h"
#include "formats/detail/TextInput.h"

namespace tlk {

// A maxFields of 0 sets no limit; otherwise tooMany is the error text for the first field beyond
// it.
CsvScanner::CsvScanner(std::string path, RecordHandler handler, std::size_t maxFields,
                       std::string tooMany)
    : path_(std::move(path)),
      handler_(std::move(handler)),
      maxFields_(maxFields),
      tooMany_(std::move(tooMany)) {}

// The line must come with its line break, if it has one, because that is what ends a record. At
// reads line_ only during this call, so the caller may reuse the buffer afterwards.
void CsvScanner::Line(std::string_view line, std::uint64_t lineNumber) {
    lineNumber_ = lineNumber;
    std::size_t i = 0;
    if (first_ && line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) i = 3;
    first_ = false;
    line_ = line;
    // Columns count from where the scan starts: a byte order mark is no column.
    columnOffset_ = i;
    column_ = 1;
    const std::size_t n = line.size();
    // Where the line break begins; n for a last line without one.
    std::size_t breakAt = n;
    // For "ab\r\n", n is 4 and breakAt becomes 2. A CR without an LF after it is left in the text.
    if (breakAt > 0 && line[breakAt - 1] == '\n') {
        --breakAt;
        if (breakAt > 0 && line[breakAt - 1] == '\r') --breakAt;
    }
    while (i < n) {
        const char c = line[i];
        switch (state_) {
            case State::FieldStart:
                // The place is noted when a field starts, since EndField and its errors need it
                // when the field may have ended lines later.
                if (where_.size() <= count_) where_.resize(count_ + 1);
                where_[count_] = At(i);
                cell_.clear();
                if (c == '"') {
                    quote_ = At(i);
                    state_ = State::Quoted;
                    ++i;
                } else if (c == ',') {
                    EndField();
                    ++i;
                } else if (IsLineEnd(line, i)) {
                    EndField();
                    EndRecord();
                    i = n;
                } else {
                    // i stays put, so that the Unquoted case takes this same byte as the field's
                    // first.
                    state_ = State::Unquoted;
                }
                break;
            case State::Unquoted: {
                // The field runs to a comma, a quote or the line break.
                std::size_t stop = i;
                while (stop < breakAt && line[stop] != ',' && line[stop] != '"') ++stop;
                cell_.append(line.data() + i, stop - i);
                i = stop;
                // Reached only when the line has no break: the field stays open and Finish ends
                // it.
                if (i == n) break;
                if (line[i] == '"')
                    Fail(At(i),
                         "a quote inside an unquoted field: quote the whole field "
                         "and double the quotes inside it");
                EndField();
                if (i < breakAt) {  // at a comma
                    ++i;
                } else {
                    EndRecord();
                    i = n;
                }
                break;
            }
            case State::Quoted: {
                // Everything up to the next quote is text, commas and line breaks included. With
                // no quote left on this line the state stays Quoted, and the next line is added to
                // the same cell.
                const void *q = std::memchr(line.data() + i, '"', n - i);
                const std::size_t stop = q ? static_cast<const char *>(q) - line.data() : n;
                cell_.append(line.data() + i, stop - i);
                i = stop;
                if (i < n) {
                    state_ = State::AfterQuote;
                    ++i;
                }
                break;
            }
            case State::AfterQuote:
                // A second quote directly after the first stands for one quote in the text and
                // reopens the field: "a""b" is read as a"b.
                if (c == '"') {
                    cell_.push_back('"');
                    state_ = State::Quoted;
                    ++i;
                } else if (c == ',') {
                    EndField();
                    ++i;
                } else if (IsLineEnd(line, i)) {
                    EndField();
                    EndRecord();
                    i = n;
                } else {
                    Fail(At(i),
                         "expected a comma or the end of the line after the "
                         "closing quote");
                }
                break;
        }
    }
    // A line ending in a comma without a line break (the last one): the empty field after
    // it begins where the line ends, should no line follow, and holds nothing (the cell
    // swapped out for the last field holds an earlier record's text).
    if (state_ == State::FieldStart) {
        // This also runs after a complete record, when count_ is 0; the next line then sets
        // where_[0] anew.
        if (where_.size() <= count_) where_.resize(count_ + 1);
        where_[count_] = At(n);
        cell_.clear();
    }
}

void CsvScanner::Finish() {
    if (state_ == State::Quoted)
        Fail(quote_, "the quoted field that starts here has no closing quote");
    // A count above 0 in FieldStart means that the text ended in a comma: "a," gives two fields,
    // the second empty. After a final line break both tests fail and nothing is added.
    if (state_ != State::FieldStart || count_ > 0) {
        EndField();
        EndRecord();
    }
}

bool CsvScanner::IsLineEnd(std::string_view line, std::size_t i) {
    return line[i] == '\n' || (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n');
}

// The place of byte i of the current line; columns are counted on from the last call.
CsvWhere CsvScanner::At(std::size_t i) {
    // UTF-8 continuation bytes are not counted, so in "é," the comma is byte 2 but column 2, not
    // 3. The count only moves forward: i must not be smaller than in an earlier call for the same
    // line.
    for (; columnOffset_ < i; ++columnOffset_)
        if ((static_cast<unsigned char>(line_[columnOffset_]) & 0xC0) != 0x80) ++column_;
    return {lineNumber_, column_};
}

void CsvScanner::EndField() {
    // Tested before the cell is stored; where_[maxFields_] is where the first field too many
    // begins.
    if (maxFields_ != 0 && count_ == maxFields_) Fail(where_[maxFields_], tooMany_);
    if (count_ == 0) recordStart_ = where_[0];
    if (cells_.size() <= count_) cells_.resize(count_ + 1);
    cells_[count_++].swap(cell_);
    state_ = State::FieldStart;
}

void CsvScanner::EndRecord() {
    // The state is reset before the handler runs, so the blank-line return leaves the scanner
    // ready as well.
    const std::size_t count = count_;
    count_ = 0;
    state_ = State::FieldStart;
    // A line holding just "" is one empty cell too and is skipped, while a lone comma makes two
    // cells and is delivered.
    if (count == 1 && cells_[0].empty()) return;  // a blank line
    // The spans show storage that the next record reuses: a handler may swap cells out but must
    // not keep the spans.
    handler_(std::span<std::string>(cells_.data(), count),
             std::span<const CsvWhere>(where_.data(), count), recordStart_);
}

void CsvScanner::Fail(CsvWhere where, const std::string &what) const {
    FailAtLine(path_, where.line, where.column, what);
}

namespace {

// Copies the cells and places, and needs *records to outlive the scanner that holds the handler.
CsvScanner::RecordHandler Collect(std::vector<CsvRecord> *records) {
    return
        [records](std::span<std::string> cells, std::span<const CsvWhere> places, CsvWhere start) {
            CsvRecord &record = records->emplace_back();
            record.cells.assign(cells.begin(), cells.end());
            for (const CsvWhere &p : places) record.places.push_back({p.line, p.column});
            record.start = {start.line, start.column};
        };
}

}  // namespace

bool ReadCsvRecords(const std::string &path, std::vector<CsvRecord> *records, std::string *error) {
    std::vector<CsvRecord> read;
    try {
        LineReader reader(path);
        CsvScanner scanner(path, Collect(&read));
        char *line;
        std::size_t length;
        while (reader.Next(&line, &length))
            scanner.Line(std::string_view(line, length), reader.LineNumber());
        scanner.Finish();
    } catch (const InputError &e) {
        *error = e.text;
        return false;
    }
    *records = std::move(read);
    return true;
}

bool ParseCsvRecords(std::string_view text, const std::string &name,
                     std::vector<CsvRecord> *records, std::string *error) {
    std::vector<CsvRecord> read;
    try {
        CsvScanner scanner(name, Collect(&read));
        std::uint64_t number = 0;
        while (!text.empty()) {
            const std::size_t nl = text.find('\n');
            // The LF stays with its line: "a\nb" is passed on as "a\n" and "b". An empty text
            // makes no call and gives no records.
            const std::size_t length = nl == std::string_view::npos ? text.size() : nl + 1;
            scanner.Line(text.substr(0, length), ++number);
            text.remove_prefix(length);
        }
        scanner.Finish();
    } catch (const InputError &e) {
        *error = e.text;
        return false;
    }
    *records = std::move(read);
    return true;
}

}  // namespace tlk
