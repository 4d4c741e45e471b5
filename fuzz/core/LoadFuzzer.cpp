// libFuzzer target over the talk-table loader. Any bytes, taken as a table file,
// must either load or be refused with an error object; nothing may crash or read
// outside a buffer. A table that loads is read whole, searched, saved and loaded
// again, and must come back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/GlobalExceptions.h"
#include "tlk/TTLK.h"

namespace {

// Inputs whose header asks for more than this exercise nothing but big allocations
// and big writes: slow, and near the fuzzer's memory limit. They are skipped.
constexpr std::uint64_t MaxEntries = 1u << 16;
constexpr std::uint64_t MaxTextBytes = 1u << 20;

struct TempFiles {
    std::string input;
    std::string saved;
};

// Memory-backed when /dev/shm is there: every input is written and read back.
const TempFiles &Temp() {
    static const TempFiles files = [] {
        const char *env = std::getenv("TMPDIR");
        std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
        if (env == nullptr && ::access("/dev/shm", W_OK) == 0) dir = "/dev/shm";
        const std::string base = dir + "/tlk-fuzz-" + std::to_string(::getpid());
        return TempFiles{base + "-in.tlk", base + "-saved.tlk"};
    }();
    return files;
}

// Removes the files after every input: the fuzzer ends without running exit handlers.
struct RemoveTempFiles {
    ~RemoveTempFiles() {
        ::unlink(Temp().input.c_str());
        ::unlink(Temp().saved.c_str());
    }
};

[[noreturn]] void Fail(const char *what, std::uint32_t index) {
    std::fprintf(stderr, "round trip broken: %s (entry %u)\n", what, index);
    std::abort();
}

bool WriteFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

bool WorthLoading(const std::uint8_t *data, std::size_t size) {
    TLKHeader header{};  // bytes the input lacks read as zero, as in the loader
    std::memcpy(&header, data, size < sizeof header ? size : sizeof header);
    const std::uint64_t count = header.EntryCount;
    // A count whose slot array cannot be sized in 32 bits is refused before anything
    // is allocated: cheap, and worth fuzzing.
    const bool refusedEarly = (count + CapacitySlack) * sizeof(TLKEntry) > 0xFFFFFFFFu;
    if (!refusedEarly && count > MaxEntries) return false;
    // Records beyond the input read as zero: only those present, wholly or in part,
    // carry sizes.
    std::uint64_t textBytes = 0;
    bool sizeOverflows = false;  // Size + 1 beyond 32 bits: refused before allocating
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = sizeof header + i * sizeof(TLKEntry);
        if (at >= size) break;
        TLKEntry entry{};
        const std::uint64_t left = size - at;
        std::memcpy(&entry, data + at, left < sizeof entry ? left : sizeof entry);
        if (entry.Size == 0xFFFFFFFFu) sizeOverflows = true;
        textBytes += entry.Size;
    }
    return sizeOverflows || textBytes <= MaxTextBytes;
}

void Release(GlobalExceptions::Exception *e) {
    const char *text = e->GetErrorText();
    if (text == nullptr || std::strlen(text) == 0) std::abort();  // every error has a text
    delete e;
}

// Every entry through every getter, and an index one past the end.
void ReadAll(TTLK &table) {
    const std::uint32_t count = table.GetCount();
    std::size_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char *misc = table.GetMisc(i);
        if (std::strlen(misc) > sizeof(TLKEntry::Misc)) Fail("Misc longer than 22", i);
        const char *text = table.GetText(i);
        if (text != nullptr) sum += std::strlen(text);
        sum += static_cast<std::uint32_t>(table.GetUnk1(i)) + table.GetUnk2(i);
    }
    volatile std::size_t sink = sum;
    (void)sink;
    try {
        table.GetText(count);
        Fail("GetText past the end raised nothing", count);
    } catch (GlobalExceptions::Exception *e) {
        Release(e);
    }
}

void Search(TTLK &table, const std::uint8_t *data, std::size_t size) {
    const std::uint32_t count = table.GetCount();
    // A pattern taken from the input's last bytes, so that it sometimes occurs.
    char pattern[8] = {};
    const std::size_t take = size < 4 ? size : 4;
    std::memcpy(pattern, data + size - take, take);
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const char *patterns[] = {pattern, "", "a", "\xC9t\xE9"};
    const std::uint32_t starts[] = {0, count / 2, count};
    for (const char *p : patterns) {
        for (std::uint32_t start : starts) {
            for (std::uint8_t f : {std::uint8_t(flags & 3), std::uint8_t((flags >> 2) & 3)}) {
                const std::uint32_t found = table.FindText(start, p, f);
                if (found != NotFound && found >= count) Fail("FindText past the end", found);
                if (found != NotFound && start < count && found < start)
                    Fail("FindText before its start", found);
            }
        }
    }
}

void SaveAndReload(TTLK &table) {
    table.SaveTable(Temp().saved.c_str());
    TTLK again(Temp().saved.c_str());
    try {
        again.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        std::fprintf(stderr, "%s\n", e->GetErrorText());
        delete e;
        Fail("a saved table does not load", 0);
    }
    const std::uint32_t count = table.GetCount();
    if (again.GetCount() != count) Fail("entry count", count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(table.GetMisc(i), again.GetMisc(i)) != 0) Fail("Misc", i);
        if (table.GetUnk1(i) != again.GetUnk1(i)) Fail("Unk1", i);
        if (table.GetUnk2(i) != again.GetUnk2(i)) Fail("Unk2", i);
        const char *before = table.GetText(i);
        const char *after = again.GetText(i);
        if (std::strcmp(before ? before : "", after ? after : "") != 0) Fail("text", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!WorthLoading(data, size)) return -1;  // -1: keep it out of the corpus
    const RemoveTempFiles cleanup;
    if (!WriteFile(Temp().input, data, size)) return 0;

    TTLK table(Temp().input.c_str());
    try {
        table.LoadData();
    } catch (GlobalExceptions::Exception *e) {
        Release(e);
        return 0;
    }
    try {
        ReadAll(table);
        Search(table, data, size);
        SaveAndReload(table);
    } catch (GlobalExceptions::Exception *e) {
        // Nothing after a successful load should fail but the save, on a full disk.
        Release(e);
    }
    return 0;
}
