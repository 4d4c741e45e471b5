#pragma once
// tlktool's standard output and the failures of its commands.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace cli {

// A failure outside the table (the output cannot be written, a file is in the way).
struct Failure {
    std::string text;
};

// Standard output (or another stream) through one large buffer; a dump of a big table
// is many lines.
class Output {
public:
    explicit Output(std::FILE *stream = stdout) : stream_(stream) {}
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() { std::fwrite(buffer_.data(), 1, buffer_.size(), stream_); }

    std::string &Buffer() { return buffer_; }
    void Line(const std::string &text) {
        buffer_ += text;
        buffer_.push_back('\n');
        FlushIfFull();
    }
    void FlushIfFull() {
        if (buffer_.size() >= (1u << 20)) Write();
    }
    // Writes everything and reports a failed or short write.
    void Finish() {
        Write();
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            throw Failure{std::string("cannot write the output: ") + std::strerror(errno)};
    }

private:
    void Write() {
        if (buffer_.empty()) return;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
            buffer_.clear();
            throw Failure{std::string("cannot write the output: ") + std::strerror(errno)};
        }
        buffer_.clear();
    }

    std::FILE *stream_;
    std::string buffer_;
};

}  // namespace cli
