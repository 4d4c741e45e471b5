// Reading entries from JSON lines, one object per line. Lines as export writes them
// take a short way of their own; every other line goes to rapidjson's SAX reader,
// which also words the errors. rapidjson scans strings sixteen bytes at a time where
// the processor allows; the line reader keeps sixteen spare bytes after every line for it.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <array>
#include <cstring>

#include "tlk/PlainFields.h"
#include "tlk/TextReaders.h"

namespace tlk {

namespace {

enum Field { KeyIndex, KeyMisc, KeyUnk1, KeyUnk2, KeyNull, KeyOffset, KeyText, FieldCount };
constexpr std::string_view FieldNames[FieldCount] = {"index", "misc",   "unk1", "unk2",
                                                     "null",  "offset", "text"};

struct Range {
    std::int64_t min, max;
};
constexpr Range Ranges[FieldCount] = {
    {0, 0xFFFFFFFFLL}, {0, 0}, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, {0, 0xFFFF},
    {0, 0xFFFFFFFFLL}, {0, 0}};

// The record of a line's fields: those not given take their plain values.
TLKEntry MakeRecord(unsigned seen, const std::int64_t (&numbers)[FieldCount], std::string_view misc,
                    std::uint32_t textSize, std::uint32_t position) {
    auto given = [seen](Field f) { return (seen & (1u << f)) != 0; };
    TLKEntry record{};
    // An empty view may have no data at all, which memcpy must not be given.
    if (!misc.empty()) std::memcpy(record.Misc, misc.data(), misc.size());
    record.Size = textSize;
    record.Unk1 = given(KeyUnk1) ? static_cast<std::int32_t>(numbers[KeyUnk1])
                                 : PlainUnk1(textSize, record.Misc[0]);
    record.Unk2 = given(KeyUnk2) ? static_cast<std::int32_t>(numbers[KeyUnk2]) : 0;
    record.Null = given(KeyNull) ? static_cast<std::uint16_t>(numbers[KeyNull]) : 0;
    record.Offset = given(KeyOffset) ? static_cast<std::uint32_t>(numbers[KeyOffset])
                                     : PlainOffset(textSize, position);
    return record;
}

// A line exactly as export writes it: {"index":N followed by other keys in the order
// of Field, no blanks, whole numbers without leading zeros, strings with no raw control
// character and no surrogate escapes. Any other line, and any line whose values would
// be refused, is left to the general parser (Read returns false): for the lines it
// reads, this one gives the record that parser gives.
class ExportedLineReader {
public:
    ExportedLineReader(const platform::CodePage &page, TableImage &image)
        : page_(page), image_(image) {
        for (int c = 0; c < 0x20; ++c) stops_[c] = true;
        stops_['"'] = stops_['\\'] = true;
    }

    bool Read(std::string_view line, std::uint32_t expectedIndex, bool checkIndexes,
              std::uint32_t position, TLKEntry *record) {
        line_ = line;
        i_ = 0;
        if (!Literal("{\"index\":")) return false;
        unsigned seen = 1u << KeyIndex;
        std::int64_t numbers[FieldCount] = {};
        if (!Number(KeyIndex, &numbers[KeyIndex])) return false;
        if (checkIndexes && numbers[KeyIndex] != expectedIndex) return false;
        std::string_view misc;
        std::uint32_t textSize = 0;
        int last = KeyIndex;
        while (Literal(",\"")) {
            const std::size_t nameEnd = line_.find('"', i_);
            if (nameEnd == std::string_view::npos) return false;
            const std::string_view name = line_.substr(i_, nameEnd - i_);
            int f = last + 1;
            while (f < FieldCount && FieldNames[f] != name) ++f;
            if (f == FieldCount) return false;  // unknown, repeated or out of order
            last = f;
            seen |= 1u << f;
            i_ = nameEnd + 1;
            if (!Literal(":")) return false;
            if (f == KeyMisc) {
                if (!String(&miscRoom_, &misc) || misc.size() > sizeof record->Misc) return false;
            } else if (f == KeyText) {
                if (!Text(&textSize)) return false;
            } else if (!Number(static_cast<Field>(f), &numbers[f])) {
                return false;
            }
        }
        if (!Literal("}") || i_ != line_.size()) return false;
        *record = MakeRecord(seen, numbers, misc, textSize, position);
        return true;
    }

private:
    bool Literal(std::string_view text) {
        if (line_.substr(i_, text.size()) != text) return false;
        i_ += text.size();
        return true;
    }

