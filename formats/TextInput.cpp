/*
 * Reads a text file line by line through one growing buffer, and gives the format readers their
 * error positions and text conversion. LineReader hands out pointers into its buffer, where start_
 * to end_ is the part not yet returned; a later call to Next may move or reallocate it, so a line
 * must be used before the next is fetched. Failures are thrown as InputError, except that
 * ConvertText returns false for text the page cannot take.
 */
#include "formats/detail/TextInput.h"

#include <cstring>

#include "platform/Memory.h"
#include "platform/SysError.h"

namespace tlk {

namespace {
constexpr std::size_t ReadSize = std::size_t{1} << 20;
// Bytes kept free after the data: one for a terminator, the rest for readers that
// look at whole 16-byte blocks.
constexpr std::size_t Spare = 16;

std::string SystemReason() {
    return platform::SystemErrorText(platform::LastErrorCode());
}
}  // namespace

LineReader::LineReader(const std::string &path)
    : path_(path), file_(platform::OpenForReading(path.c_str())) {
    if (file_ == platform::InvalidFile) throw InputError{path + ": cannot open: " + SystemReason()};
}

LineReader::~LineReader() {
    if (file_ != platform::InvalidFile) platform::CloseFile(file_);
    platform::HeapRelease(buffer_);
}

bool LineReader::Fill() {
    // Keep the unread rest at the front; grow only when a single line fills the buffer.
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    // Room for a full read plus the spare bytes is required each time. With 100 bytes kept in the
    // first buffer of 1048592, 1048492 are free, which is too few, so the size doubles to 2097184.
    if (size_ - end_ < ReadSize + Spare) {
        const std::size_t size = size_ == 0 ? ReadSize + Spare : size_ * 2;
        void *grown = platform::HeapResize(buffer_, size);
        if (grown == nullptr) throw InputError{path_ + ": not enough memory to read a line"};
        buffer_ = static_cast<char *>(grown);
        size_ = size;
    }
    std::uint64_t got = 0;
    if (!platform::ReadBytes(file_, buffer_ + end_, size_ - end_ - Spare, &got))
        throw InputError{path_ + ": cannot read: " + SystemReason()};
    end_ += got;
    if (got == 0) eof_ = true;
    return got != 0;
}

bool LineReader::Next(char **line, std::size_t *length) {
    std::size_t searched = start_;
    for (;;) {
        const void *nl =
            end_ > searched ? std::memchr(buffer_ + searched, '\n', end_ - searched) : nullptr;
        if (nl != nullptr) {
            // The length includes the line break: "ab\n" gives 3.
            const std::size_t stop = static_cast<const char *>(nl) - buffer_ + 1;
            *line = buffer_ + start_;
            *length = stop - start_;
            start_ = stop;
            ++lineNumber_;
            return true;
        }
        if (eof_) break;
        // Fill moves the unread bytes to the front, so progress is kept relative to start_. With
        // start_ 10 and end_ 50, the search resumes at 40 after the move, not at 50.
        const std::size_t done = end_ - start_;
        if (!Fill()) break;
        searched = start_ + done;
    }
    if (start_ == end_) return false;
    // The last line without a line break; the buffer always keeps one byte spare.
    *line = buffer_ + start_;
    *length = end_ - start_;
    start_ = end_;
    ++lineNumber_;
    return true;
}

std::uint64_t ColumnOf(std::string_view line, std::size_t offset) {
    std::uint64_t column = 1;
    // Continuation bytes (10xxxxxx) are skipped, so columns count characters: after a two-byte
    // "é", offset 2 is column 2.
    for (std::size_t i = 0; i < offset && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

void FailAtLine(const std::string &path, std::uint64_t lineNumber, std::uint64_t column,
                const std::string &what) {
    throw InputError{path + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) + ": " +
                     what};
}

void FailAt(const LineReader &reader, std::string_view line, std::size_t offset,
            const std::string &what) {
    FailAtLine(reader.Path(), reader.LineNumber(), ColumnOf(line, offset), what);
}

bool ConvertText(const platform::CodePage &page, std::string_view utf8, TableImage &image,
                 std::uint32_t *size, platform::TextError *error) {
    // The room equals the UTF-8 length and FromUtf8 is given no limit, so the converted text must
    // not be longer than its UTF-8 form.
    char *room = image.TextRoom(utf8.size());
    if (room == nullptr) throw InputError{"not enough memory for the table"};
    std::size_t written = 0;
    if (!page.FromUtf8(utf8, room, &written, error)) return false;
    *size = static_cast<std::uint32_t>(written);
    return true;
}

}  // namespace tlk
