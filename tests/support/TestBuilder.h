#pragma once
// Small helpers for the tests: a table builder, a
// scratch folder, a window onto TTLK's private state, and error capture.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "errors/GlobalExceptions.h"
#include "platform/CodePage.h"
#include "support/TlkBytes.h"
#include "tlk/TTLK.h"

namespace testing_tlk {

// A single-byte page by its name; a test failure when there is none.
platform::CodePage LoadPage(const char *name);

// A well-formed table, entry by entry.
class TableBuilder {
public:
    TableBuilder &Entry(const std::string &text, const std::string &misc = "",
                        std::int32_t unk2 = 0) {
        entries_.emplace_back(text, misc, unk2);
        return *this;
    }
    std::string Bytes() const { return BuildTlk(entries_); }

private:
    std::vector<TlkEntry> entries_;
};

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &Path() const { return path_; }
    // Paths stay alive as long as the folder object: a table keeps only the pointer.
    const std::string &File(const std::string &name);
    const std::string &Write(const std::string &name, const std::string &bytes);
    std::vector<std::string> Names() const;  // sorted, hidden files included

private:
    std::string path_;
    std::deque<std::string> paths_;
};

// A checked-in fixture of tests/data; the path lives until the end of the run.
const char *Fixture(const char *name);

// The text of the error f() throws ("" when none), checking its class; the object is deleted.
template <typename Error = GlobalExceptions::Exception, typename F>
std::string ErrorText(F &&f, bool *rightClass = nullptr) {
    try {
        f();
    } catch (GlobalExceptions::Exception *e) {
        if (rightClass) *rightClass = dynamic_cast<Error *>(e) != nullptr;
        std::string text = e->GetErrorText();
        delete e;
        return text;
    }
    if (rightClass) *rightClass = false;
    return "";
}

}  // namespace testing_tlk

// Read-only access to the table's private state for the tests.
class TTLKTestAccess {
public:
    static std::uint32_t Capacity(const TTLK &t) { return t.Capacity; }
    static const TLKHeader &Header(const TTLK &t) { return t.Header; }
    static const TLKEntry &Entry(const TTLK &t, std::uint32_t i) { return t.Entries[i]; }
    static char *TextBuffer(const TTLK &t, std::uint32_t i) { return t.Texts[i]; }
    static std::uint32_t BufSize(const TTLK &t, std::uint32_t i) { return t.TextBufSizes[i]; }
    static bool TableLoaded(const TTLK &t) { return t.TableLoaded; }
    static bool DataLoaded(const TTLK &t) { return t.DataLoaded; }
    static bool LayoutChanged(const TTLK &t) { return t.LayoutChanged; }
    static void Reserve(TTLK &t, std::uint32_t n) { t.Reserve(n); }
    static void DataShift(TTLK &t, std::uint32_t s, std::uint32_t n, int d) {
        t.DataShift(s, n, d);
    }
};