    // -?[1-9][0-9]* or 0, up to ten digits, in the field's range.
    bool Number(Field f, std::int64_t *value) {
        const bool minus = i_ < line_.size() && line_[i_] == '-';
        const std::size_t start = minus ? i_ + 1 : i_;
        std::size_t end = start;
        std::int64_t v = 0;
        while (end < line_.size() && end - start < 11 && line_[end] >= '0' && line_[end] <= '9')
            v = v * 10 + (line_[end++] - '0');
        const std::size_t digits = end - start;
        if (digits == 0 || digits > 10 || (line_[start] == '0' && (digits > 1 || minus)))
            return false;
        if (minus) v = -v;
        if (v < Ranges[f].min || v > Ranges[f].max) return false;
        *value = v;
        i_ = end;
        return true;
    }

    // The string at i_ in the code page, into room (which grows to fit); the bytes
    // through *bytes.
    bool String(std::string *room, std::string_view *bytes) {
        const std::size_t start = i_;
        if (!Literal("\"")) return false;
        // No string converts to more bytes than it is long.
        if (room->size() < line_.size() - start) room->resize(line_.size() - start);
        std::size_t length = 0;
        if (!Decode(room->data(), &length)) return false;
        *bytes = {room->data(), length};
        return true;
    }

    bool Text(std::uint32_t *size) {
        if (!Literal("\"")) return false;
        char *room = image_.TextRoom(line_.size() - i_);
        std::size_t length = 0;
        if (room == nullptr || !Decode(room, &length)) return false;
        *size = static_cast<std::uint32_t>(length);
        return true;
    }

    // The string's characters from i_ to its closing quote, converted to the code page
    // at out; i_ ends past the closing quote.
    bool Decode(char *out, std::size_t *length) {
        std::size_t used = 0;
        for (;;) {
            // A run of characters that stand for themselves, converted as UTF-8.
            std::size_t stop = i_;
            while (stop < line_.size() && !stops_[static_cast<std::uint8_t>(line_[stop])]) ++stop;
            std::size_t written = 0;
            platform::TextError error;
            if (!page_.FromUtf8(line_.substr(i_, stop - i_), out + used, &written, &error))
                return false;
            used += written;
            i_ = stop;
            if (i_ == line_.size()) return false;  // no closing quote
            if (line_[i_] == '"') {
                ++i_;
                *length = used;
                return true;
            }
            // A raw control character, or a backslash that ends the line.
            if (line_[i_] != '\\' || i_ + 1 == line_.size()) return false;
            char32_t c = 0;
            switch (line_[i_ + 1]) {
                case '"':
                case '\\':
                case '/':
                    c = static_cast<unsigned char>(line_[i_ + 1]);
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'u':
                    if (!Hex4(i_ + 2, &c) || (c >= 0xD800 && c <= 0xDFFF)) return false;
                    i_ += 4;
                    break;
                default:
                    return false;
            }
            i_ += 2;
            std::uint8_t byte;
            if (!page_.FromUnicode(c, &byte)) return false;
            out[used++] = static_cast<char>(byte);
        }
    }

    bool Hex4(std::size_t at, char32_t *value) const {
        if (at + 4 > line_.size()) return false;
        char32_t v = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const char h = line_[k];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            v = v * 16 + static_cast<char32_t>(digit);
        }
        *value = v;
        return true;
    }

    const platform::CodePage &page_;
    TableImage &image_;
    std::array<bool, 256> stops_{};  // bytes that end a run: quote, backslash, control
    std::string_view line_;
    std::size_t i_ = 0;
    std::string miscRoom_;
};

// One line's object: its keys in any order, each at most once.
class EntryHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EntryHandler> {
public:
    EntryHandler(const platform::CodePage &page, TableImage &image) : page_(page), image_(image) {}

