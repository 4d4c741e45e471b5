#pragma once
// Talk-table files for the tests, built byte by byte, and whole-file reads and writes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Raw pieces of the file format, for files no writer would produce.
std::string HeaderBytes(std::uint32_t count, std::uint32_t dataOffset,
                        const std::string &signature = "TLK V3.0", std::uint32_t reserved = 0);
// The name is cut to its 22 bytes.
std::string RecordBytes(std::int32_t unk1, const std::string &misc, std::uint32_t offset,
                        std::uint32_t size, std::int32_t unk2, std::uint16_t null = 0);

struct TlkEntry {
    TlkEntry(std::string text_ = {}, std::string misc_ = {}, std::int32_t unk2_ = 0,
             std::optional<std::int32_t> unk1_ = std::nullopt)
        : text(std::move(text_)), misc(std::move(misc_)), unk2(unk2_), unk1(unk1_) {}

    std::string text;
    std::string misc;
    std::int32_t unk2 = 0;
    // Left empty, the flags a save computes: 7 with a text, 6 with only a Misc., 0.
    std::optional<std::int32_t> unk1;
};

// A well-formed file: header, records with offsets, texts back to back.
std::string BuildTlk(const std::vector<TlkEntry> &entries);

void WriteBytes(const std::string &path, const std::string &bytes);
std::string ReadBytes(const std::string &path);  // "" for a missing file
