/*
 * Serialises entries into the bytes of a talk table, and moves whole files between disk and
 * strings. The table is built in two passes over the same vector, records first and then texts, so
 * each record's offset is a running sum of the text sizes before it.
 */
#include "TlkBuilder.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
void Put32(std::string &out, std::uint32_t value) {
    // Low byte first whatever the host's byte order: 20 becomes 14 00 00 00 in hex.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}
}  // namespace

std::string BuildTlk(const std::vector<TlkEntry> &entries) {
    std::string out = "TLK V3.0";
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(entries.size()));
    // Where the texts start: a 20-byte header plus 40 bytes a record, so 100 for two entries.
    // Record offsets count from here.
    Put32(out, static_cast<std::uint32_t>(20 + 40 * entries.size()));
    std::uint32_t offset = 0;
    for (const TlkEntry &e : entries) {
        if (e.misc.size() > 22) throw std::invalid_argument("Misc. longer than 22");
        const std::int32_t flags = !e.text.empty() ? 7 : (!e.misc.empty() ? 6 : 0);
        Put32(out, static_cast<std::uint32_t>(e.unk1.value_or(flags)));
        std::string misc = e.misc;
        misc.resize(22, '\0');
        out += misc;
        out.append(2, '\0');
        Put32(out, e.text.empty() ? 0 : offset);
        Put32(out, static_cast<std::uint32_t>(e.text.size()));
        Put32(out, static_cast<std::uint32_t>(e.unk2));
        offset += static_cast<std::uint32_t>(e.text.size());
    }
    for (const TlkEntry &e : entries) out += e.text;
    return out;
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so callers may read one that does not exist
    // yet.
    if (!file) return std::string();
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
