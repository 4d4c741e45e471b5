#pragma once
// The readers and writers of each text format, behind TextFormats.h. Failures
// throw InputError with the text to report.
#include <string>

#include "platform/CodePage.h"
#include "tlk/TextFormats.h"
#include "tlk/TextInput.h"

class TTLK;

namespace tlk {

// The output gathered into pieces of about a mebibyte for the sink.
class Pieces {
public:
    explicit Pieces(const TextSink &sink) : sink_(sink) {}
    std::string &Buffer() { return buffer_; }
    void Ready() {
        if (buffer_.size() >= (std::size_t{1} << 20)) Flush();
    }
    void Flush() {
        std::string error;
        if (!buffer_.empty() && !sink_(buffer_, &error)) throw InputError{error};
        buffer_.clear();
    }

private:
    const TextSink &sink_;
    std::string buffer_;
};

// The table must be loaded.
void WriteJsonLines(TTLK &table, const platform::CodePage &page, Pieces &out);
void WriteCsv(TTLK &table, const platform::CodePage &page, bool bom, Pieces &out);
void WritePo(TTLK &table, const platform::CodePage &page, Pieces &out);

// Each appends the entries it reads to image.
void ReadJsonLines(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
                   TableImage &image);
void ReadCsv(LineReader &reader, const platform::CodePage &page, bool checkIndexes,
             TableImage &image);
void ReadPo(LineReader &reader, const platform::CodePage &page, TTLK &base, TableImage &image);

}  // namespace tlk
