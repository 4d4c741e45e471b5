/*
 * Tells whether an entry's text reads the same in two tables whose code pages may differ. The
 * constructor expands both pages into 256-slot character maps once, so StateOf needs only array
 * lookups for each byte. StateOf loads neither table, so the caller must have loaded the texts of
 * both.
 */
#include "tlk/ReferenceCompare.h"

#include <string_view>

#include "platform/CodePage.h"
#include "tlk/TTLK.h"

namespace tlk {

ReferenceCompare::ReferenceCompare(const platform::CodePage &tablePage, const TTLK &reference,
                                   const platform::CodePage &referencePage)
    : reference_(reference) {
    for (int b = 0; b < 256; ++b) {
        tableChars_[b] = tablePage.ToUnicode(static_cast<std::uint8_t>(b));
        referenceChars_[b] = referencePage.ToUnicode(static_cast<std::uint8_t>(b));
    }
    samePage_ = tableChars_ == referenceChars_;
}

ReferenceState ReferenceCompare::StateOf(const TTLK &table, std::uint32_t entry) const {
    if (entry >= reference_.LoadedCount()) return ReferenceState::Missing;
    const std::string_view ours = table.TextView(entry);
    const std::string_view theirs = reference_.TextView(entry);
    // Every byte of a single-byte page is one character: equal texts have equal lengths.
    if (ours.size() != theirs.size()) return ReferenceState::Differs;
    // Identical maps make the lookups needless, so the raw bytes are compared.
    if (samePage_) return ours == theirs ? ReferenceState::Same : ReferenceState::Differs;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (tableChars_[static_cast<std::uint8_t>(ours[i])] !=
            referenceChars_[static_cast<std::uint8_t>(theirs[i])])
            return ReferenceState::Differs;
    }
    return ReferenceState::Same;
}

}  // namespace tlk
