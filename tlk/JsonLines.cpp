/*
 * Writes table entries as JSON through rapidjson, after the code page has turned their bytes into
 * UTF-8. Append builds one object in line_ and then copies it to the caller's string, reusing its
 * buffers from entry to entry. The lossless form also carries a running text position from call to
 * call, so a writer serves one pass over one table.
 */
#include "tlk/JsonLines.h"

// rapidjson scans strings sixteen bytes at a time where the processor allows.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "tlk/PlainFields.h"
#include "tlk/TTLK.h"

namespace tlk {

JsonLineWriter::JsonLineWriter(const platform::CodePage &page, Fields fields)
    : page_(page), fields_(fields), line_(std::make_unique<rapidjson::StringBuffer>()) {}

// Defined here because the header only forward-declares StringBuffer, and unique_ptr needs the
// complete type to delete it.
JsonLineWriter::~JsonLineWriter() = default;

void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out) {
    std::string utf8;
    page.AppendUtf8(text, length, utf8);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    out.append(buffer.GetString(), buffer.GetSize());
}

void JsonLineWriter::Append(TTLK &table, std::uint32_t index, std::string &out) {
    const TLKEntry &record = table.GetRecord(index);
    const char *text = table.GetText(index);
    line_->Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(*line_);
    auto string = [&](const char *bytes, std::size_t length) {
        // Every byte has a character of its own, zero included (\u0000 in JSON).
        scratch_.clear();
        page_.AppendUtf8(bytes, length, scratch_);
        writer.String(scratch_.data(), static_cast<rapidjson::SizeType>(scratch_.size()));
    };

    writer.StartObject();
    writer.Key("index");
    writer.Uint(index);
    if (fields_ == Fields::Listing) {
        const char *misc = table.GetMisc(index);
        writer.Key("misc");
        string(misc, std::strlen(misc));
        writer.Key("unk1");
        writer.Int(record.Unk1);
        writer.Key("unk2");
        writer.Int(record.Unk2);
        writer.Key("text");
        // A null text becomes an empty string, so the key is still written.
        string(text ? text : "", text ? record.Size : 0);
    } else {
        if (const std::size_t misc = MiscLength(record); misc != 0) {
            writer.Key("misc");
            string(record.Misc, misc);
        }
        // MakeRecord works out the same plain value from the size and first Misc byte when the key
        // is absent.
        if (record.Unk1 != PlainUnk1(record.Size, record.Misc[0])) {
            writer.Key("unk1");
            writer.Int(record.Unk1);
        }
        if (record.Unk2 != 0) {
            writer.Key("unk2");
            writer.Int(record.Unk2);
        }
        if (record.Null != 0) {
            writer.Key("null");
            writer.Uint(record.Null);
        }
        if (record.Offset != PlainOffset(record.Size, position_)) {
            writer.Key("offset");
            writer.Uint(record.Offset);
        }
        if (record.Size != 0) {
            writer.Key("text");
            string(text, record.Size);
        }
        // Advances even when an offset was written out, as ReadJsonLines does, so both sides agree
        // on later plain offsets. Sizes 5, 0 and 7 start at positions 0, 5 and 5.
        position_ += record.Size;
    }
    writer.EndObject();
    // The writer escapes line breaks inside strings, so this raw one only ends the entry.
    line_->Put('\n');
    out.append(line_->GetString(), line_->GetSize());
}

}  // namespace tlk
