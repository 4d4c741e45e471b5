#pragma once
// A byte pattern prepared once for scanning many texts: the first place at or after a
// given start where it occurs, bytes compared exactly or through a 256-byte fold table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tlk {

class LiteralScan {
public:
    static constexpr std::size_t NoHit = static_cast<std::size_t>(-1);

    // With fold null the bytes must be equal; otherwise both sides are mapped through it.
    LiteralScan(std::string_view pattern, const std::uint8_t *fold);

    // The first start s >= from where the pattern's bytes occur within text, or NoHit.
    // An empty pattern occurs at every start up to the end of the text.
    std::size_t Find(std::string_view text, std::size_t from = 0) const;

    std::size_t Length() const { return pattern_.size(); }

private:
    using Byte = std::uint8_t;

    const Byte *Pattern() const { return reinterpret_cast<const Byte *>(pattern_.data()); }
    int FoldedTo(Byte b, Byte out[2]) const;
    bool RestMatchesFolded(const Byte *s) const;
    const Byte *FindExact(const Byte *t, const Byte *last) const;
    const Byte *FindFolded(const Byte *t, const Byte *last) const;

    std::string pattern_;
    std::array<Byte, 256> fold_{};
    bool exact_;
    int candidates_ = 0;
    Byte candidate_[2] = {0, 0};
    int secondCandidates_ = 0;
    Byte secondCandidate_[2] = {0, 0};
};

}  // namespace tlk
