#pragma once
// What the text readers share: a file read line by line through one buffer, error
// texts that name file, line and column, and conversion of texts into the image.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "tlk/TableImage.h"

namespace tlk {

// An input that failed; the reader returns false and the caller reports text.
struct InputError {
    std::string text;
};

// The lines of a file, each with its line break ('\n', and a '\r' before it) still
// on it; the last may have none. A line stays valid until the next call of Next.
class LineReader {
public:
    explicit LineReader(const std::string &path);  // throws InputError
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // False at the end of the file. The line may be changed in place; sixteen bytes
    // after it are always there (the first may be written, for a terminator).
    bool Next(char **line, std::size_t *length);
    std::uint64_t LineNumber() const { return lineNumber_; }  // of the last line, 1-based
    const std::string &Path() const { return path_; }

private:
    bool Fill();

    std::string path_;
    platform::FileHandle file_;
    char *buffer_ = nullptr;
    std::size_t size_ = 0;   // allocated
    std::size_t start_ = 0;  // first byte not yet handed out
    std::size_t end_ = 0;    // one past the last byte read
    bool eof_ = false;
    std::uint64_t lineNumber_ = 0;
};

// "FILE:LINE:COLUMN: what" with COLUMN counted in characters from 1, up to byte
// `offset` of the line.
[[noreturn]] void FailAt(const LineReader &reader, std::string_view line, std::size_t offset,
                         const std::string &what);
[[noreturn]] void FailAtLine(const std::string &path, std::uint64_t lineNumber,
                             std::uint64_t column, const std::string &what);

// Converts UTF-8 (raw-byte spellings included) into the page's bytes at the image's
// text room; the number of bytes through *size. Fails with the reason in *error.
bool ConvertText(const platform::CodePage &page, std::string_view utf8, TableImage &image,
                 std::uint32_t *size, platform::TextError *error);

// Columns in characters of a UTF-8 line: 1 + the characters before byte `offset`.
std::uint64_t ColumnOf(std::string_view line, std::size_t offset);

}  // namespace tlk
