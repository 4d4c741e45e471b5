#pragma once
// Talk-table files for the GUI tests, built byte by byte.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A whole file: header, records with offsets, texts back to back.
std::string BuildTlk(const std::vector<TlkEntry> &entries);

void WriteBytes(const std::string &path, const std::string &bytes);
std::string ReadBytes(const std::string &path);
