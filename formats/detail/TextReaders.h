#pragma once
// The readers and writers of each text format, behind TextFormats.h. Failures
// throw InputError with the text to report.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/TextFormats.h"
#include "formats/detail/TextInput.h"
#include "platform/CodePage.h"

class TTLK;

namespace tlk {

// The output gathered into pieces of about a mebibyte for the sink.
class Pieces {
public:
    explicit Pieces(const TextSink &sink) : sink_(sink) {}
    void Append(std::string_view text) {
        char *room = Room(text.size());
        std::memcpy(room, text.data(), text.size());
        Commit(room + text.size());
    }
    // Room for n more bytes, left as it is (not zero-filled): write them, then Commit
    // where the writing ended.
    char *Room(std::size_t n) {
        if (size_ - used_ < n) Grow(used_ + n);
        return buffer_.get() + used_;
    }
    void Commit(const char *end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void Ready() {
        if (used_ >= FlushSize) Flush();
    }
    void Flush() {
        std::string error;
        if (used_ != 0 && !sink_(std::string_view(buffer_.get(), used_), &error))
            throw InputError{error};
        used_ = 0;
    }

private:
    static constexpr std::size_t FlushSize = std::size_t{1} << 20;

    void Grow(std::size_t needed) {
        std::size_t size = size_ == 0 ? 2 * FlushSize : 2 * size_;
        if (size < needed) size = needed;
        auto grown = std::make_unique_for_overwrite<char[]>(size);
        if (used_ != 0) std::memcpy(grown.get(), buffer_.get(), used_);
        buffer_ = std::move(grown);
        size_ = size;
    }

    const TextSink &sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

// Writing at a pointer into room the caller made sure of; each returns the end.
inline char *PutText(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
// Every number the formats write fits 11 characters ("-2147483648").
template <typename Number>
char *PutNumber(char *out, Number value) {
    return std::to_chars(out, out + 11, value).ptr;
}

// The table must be loaded.
void WriteJsonLines(TTLK &table, const platform::CodePage &page, Pieces &out);
void WriteCsv(TTLK &table, const platform::CodePage &page, bool bom, Pieces &out);
void WritePo(TTLK &table, const platform::CodePage &page, Pieces &out);

// Each appends the entries it reads to image.
void ReadJsonLines(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
                   TableImage &image);
void ReadCsv(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
             TableImage &image);
// page: the page the translations are written in; basePage: the one base was read in.
void ReadPo(LineReader &reader, const platform::CodePage &page, TTLK &base,
            const platform::CodePage &basePage, TableImage &image,
            std::vector<std::uint32_t> *keptBytes);

}  // namespace tlk
