// Reading entries from JSON lines, one object per line. An entry is one flat object
// of strings and whole numbers, so the reader is a small one of our own: any other
// value is refused where it starts (nothing nests, so nothing recurses), every byte
// of the line is looked at (a zero byte ends nothing), and each error names the
// column it is about.
#include <array>
#include <cstdio>
#include <cstring>

#include "formats/detail/PlainFields.h"
#include "formats/detail/TextReaders.h"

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

// Why a line is refused: at which byte of it, and what was expected there.
struct LineError {
    std::size_t offset;
    std::string what;
};

void AppendUtf8(char32_t c, std::string &out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Hex4Text(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

class EntryLineReader {
public:
    EntryLineReader(const platform::CodePage &page, TableImage &image)
        : page_(page), image_(image) {
        for (int c = 0; c < 0x20; ++c) stops_[c] = true;
        stops_['"'] = stops_['\\'] = true;
    }

    // The record of one line (without its line break); throws LineError. The text
    // goes to the image's text room, to be committed with the record.
    TLKEntry Read(std::string_view line, std::uint32_t expectedIndex, bool checkIndexes,
                  std::uint32_t position) {
        line_ = line;
        i_ = 0;
        SkipBlanks();
        if (!At('{')) throw LineError{i_, "expected an entry: {\"index\": ...}"};
        ++i_;
        unsigned seen = 0;
        std::int64_t numbers[FieldCount] = {};
        std::size_t indexAt = 0;
        std::string_view misc;
        std::uint32_t textSize = 0;
        SkipBlanks();
        if (!At('}')) {
            for (;;) {
                SkipBlanks();
                const std::size_t keyAt = i_;
                if (!At('"')) throw Expected("a key in quotes");
                const std::string_view name = Key();
                int f = 0;
                while (f < FieldCount && FieldNames[f] != name) ++f;
                if (f == FieldCount)
                    throw LineError{keyAt, "unknown key \"" + std::string(name) +
                                               "\"; expected index, misc, unk1, unk2, null, "
                                               "offset or text"};
                if (seen & (1u << f))
                    throw LineError{keyAt, "the key \"" + std::string(name) + "\" is given twice"};
                seen |= 1u << f;
                SkipBlanks();
                if (!At(':')) throw Expected("a colon after the key");
                ++i_;
                SkipBlanks();
                const auto field = static_cast<Field>(f);
                if (field == KeyMisc) {
                    misc = Misc();
                } else if (field == KeyText) {
                    textSize = Text();
                } else {
                    if (field == KeyIndex) indexAt = i_;
                    numbers[field] = Number(field);
                }
                SkipBlanks();
                if (At(',')) {
                    ++i_;
                    continue;
                }
                if (At('}')) break;
                throw Expected("a comma or '}' after the value");
            }
        }
        const std::size_t end = i_++;
        SkipBlanks();
        if (i_ != line_.size()) throw Expected("the end of the line after the entry");
        if (!(seen & (1u << KeyIndex)) && checkIndexes)
            throw LineError{end, "the key \"index\" is missing"};
        if (checkIndexes && numbers[KeyIndex] != expectedIndex)
            throw LineError{indexAt, "index " + std::to_string(numbers[KeyIndex]) +
                                         " is out of order; expected " +
                                         std::to_string(expectedIndex)};
        return MakeRecord(seen, numbers, misc, textSize, position);
    }

private:
    bool At(char c) const { return i_ < line_.size() && line_[i_] == c; }

    void SkipBlanks() {
        while (i_ < line_.size() &&
               (line_[i_] == ' ' || line_[i_] == '\t' || line_[i_] == '\r' || line_[i_] == '\n'))
            ++i_;
    }

    // What stands at byte `at`, for an error.
    std::string Found(std::size_t at) const {
        if (at >= line_.size()) return "the end of the line";
        const auto c = static_cast<unsigned char>(line_[at]);
        if (c == 0) return "a zero byte (NUL)";
        if (c < 0x20 || c == 0x7F) return "the control character U+" + Hex4Text(c);
        std::size_t n = 1;  // a UTF-8 character's lead byte and what continues it
        while (c >= 0x80 && n < 4 && at + n < line_.size() &&
               (static_cast<unsigned char>(line_[at + n]) & 0xC0) == 0x80)
            ++n;
        return "\"" + std::string(line_.substr(at, n)) + "\"";
    }

    LineError Expected(const std::string &what) const {
        return LineError{i_, "expected " + what + ", not " + Found(i_)};
    }

    static std::string ExpectedValue(Field f) {
        if (f == KeyMisc || f == KeyText)
            return "expected a string for \"" + std::string(FieldNames[f]) + "\"";
        return "expected a whole number from " + std::to_string(Ranges[f].min) + " to " +
               std::to_string(Ranges[f].max) + " for \"" + std::string(FieldNames[f]) + "\"";
    }

    // A whole number in the field's range, spelled as JSON spells numbers.
    std::int64_t Number(Field f) {
        const std::size_t at = i_;
        std::size_t k = At('-') ? i_ + 1 : i_;
        const std::size_t first = k;
        std::int64_t value = 0;
        while (k < line_.size() && line_[k] >= '0' && line_[k] <= '9') {
            if (k - first < 11) value = value * 10 + (line_[k] - '0');
            ++k;
        }
        const std::size_t digits = k - first;
        // No digits, a leading zero, more digits than any field's range has, or a
        // fraction or exponent (a number, but not a whole one).
        if (digits == 0 || digits > 10 || (line_[first] == '0' && digits > 1) ||
            (k < line_.size() && (line_[k] == '.' || line_[k] == 'e' || line_[k] == 'E')))
            throw LineError{at, ExpectedValue(f)};
        if (first != at) value = -value;
        if (value < Ranges[f].min || value > Ranges[f].max) throw LineError{at, ExpectedValue(f)};
        i_ = k;
        return value;
    }

    // A key's name in UTF-8 (escapes decoded), i_ at its opening quote.
    std::string_view Key() {
        key_.clear();
        const std::size_t open = i_++;
        for (;;) {
            const std::size_t stop = RunEnd();
            key_.append(line_.substr(i_, stop - i_));
            i_ = stop;
            if (EndOfString(open)) return key_;
            AppendUtf8(Escape(), key_);
        }
    }

    std::string_view Misc() {
        const std::size_t open = i_;
        if (!At('"')) throw LineError{open, ExpectedValue(KeyMisc)};
        // No string is more bytes in the page than between its quotes in the line.
        std::size_t close = i_ + 1;
        while (close < line_.size() && line_[close] != '"') close += line_[close] == '\\' ? 2 : 1;
        if (misc_.size() < close - open) misc_.resize(close - open);
        const std::size_t length = Value(misc_.data());
        if (length > sizeof(TLKEntry{}.Misc))
            throw LineError{open, "\"misc\" is longer than 22 bytes in the code page"};
        return {misc_.data(), length};
    }

    std::uint32_t Text() {
        if (!At('"')) throw LineError{i_, ExpectedValue(KeyText)};
        char *room = image_.TextRoom(line_.size() - i_);
        if (room == nullptr) throw LineError{i_, "not enough memory for the table"};
        return static_cast<std::uint32_t>(Value(room));
    }

    // The string value at i_ converted to the code page at out; its length there.
    std::size_t Value(char *out) {
        const std::size_t open = i_++;
        std::size_t used = 0;
        for (;;) {
            // A run of characters that stand for themselves, converted as UTF-8.
            const std::size_t stop = RunEnd();
            std::size_t written = 0;
            platform::TextError error;
            if (!page_.FromUtf8(line_.substr(i_, stop - i_), out + used, &written, &error))
                throw LineError{open, error.Describe(page_.Name())};
            used += written;
            i_ = stop;
            if (EndOfString(open)) return used;
            const char32_t c = Escape();
            std::uint8_t byte;
            if (!page_.FromUnicode(c, &byte)) {
                platform::TextError unmapped;
                unmapped.character = c;
                throw LineError{open, unmapped.Describe(page_.Name())};
            }
            out[used++] = static_cast<char>(byte);
        }
    }

    // Where the run of plain characters from i_ ends.
    std::size_t RunEnd() const {
        std::size_t stop = i_;
        while (stop < line_.size() && !stops_[static_cast<std::uint8_t>(line_[stop])]) ++stop;
        return stop;
    }

    // At the end of a run: true past the closing quote, false at a backslash; anything
    // else is refused.
    bool EndOfString(std::size_t open) {
        if (i_ == line_.size())
            throw LineError{open, "the string that starts here has no closing quote"};
        const char c = line_[i_];
        if (c == '"') {
            ++i_;
            return true;
        }
        if (c == '\\') return false;
        std::string what =
            c == '\t'   ? "a raw tab in a string: write it as \\t"
            : c == '\r' ? "a raw carriage return in a string: write it as \\r"
            : c == '\0'
                ? "a raw zero byte (NUL) in a string: write it as \\u0000"
                : "a raw control character U+" + Hex4Text(static_cast<unsigned char>(c)) +
                      " in a string: write it as \\u" + Hex4Text(static_cast<unsigned char>(c));
        throw LineError{i_, std::move(what)};
    }

    // The character of the escape at i_ (a backslash); i_ ends past it.
    char32_t Escape() {
        const std::size_t at = i_;
        if (at + 1 == line_.size())
            throw LineError{at,
                            "a backslash at the end of the line: the string has no closing "
                            "quote"};
        char32_t c = 0;
        switch (line_[at + 1]) {
            case '"':
            case '\\':
            case '/':
                c = static_cast<unsigned char>(line_[at + 1]);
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
            case 'u': {
                if (!Hex4(at + 2, &c))
                    throw LineError{at, "expected four hexadecimal digits after \\u"};
                i_ = at + 6;
                char32_t low = 0;
                if (c >= 0xD800 && c <= 0xDBFF && At('\\') && i_ + 1 < line_.size() &&
                    line_[i_ + 1] == 'u' && Hex4(i_ + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
                    i_ += 6;
                    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                if (c >= 0xD800 && c <= 0xDFFF)
                    throw LineError{at, "a lone surrogate " + std::string(line_.substr(at, 6)) +
                                            ": a character above U+FFFF is written as a high "
                                            "surrogate (\\uD800 to \\uDBFF) followed by a low "
                                            "one (\\uDC00 to \\uDFFF)"};
                return c;
            }
            default:
                throw LineError{at, "unknown escape: a backslash followed by " + Found(at + 1)};
        }
        i_ = at + 2;
        return c;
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
    std::string key_;   // kept from line to line, so that a line costs no allocation
    std::string misc_;  // room for the misc in the code page, likewise
};

}  // namespace

void ReadJsonLines(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
                   TableImage &image) {
    EntryLineReader entries(page, image);
    char *line;
    std::size_t length;
    std::uint32_t position = 0;
    while (reader.Next(&line, &length)) {
        // A byte order mark some editors put first is no part of the entries.
        if (reader.LineNumber() == 1 && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
            line += 3;
            length -= 3;
        }
        // The line break is no part of the line: a string still open there has no
        // closing quote.
        if (length > 0 && line[length - 1] == '\n') --length;
        if (length > 0 && line[length - 1] == '\r') --length;
        const std::string_view view(line, length);
        if (view.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
        TLKEntry record;
        try {
            record = entries.Read(view, image.Count(), checkIndexes, position);
        } catch (const LineError &e) {
            FailAt(reader, view, e.offset, e.what);
        }
        if (!image.Commit(record))
            FailAt(reader, view, 0, "not enough memory for the table, or too many entries");
        position += record.Size;
    }
}

}  // namespace tlk
