/*
 * Spells code page text as JSON strings and writes table entries as JSON objects, one to a line.
 * JsonEscape holds the rules for both paths: JsonLineWriter looks up spellings prepared at
 * construction, while the Append functions work out each byte as they go. Write composes an entry
 * in a buffer of its own and passes it on through emit, in several pieces when the text is long.
 * Outside Fields::Listing it leaves out fields that hold their plain value.
 */
#include "formats/JsonLines.h"

#include <cstdio>
#include <cstring>

#include "formats/detail/PlainFields.h"
#include "formats/detail/TextReaders.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace {

// JSON's escapes: the quote, the backslash and every control character. Empty for a
// character that stands for itself.
std::string JsonEscape(char32_t c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    if (c >= 0x20) return {};
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
    return escape;
}

}  // namespace

JsonLineWriter::JsonLineWriter(const platform::CodePage &page, Fields fields)
    : fields_(fields), spelling_(page, {}, JsonEscape) {}

// Adds to out without clearing it and without quotes, so a caller can build one string from
// several texts.
void AppendJsonEscaped(const platform::CodePage &page, const char *text, std::size_t length,
                       std::string &out) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::string escape = JsonEscape(page.ToUnicode(static_cast<std::uint8_t>(text[i])));
        if (escape.empty())
            page.AppendUtf8(text + i, 1, out);
        else
            out += escape;
    }
}

void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out) {
    out.push_back('"');
    AppendJsonEscaped(page, text, length, out);
    out.push_back('"');
}

// The view given to emit points into line_, which is filled again after the call, so emit has to
// use or copy the bytes before it returns.
void JsonLineWriter::Write(TTLK &table, std::uint32_t index,
                           const std::function<void(std::string_view piece)> &emit) {
    const TLKEntry &record = table.GetRecord(index);
    const char *text = table.GetText(index);
    // A listing's misc is measured with strlen and ends at its first zero byte; the other form
    // takes the record's own bytes, as many as MiscLength counts.
    const char *misc = fields_ == Fields::Listing ? table.GetMisc(index) : record.Misc;
    // The keys and numbers take less than 128 bytes, the misc at most MaxLength bytes for
    // each of its 22, the text as much for each byte of a piece.
    if (line_.size() < Capacity) line_.resize(Capacity);
    char *const begin = line_.data();
    char *out = begin;
    // Every byte has a character of its own, zero included (\u0000 in JSON).
    auto string = [&](const char *bytes, std::size_t length) {
        *out++ = '"';
        while (length > 0) {
            const std::size_t n = length < TextPiece ? length : TextPiece;
            // Sends off what is there if this piece might not fit. The extra 128 bytes are for the
            // closing quote, keys and numbers that follow without a test of their own.
            if (static_cast<std::size_t>(out - begin) + ByteSpelling::MaxLength * n + 128 >
                Capacity) {
                emit({begin, static_cast<std::size_t>(out - begin)});
                out = begin;
            }
            out = spelling_.Write(bytes, n, out);
            bytes += n;
            length -= n;
        }
        *out++ = '"';
    };

    out = PutText(out, "{\"index\":");
    out = PutNumber(out, index);
    if (fields_ == Fields::Listing) {
        out = PutText(out, ",\"misc\":");
        string(misc, std::strlen(misc));
        out = PutText(out, ",\"unk1\":");
        out = PutNumber(out, record.Unk1);
        out = PutText(out, ",\"unk2\":");
        out = PutNumber(out, record.Unk2);
        out = PutText(out, ",\"text\":");
        // A null text is listed as an empty string, whatever size the record claims.
        string(text ? text : "", text ? record.Size : 0);
    } else {
        if (const std::size_t length = MiscLength(record); length != 0) {
            out = PutText(out, ",\"misc\":");
            string(record.Misc, length);
        }
        if (record.Unk1 != PlainUnk1(record.Size, record.Misc[0])) {
            out = PutText(out, ",\"unk1\":");
            out = PutNumber(out, record.Unk1);
        }
        if (record.Unk2 != 0) {
            out = PutText(out, ",\"unk2\":");
            out = PutNumber(out, record.Unk2);
        }
        if (record.Null != 0) {
            out = PutText(out, ",\"null\":");
            out = PutNumber(out, record.Null);
        }
        if (record.Offset != PlainOffset(record.Size, position_)) {
            out = PutText(out, ",\"offset\":");
            out = PutNumber(out, record.Offset);
        }
        if (record.Size != 0) {
            out = PutText(out, ",\"text\":");
            string(text, record.Size);
        }
        // Kept from call to call and advanced after the offset test. Entries therefore have to be
        // written once each, in table order from the first, or PlainOffset would be given the
        // wrong position and offsets would be left out or written wrongly.
        position_ += record.Size;
    }
    out = PutText(out, "}\n");
    emit({begin, static_cast<std::size_t>(out - begin)});
}

}  // namespace tlk
