#pragma once
// What the translation checks share between their files: message excerpts and hashes.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace tlk {

// A text for a message, quoted, on one line: line breaks and tabs spelled out (\n),
// at most 40 characters and then an ellipsis.
std::string Excerpt(std::string_view bytes, const platform::CodePage &page);

// Two hashes as one, order mattering.
std::uint64_t CombineHash(std::uint64_t seed, std::uint64_t value);

}  // namespace tlk
