#pragma once
// Talk-table entries as JSON lines: one object per entry, keys in a fixed order
// (index, misc, unk1, unk2, null, offset, text), texts in UTF-8.
#include <rapidjson/fwd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/CodePage.h"

class TTLK;

namespace tlk {

// Appends text (length bytes of the page) to out as a quoted JSON string in UTF-8.
void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out);

class JsonLineWriter {
public:
    enum class Fields {
        // index, misc (up to its first zero byte), unk1, unk2 and text, always all:
        // a listing to read.
        Listing,
        // Every record field a save writes, each left out while it holds the value a
        // save would compute for it anyway, so ordinary lines stay short. Lines must
        // be appended in entry order from entry 0 (the plain Offset is a running sum).
        Lossless,
    };

    JsonLineWriter(const platform::CodePage &page, Fields fields);
    ~JsonLineWriter();

    // Appends entry `index` of the loaded table as one line, ending in '\n'.
    void Append(TTLK &table, std::uint32_t index, std::string &out);

private:
    const platform::CodePage &page_;
    Fields fields_;
    std::uint32_t position_ = 0;  // Lossless: where the next text goes back to back
    std::string scratch_;
    std::unique_ptr<rapidjson::StringBuffer> line_;
};

}  // namespace tlk