    void Reset(std::string_view line) {
        line_ = line;
        depth_ = 0;
        seen_ = 0;
        field_ = FieldCount;
        numbers_[KeyUnk2] = numbers_[KeyNull] = 0;
        miscLength_ = 0;
        textSize_ = 0;
        error_.clear();
        errorOffset_ = 0;
        cursor_ = 0;
    }

    // The handler follows the parser through the line with a scan of its own, to know
    // where each key and value begins.
    bool StartObject() {
        if (depth_++ != 0) return Fail(valueStart_, Expected());
        cursor_ = Skip(0, " \t\r") + 1;
        return true;
    }
    bool Key(const char *name, rapidjson::SizeType length, bool) {
        const std::size_t keyStart = Skip(cursor_, " \t\r,");
        valueStart_ = cursor_ = Skip(EndOfString(keyStart), " \t\r:");
        field_ = FieldCount;
        for (int f = 0; f < FieldCount; ++f)
            if (std::string_view(name, length) == FieldNames[f]) field_ = static_cast<Field>(f);
        if (field_ == FieldCount)
            return Fail(keyStart, "unknown key \"" + std::string(name, length) +
                                      "\"; expected index, misc, unk1, unk2, null, offset or "
                                      "text");
        if (seen_ & (1u << field_))
            return Fail(keyStart, "the key \"" + std::string(name, length) + "\" is given twice");
        seen_ |= 1u << field_;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        return true;
    }
    bool Int(int v) { return Number(v); }
    bool Uint(unsigned v) { return Number(v); }
    bool Int64(std::int64_t v) { return Number(v); }
    bool Uint64(std::uint64_t v) {
        return v > INT64_MAX ? Fail(valueStart_, Expected()) : Number(static_cast<std::int64_t>(v));
    }
    bool Double(double) { return Fail(valueStart_, Expected()); }
    bool String(const char *text, rapidjson::SizeType length, bool) {
        if (depth_ != 1) return Fail(valueStart_, Expected());
        if (field_ != KeyMisc && field_ != KeyText) return Fail(valueStart_, Expected());
        platform::TextError error;
        const std::string_view utf8(text, length);
        bool converted;
        if (field_ == KeyMisc) {
            if (misc_.size() < utf8.size()) misc_.resize(utf8.size());
            converted = page_.FromUtf8(utf8, misc_.data(), &miscLength_, &error);
            if (converted && miscLength_ > sizeof(TLKEntry{}.Misc))
                return Fail(valueStart_, "\"misc\" is longer than 22 bytes in the code page");
        } else {
            converted = ConvertText(page_, utf8, image_, &textSize_, &error);
        }
        if (!converted) return Fail(valueStart_, error.Describe(page_.Name()));
        return Next();
    }
    // null, true, false, arrays: never a field's value.
    bool Default() { return Fail(depth_ == 0 ? 0 : valueStart_, Expected()); }

    // After a successful parse: the record of the line.
    bool Finish(std::uint32_t expectedIndex, bool checkIndexes, std::uint32_t position,
                TLKEntry *record) {
        const std::size_t end = line_.find_last_of('}');
        if (!(seen_ & (1u << KeyIndex)) && checkIndexes)
            return Fail(end, "the key \"index\" is missing");
        if (checkIndexes && numbers_[KeyIndex] != expectedIndex)
            return Fail(indexStart_, "index " + std::to_string(numbers_[KeyIndex]) +
                                         " is out of order; expected " +
                                         std::to_string(expectedIndex));
        *record = MakeRecord(seen_, numbers_, {misc_.data(), miscLength_}, textSize_, position);
        return true;
    }

