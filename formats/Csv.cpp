// Entries as CSV (RFC 4180): UTF-8, a header row naming the columns, records ended
// by CR LF, fields quoted when they hold a comma, a quote or a line break. Every
// record has every column; a cell is empty where its field holds its plain value.
#include <array>
#include <cstring>
#include <span>

#include "formats/ByteSpelling.h"
#include "formats/detail/CsvScanner.h"
#include "formats/detail/PlainFields.h"
#include "formats/detail/TextReaders.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace {

// Holds the same names in the same order as ColumnNames: the writer emits this line whole, while
// the reader compares its cells with the array one by one.
constexpr const char *Header = "index,misc,unk1,unk2,null,offset,text";
constexpr std::size_t Columns = 7;
// The values follow the header's order, since they index cells_, where_ and ColumnNames.
enum Column { Index, Misc, Unk1, Unk2, Null, Offset, Text };
constexpr const char *ColumnNames[Columns] = {"index", "misc",   "unk1", "unk2",
                                              "null",  "offset", "text"};

// A zero byte cuts a cell short in spreadsheet programs: it takes its raw spelling.
const platform::CodePage::ByteSet &RawBytes() {
    static const platform::CodePage::ByteSet raw{1};
    return raw;
}

// Inside a quoted cell a quote is doubled; an unquoted cell holds none.
std::string CsvEscape(char32_t c) {
    return c == '"' ? "\"\"" : "";
}

// Cells in UTF-8, quoted when they hold a comma, a quote or a line break.
class CellWriter {
public:
    explicit CellWriter(const platform::CodePage &page) : spelling_(page, RawBytes(), CsvEscape) {
        for (int b = 0; b < 256; ++b) {
            const char32_t c = spelling_.Character(static_cast<std::uint8_t>(b));
            // Decided once for each byte from the character the page gives it, so that NeedsQuotes
            // needs a single lookup per byte.
            quoted_[b] = c == ',' || c == '"' || c == '\r' || c == '\n';
        }
    }

    bool NeedsQuotes(const char *bytes, std::size_t length) const {
        bool quote = false;
        for (std::size_t i = 0; i < length; ++i)
            quote |= quoted_[static_cast<std::uint8_t>(bytes[i])];
        return quote;
    }

    // out has room for ByteSpelling::MaxLength bytes per byte, and the two quotes.
    char *Write(const char *bytes, std::size_t length, char *out) const {
        // The two enclosing quotes go straight to out, past the spelling table, which would double
        // them.
        const bool quote = NeedsQuotes(bytes, length);
        if (quote) *out++ = '"';
        out = spelling_.Write(bytes, length, out);
        if (quote) *out++ = '"';
        return out;
    }

    // A cell of any length, written a piece at a time.
    void Write(const char *bytes, std::size_t length, Pieces &pieces) const {
        // Pieces of 65536 bytes keep the room asked for at once to 8 * 65536 = 524288 bytes,
        // however long the cell is. A cut may fall between any two bytes, since each is spelled on
        // its own.
        constexpr std::size_t Piece = std::size_t{1} << 16;
        // Settled over the whole cell before the first piece goes out, because an opening quote
        // cannot be added later.
        const bool quote = NeedsQuotes(bytes, length);
        if (quote) pieces.Append("\"");
        while (length > 0) {
            const std::size_t n = length < Piece ? length : Piece;
            pieces.Commit(spelling_.Write(bytes, n, pieces.Room(ByteSpelling::MaxLength * n)));
            pieces.Ready();
            bytes += n;
            length -= n;
        }
        if (quote) pieces.Append("\"");
    }

private:
    ByteSpelling spelling_;
    std::array<bool, 256> quoted_{};
};

// A comma, then the number unless it holds its plain value.
char *PutField(char *out, std::int64_t value, bool plain) {
    *out++ = ',';
    return plain ? out : PutNumber(out, value);
}

}  // namespace

