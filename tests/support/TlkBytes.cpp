/*
 * Builds table files in memory and moves raw bytes to and from disk. BuildTlk lays out the header,
 * one record per entry, then the texts back to back in entry order. Numbers go through Put32, low
 * byte first whatever the host.
 */
#include "support/TlkBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
void Put32(std::string &out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}
}  // namespace

std::string HeaderBytes(std::uint32_t count, std::uint32_t dataOffset, const std::string &signature,
                        std::uint32_t reserved) {
    std::string out = signature;
    // Pads or cuts the signature to 8 bytes, keeping the header at 20.
    out.resize(8, '\0');
    Put32(out, reserved);
    Put32(out, count);
    Put32(out, dataOffset);
    return out;
}

std::string RecordBytes(std::int32_t unk1, const std::string &misc, std::uint32_t offset,
                        std::uint32_t size, std::int32_t unk2, std::uint16_t null) {
    std::string out;
    Put32(out, static_cast<std::uint32_t>(unk1));
    std::string name = misc.substr(0, 22);
    name.resize(22, '\0');
    out += name;
    out.push_back(static_cast<char>(null & 0xFF));
    out.push_back(static_cast<char>(null >> 8));
    Put32(out, offset);
    Put32(out, size);
    Put32(out, static_cast<std::uint32_t>(unk2));
    return out;
}

std::string BuildTlk(const std::vector<TlkEntry> &entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    // Two entries put the texts at 20 + 80 = 100.
    std::string out = HeaderBytes(count, 20 + 40 * count);
    std::uint32_t offset = 0;
    for (const TlkEntry &e : entries) {
        // RecordBytes would silently cut a longer name.
        if (e.misc.size() > 22) throw std::invalid_argument("Misc. longer than 22");
        const auto size = static_cast<std::uint32_t>(e.text.size());
        const std::int32_t flags = size ? 7 : (e.misc.empty() ? 0 : 6);
        // Offsets count from the first text: "abc", "" and "de" get 0, 0 and 3. An explicit unk1
        // replaces the derived flags.
        out += RecordBytes(e.unk1.value_or(flags), e.misc, size ? offset : 0, size, e.unk2);
        offset += size;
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
    // A file that cannot be opened reads the same as an empty one.
    if (!file) return std::string();
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