    const std::string &Error() const { return error_; }
    std::size_t ErrorOffset() const { return errorOffset_; }

private:
    bool Number(std::int64_t v) {
        if (depth_ != 1 || field_ == FieldCount || field_ == KeyMisc || field_ == KeyText ||
            v < Ranges[field_].min || v > Ranges[field_].max)
            return Fail(valueStart_, Expected());
        numbers_[field_] = v;
        if (field_ == KeyIndex) indexStart_ = valueStart_;
        return Next();
    }
    bool Next() {
        cursor_ = line_[valueStart_] == '"' ? EndOfString(valueStart_)
                                            : line_.find_first_of(",} \t\r", valueStart_);
        if (cursor_ > line_.size()) cursor_ = line_.size();
        return true;
    }
    // One past the closing quote of the JSON string that starts at `from`: the first
    // quote after it with an even number of backslashes (escaping each other) before it.
    std::size_t EndOfString(std::size_t from) const {
        for (std::size_t q = line_.find('"', from + 1); q != std::string_view::npos;
             q = line_.find('"', q + 1)) {
            std::size_t backslashes = 0;
            while (q - backslashes - 1 > from && line_[q - backslashes - 1] == '\\') ++backslashes;
            if (backslashes % 2 == 0) return q + 1;
        }
        return line_.size();
    }
    std::string Expected() const {
        if (depth_ <= 1 && field_ == FieldCount) return "expected an entry: {\"index\": ...}";
        if (field_ == KeyMisc || field_ == KeyText)
            return "expected a string for \"" + std::string(FieldNames[field_]) + "\"";
        return std::string("expected a whole number from ") + std::to_string(Ranges[field_].min) +
               " to " + std::to_string(Ranges[field_].max) + " for \"" +
               std::string(FieldNames[field_]) + "\"";
    }
    std::size_t Skip(std::size_t from, const char *set) const {
        while (from < line_.size() && std::strchr(set, line_[from]) != nullptr && line_[from])
            ++from;
        return from;
    }
    bool Fail(std::size_t offset, std::string what) {
        error_ = std::move(what);
        errorOffset_ = offset;
        return false;
    }

    const platform::CodePage &page_;
    TableImage &image_;
    std::string_view line_;
    int depth_ = 0;
    unsigned seen_ = 0;
    Field field_ = FieldCount;
    std::int64_t numbers_[FieldCount] = {};
    std::string misc_;  // room for the misc in the code page, kept from line to line
    std::size_t miscLength_ = 0;
    std::uint32_t textSize_ = 0;
    std::size_t cursor_ = 0, valueStart_ = 0, indexStart_ = 0;
    std::string error_;
    std::size_t errorOffset_ = 0;
};

}  // namespace

void ReadJsonLines(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
                   TableImage &image) {
    ExportedLineReader exported(page, image);
    rapidjson::Reader parser;
    EntryHandler handler(page, image);
    char *line;
    std::size_t length;
    std::uint32_t position = 0;
    while (reader.Next(&line, &length)) {
        // A byte order mark some editors put first is no part of the entries.
        if (reader.LineNumber() == 1 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
            line += 3;
            length -= 3;
        }
        if (std::string_view(line, length).find_first_not_of(" \t\r\n") == std::string_view::npos)
            continue;
        // UTF-8 is checked as each string converts to the code page. The parser reads
        // up to a zero byte: it takes the line break's place (or the
        // spare byte after the last line).
        if (line[length - 1] == '\n') --length;
        line[length] = '\0';
        const std::string_view view(line, length);
        TLKEntry record;
        if (exported.Read(view, image.Count(), checkIndexes, position, &record)) {
            if (!image.Commit(record))
                FailAt(reader, view, 0, "not enough memory for the table, or too many entries");
            position += record.Size;
            continue;
        }
        rapidjson::StringStream stream(line);
        handler.Reset(view);
        const rapidjson::ParseResult result = parser.Parse(stream, handler);
        if (!result) {
            if (result.Code() == rapidjson::kParseErrorTermination)
                FailAt(reader, view, handler.ErrorOffset(), handler.Error());
            FailAt(reader, view, result.Offset(),
                   std::string("invalid JSON: ") + rapidjson::GetParseError_En(result.Code()));
        }
        if (!handler.Finish(image.Count(), checkIndexes, position, &record))
            FailAt(reader, view, handler.ErrorOffset(), handler.Error());
        if (!image.Commit(record))
            FailAt(reader, view, 0, "not enough memory for the table, or too many entries");
        position += record.Size;
    }
}

}  // namespace tlk