void WriteCsv(TTLK &table, const platform::CodePage &page, bool bom, Pieces &pieces) {
    if (bom) pieces.Append("\xEF\xBB\xBF");
    pieces.Append(Header);
    pieces.Append("\r\n");
    const CellWriter cells(page);
    // The sum of the sizes of the entries before this one, from which PlainOffset works: sizes 5,
    // 0 and 7 give positions 0, 5 and 5. CsvReader keeps the same sum in position_, so that an
    // empty offset cell gets back the value left out here.
    std::uint32_t position = 0;
    const std::uint32_t count = table.GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const TLKEntry &record = table.GetRecord(i);
        const std::size_t misc = MiscLength(record);
        // The numbers, commas and quotes take less than 80 bytes; the text goes on its own.
        char *out = pieces.Room(80 + ByteSpelling::MaxLength * misc);
        // The index and the offset take at most 10 digits, the two signed numbers 11 characters
        // each, null 5, the commas 6 and the quotes 2: 55 in all.
        out = PutNumber(out, i);
        *out++ = ',';
        out = cells.Write(record.Misc, misc, out);
        out = PutField(out, record.Unk1, record.Unk1 == PlainUnk1(record.Size, record.Misc[0]));
        out = PutField(out, record.Unk2, record.Unk2 == 0);
        out = PutField(out, record.Null, record.Null == 0);
        out = PutField(out, record.Offset, record.Offset == PlainOffset(record.Size, position));
        *out++ = ',';
        // The room is handed back before the text is written, since the piecewise Write asks
        // pieces for room of its own.
        pieces.Commit(out);
        if (record.Size != 0) cells.Write(table.GetText(i), record.Size, pieces);
        pieces.Append("\r\n");
        position += record.Size;
        pieces.Ready();
    }
}

namespace {

// Turns lines into table entries: Run feeds the scanner, the scanner calls Record for each record
// that is not blank, and Record passes all but the header on to AddEntry. An error ends the
// reading at once through Fail.
class CsvReader {
public:
    // The handler holds this, so the object has to stay where it was built as long as scanner_ is
    // in use.
    CsvReader(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
              TableImage &image)
        : reader_(reader),
          page_(page),
          checkIndexes_(checkIndexes),
          image_(image),
          scanner_(
              reader.Path(),
              [this](std::span<std::string> cells, std::span<const CsvWhere> places,
                     CsvWhere start) { Record(cells, places, start); },
              Columns,
              std::string("more fields than the ") + std::to_string(Columns) + " columns " +
                  Header) {}

    void Run() {
        char *line;
        std::size_t length;
        while (reader_.Next(&line, &length))
            scanner_.Line(std::string_view(line, length), reader_.LineNumber());
        // Finish may still deliver a last record without a line break, so header_ can be tested
        // only after it. It is still set then if no record came, as with an empty file or one of
        // blank lines.
        scanner_.Finish();
        if (header_) Fail({1, 1}, std::string("expected the header row ") + Header);
    }

private:
    void Record(std::span<std::string> cells, std::span<const CsvWhere> places, CsvWhere start) {
        const std::size_t count = cells.size();
        if (header_) {
            // The count is tested before the cell is read, so a short header fails at the first
            // column instead of reading past its cells.
            for (std::size_t c = 0; c < Columns; ++c)
                if (count != Columns || cells[c] != ColumnNames[c])
                    Fail(start, std::string("expected the header row ") + Header);
            header_ = false;
            return;
        }
        // Only too few fields get this far: the scanner itself fails on an eighth.
        if (count != Columns)
            Fail(start, std::to_string(count) + " fields where the " + std::to_string(Columns) +
                            " columns " + Header + " are expected");
        for (std::size_t c = 0; c < Columns; ++c) {
            // Swapping avoids a copy and gives the scanner the previous record's buffers to fill
            // again; it clears a cell before adding to it.
            cells_[c].swap(cells[c]);
            where_[c] = places[c];
        }
        recordStart_ = start;
        AddEntry();
    }

