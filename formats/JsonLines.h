#pragma once
// Talk-table entries as JSON lines: one object per entry, keys in a fixed order
// (index, misc, unk1, unk2, null, offset, text), texts in UTF-8.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/ByteSpelling.h"
#include "platform/CodePage.h"

class TTLK;

namespace tlk {

// Appends text (length bytes of the page) to out as a quoted JSON string in UTF-8.
void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out);
// The same without the quotes, for a text written piece by piece.
void AppendJsonEscaped(const platform::CodePage &page, const char *text, std::size_t length,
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

    // Hands entry `index` of the loaded table, one line ending in '\n', to emit in
    // pieces of at most about half a mebibyte: a long text goes in several, so that
    // no buffer grows with the longest text.
    void Write(TTLK &table, std::uint32_t index,
               const std::function<void(std::string_view piece)> &emit);

private:
    // Text bytes escaped at a time: at most MaxLength times as many bytes written.
    static constexpr std::size_t TextPiece = std::size_t{1} << 16;
    static constexpr std::size_t Capacity = 512 + ByteSpelling::MaxLength * TextPiece;

    Fields fields_;
    std::uint32_t position_ = 0;  // Lossless: where the next text goes back to back
    ByteSpelling spelling_;
    std::string line_;  // Capacity bytes, so that a line costs no allocation
};

}  // namespace tlk
