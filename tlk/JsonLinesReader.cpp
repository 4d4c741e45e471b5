// Reading entries from JSON lines, one object per line, with rapidjson's SAX reader.
// rapidjson scans strings sixteen bytes at a time where the processor allows; the
// line reader keeps sixteen spare bytes after every line for it.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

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
        *record = TLKEntry{};
        std::memcpy(record->Misc, misc_.data(), miscLength_);
        record->Size = textSize_;
        record->Unk1 = seen_ & (1u << KeyUnk1) ? static_cast<std::int32_t>(numbers_[KeyUnk1])
                                               : PlainUnk1(textSize_, record->Misc[0]);
        record->Unk2 = static_cast<std::int32_t>(numbers_[KeyUnk2]);
        record->Null = static_cast<std::uint16_t>(numbers_[KeyNull]);
        record->Offset = seen_ & (1u << KeyOffset) ? static_cast<std::uint32_t>(numbers_[KeyOffset])
                                                   : PlainOffset(textSize_, position);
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
        rapidjson::StringStream stream(line);
        handler.Reset(view);
        const rapidjson::ParseResult result = parser.Parse(stream, handler);
        if (!result) {
            if (result.Code() == rapidjson::kParseErrorTermination)
                FailAt(reader, view, handler.ErrorOffset(), handler.Error());
            FailAt(reader, view, result.Offset(),
                   std::string("invalid JSON: ") + rapidjson::GetParseError_En(result.Code()));
        }
        TLKEntry record;
        if (!handler.Finish(image.Count(), checkIndexes, position, &record))
            FailAt(reader, view, handler.ErrorOffset(), handler.Error());
        if (!image.Commit(record))
            FailAt(reader, view, 0, "not enough memory for the table, or too many entries");
        position += record.Size;
    }
}

}  // namespace tlk
