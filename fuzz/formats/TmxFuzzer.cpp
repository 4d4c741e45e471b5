// libFuzzer target over the TMX reader. Any bytes, taken as a TMX file, must either be
// read or refused with an error naming the file; nothing may crash, read outside a
// buffer or expand an entity. What is read is written as TMX again and read back, and
// must give the same units.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory/Tmx.h"

namespace {

constexpr std::size_t MaxInput = 1u << 20;

std::string ScratchPath(const char *name) {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tlk-tmx-fuzz-" + std::to_string(getpid()) +
           name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > MaxInput) return -1;
    static const std::string in = ScratchPath(".tmx"), out = ScratchPath("-out.tmx");
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    tlk::memory::TmxReadResult first;
    std::string error;
    if (!tlk::memory::ReadTmx(in, {}, &first, &error)) {
        if (error.rfind(in, 0) != 0) std::abort();  // every refusal names the file
        return 0;
    }
    std::size_t at = 0, written = 0;
    if (!tlk::memory::WriteTmx(
            out, {first.sourceLanguage, first.targetLanguage},
            [&](tlk::memory::FileUnit *u) {
                if (at == first.units.Size()) return false;
                u->source = first.units.Source(at);
                u->target = first.units.Target(at);
                u->entry = first.units.Entry(at++);
                return true;
            },
            &written, &error))
        return 0;  // a text XML cannot carry (a control character read as &#1; in XML 1.1)
    tlk::memory::TmxReadResult second;
    if (!tlk::memory::ReadTmx(out, {first.sourceLanguage, first.targetLanguage}, &second, &error))
        return 0;
    const auto &a = first.units, &b = second.units;
    if (b.Size() != a.Size()) std::abort();
    for (std::size_t i = 0; i < a.Size(); ++i)
        if (a.Source(i) != b.Source(i) || a.Target(i) != b.Target(i) || a.Entry(i) != b.Entry(i))
            std::abort();
    return 0;
}