    // An empty cell yields plain. A minus is skipped only where min is negative; elsewhere it
    // fails the digit test, as a plus or a space does.
    std::int64_t Number(Column column, std::int64_t min, std::int64_t max, std::int64_t plain) {
        const std::string &cell = cells_[column];
        if (cell.empty()) return plain;
        std::size_t i = cell[0] == '-' && min < 0 ? 1 : 0;
        std::int64_t value = 0;
        // At least one digit is needed, so "-" alone fails. At most 10 are taken, leading zeros
        // included, which keeps value at or below 9999999999 and far from overflow before the
        // range is tested.
        bool ok = i < cell.size() && cell.size() - i <= 10;
        for (; ok && i < cell.size(); ++i) {
            ok = cell[i] >= '0' && cell[i] <= '9';
            value = value * 10 + (cell[i] - '0');
        }
        if (ok && cell[0] == '-') value = -value;
        if (!ok || value < min || value > max)
            Fail(where_[column], "expected a whole number from " + std::to_string(min) + " to " +
                                     std::to_string(max) + " (or nothing) for " +
                                     ColumnNames[column]);
        return value;
    }

    void AddEntry() {
        // The number of entries committed so far is the index this one will have. Without
        // checkIndexes the cell must still be a number in range or empty, but its value is not
        // used.
        const std::uint32_t expected = image_.Count();
        if (checkIndexes_ && cells_[Index].empty()) Fail(where_[Index], "the index is missing");
        const auto index = Number(Index, 0, 0xFFFFFFFFLL, expected);
        if (checkIndexes_ && index != expected)
            Fail(where_[Index], "index " + std::to_string(index) + " is out of order; expected " +
                                    std::to_string(expected));
        TLKEntry record{};
        platform::TextError error;
        if (misc_.size() < cells_[Misc].size()) misc_.resize(cells_[Misc].size());
        std::size_t miscLength = 0;
        if (!page_.FromUtf8(cells_[Misc], misc_.data(), &miscLength, &error))
            Fail(where_[Misc], error.Describe(page_.Name()));
        if (miscLength > sizeof record.Misc)
            Fail(where_[Misc], "the misc name is longer than 22 bytes in the code page");
        // The record began zeroed, so a name shorter than 22 bytes is followed by zeros.
        std::memcpy(record.Misc, misc_.data(), miscLength);
        // Has to come before the numbers: it sets record.Size, on which the plain values of unk1
        // and offset depend, just as unk1 depends on the first misc byte copied above.
        if (!ConvertText(page_, cells_[Text], image_, &record.Size, &error))
            Fail(where_[Text], error.Describe(page_.Name()));
        record.Unk1 = static_cast<std::int32_t>(
            Number(Unk1, INT32_MIN, INT32_MAX, PlainUnk1(record.Size, record.Misc[0])));
        record.Unk2 = static_cast<std::int32_t>(Number(Unk2, INT32_MIN, INT32_MAX, 0));
        record.Null = static_cast<std::uint16_t>(Number(Null, 0, 0xFFFF, 0));
        record.Offset = static_cast<std::uint32_t>(
            Number(Offset, 0, 0xFFFFFFFFLL, PlainOffset(record.Size, position_)));
        // Committed last, when every cell has been accepted. A failure here belongs to no single
        // cell, so it is reported at the record's start.
        if (!image_.Commit(record))
            Fail(recordStart_, "not enough memory for the table, or too many entries");
        // Advanced only after the offset is settled, because PlainOffset needs the sum without
        // this entry.
        position_ += record.Size;
    }

    [[noreturn]] void Fail(CsvWhere where, const std::string &what) { scanner_.Fail(where, what); }

    LineReader &reader_;
    const platform::CodePage &page_;
    bool checkIndexes_;
    TableImage &image_;
    CsvScanner scanner_;

    bool header_ = true;
    std::string cells_[Columns];
    CsvWhere where_[Columns];
    CsvWhere recordStart_;
    std::string misc_;  // room for the misc in the code page, kept from record to record
    std::uint32_t position_ = 0;
};

}  // namespace

void ReadCsv(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
             TableImage &image) {
    // A new reader for each call, so that the header is expected again and positions start from 0.
    CsvReader(reader, page, checkIndexes, image).Run();
}

}  // namespace tlk
