#pragma once
// A translator's reference table beside the one being edited: is an entry's text still
// the same as the reference's (untranslated), different, or beyond the reference's end?
// Texts are compared as Unicode, each through its own table's code page.
#include <array>
#include <cstdint>

class TTLK;

namespace platform {
class CodePage;
}

namespace tlk {

enum class ReferenceState { Same, Differs, Missing };

class ReferenceCompare {
public:
    // The reference is only read, and must outlive this object with its texts loaded.
    ReferenceCompare(const platform::CodePage &tablePage, const TTLK &reference,
                     const platform::CodePage &referencePage);

    // The table's texts must be loaded. Reads nothing but texts.
    ReferenceState StateOf(const TTLK &table, std::uint32_t entry) const;

private:
    const TTLK &reference_;
    bool samePage_;
    std::array<char32_t, 256> tableChars_{};
    std::array<char32_t, 256> referenceChars_{};
};

}  // namespace tlk
