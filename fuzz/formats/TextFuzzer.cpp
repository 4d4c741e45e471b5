// libFuzzer target over one text reader (JSON lines, CSV or PO, chosen when building
// with TLK_FUZZ_FORMAT). Any bytes, taken as a file of that format, must either import
// or be refused with an error text; nothing may crash or read outside a buffer. A table
// that imports is saved, exported in the same format and imported again, and the second
// import must save to the same bytes as the first.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "errors/GlobalExceptions.h"
#include "formats/TextFormats.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace {

constexpr tlk::TextFormat Format = tlk::TextFormat::TLK_FUZZ_FORMAT;
constexpr const char *Extension = Format == tlk::TextFormat::JsonLines ? ".jsonl"
                                  : Format == tlk::TextFormat::Csv     ? ".csv"
                                                                       : ".po";

// Inputs longer than this exercise nothing new, only take longer.
constexpr std::size_t MaxInput = 1u << 20;

// The PO's base table: texts with what PO spells in its own ways (line breaks, quotes,
// backslashes, tabs, control bytes, non-ASCII in both code pages used), empty ones
// and Misc names.
const char BaseTable[] =
    "{\"index\":0,\"misc\":\"npc_guard\",\"text\":\"Halt! Who goes there?\"}\n"
    "{\"index\":1}\n"
    "{\"index\":2,\"text\":\"Line one\\nline two\\n\"}\n"
    "{\"index\":3,\"misc\":\"snd\",\"unk2\":7,\"text\":\"Say \\\"hi\\\" \\\\ back\\tnow\"}\n"
    "{\"index\":4,\"text\":\"\\u00a3 5 \\u0001\\u007f \\u20ac\"}\n"
    "{\"index\":5,\"unk1\":3,\"null\":2,\"offset\":9,\"text\":\"\\n\"}\n"
    "{\"index\":6,\"text\":\"#, fuzzy\\r\\nmsgid \\\"x\\\"\"}\n";

struct TempFiles {
    std::string input, base, exported, saved, again;
};

// Memory-backed when /dev/shm is there: every input is written and read back.
const TempFiles &Temp() {
    static const TempFiles files = [] {
        const char *env = std::getenv("TMPDIR");
        std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
        if (env == nullptr && ::access("/dev/shm", W_OK) == 0) dir = "/dev/shm";
        const std::string base = dir + "/tlk-fuzz-" + std::to_string(::getpid());
        return TempFiles{base + "-in" + Extension, base + "-base.tlk", base + "-out" + Extension,
                         base + "-saved.tlk", base + "-again.tlk"};
    }();
    return files;
}

// Removes the files after every input: the fuzzer ends without running exit handlers.
struct RemoveTempFiles {
    ~RemoveTempFiles() {
        for (const std::string *path :
             {&Temp().input, &Temp().exported, &Temp().saved, &Temp().again, &Temp().base})
            ::unlink(path->c_str());
    }
};

[[noreturn]] void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "round trip broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool WriteFile(const std::string &path, const void *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(TTLK &table, const std::string &path) {
    try {
        table.SaveTable(path.c_str());
    } catch (GlobalExceptions::Exception *e) {
        const std::string text = e->GetErrorText();
        delete e;
        Fail("an imported table does not save", text);
    }
}

// The PO's base, saved as a table file (a table saved unchanged loads as it was).
void WriteBase(const platform::CodePage &page) {
    const std::string jsonl = Temp().base + ".jsonl";
    if (!WriteFile(jsonl, BaseTable, sizeof BaseTable - 1)) Fail("cannot write", jsonl);
    TTLK table;
    std::string error;
    const bool read = tlk::ImportTable(jsonl, tlk::TextFormat::JsonLines, page, {}, &table, &error);
    ::unlink(jsonl.c_str());
    if (!read) Fail("the base table does not import", error);
    Save(table, Temp().base);
}

const platform::CodePage &Page(std::size_t which) {
    // Windows-1253 leaves bytes undefined, which travel as raw-byte spellings.
    static const std::array<platform::CodePage, 2> pages = [] {
        std::array<platform::CodePage, 2> loaded;
        if (!platform::CodePage::Load("windows-1252", &loaded[0]) ||
            !platform::CodePage::Load("windows-1253", &loaded[1]))
            std::abort();
        return loaded;
    }();
    return pages[which % 2];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > MaxInput) return -1;  // -1: keep it out of the corpus
    const RemoveTempFiles cleanup;
    if (!WriteFile(Temp().input, data, size)) return 0;
    // The input's length picks the code page and, for CSV, the byte order mark, so
    // both are fuzzed without taking bytes of the text.
    const platform::CodePage &page = Page(size);
    tlk::ExportOptions exportOptions;
    exportOptions.bom = (size / 2) % 2 == 1;

    std::unique_ptr<TTLK> base;
    tlk::ImportOptions options;
    options.checkIndexes = false;
    if (Format == tlk::TextFormat::Po) {
        WriteBase(page);
        base = std::make_unique<TTLK>(Temp().base.c_str());
        options.base = base.get();
    }
    TTLK table;
    std::string error;
    if (!tlk::ImportTable(Temp().input, Format, page, options, &table, &error)) {
        if (error.empty()) Fail("refused without an error text", "");
        return 0;
    }
    Save(table, Temp().saved);

    if (!tlk::ExportTable(table, page, Format, exportOptions, Temp().exported, &error))
        Fail("an imported table does not export", error);
    // The export is imported onto the table it was made from when it is a PO: its
    // messages are the table's own texts.
    tlk::ImportOptions again;
    again.base = &table;
    TTLK back;
    if (!tlk::ImportTable(Temp().exported, Format, page, again, &back, &error))
        Fail("an export does not import", error + "\n" + ReadFile(Temp().exported));
    Save(back, Temp().again);
    if (ReadFile(Temp().saved) != ReadFile(Temp().again))
        Fail("export then import gives another table", ReadFile(Temp().exported));
    return 0;
}
