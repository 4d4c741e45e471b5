#pragma once
// What the translation checks share between their files: message excerpts, hashes, text
// comparison and reading a whole file.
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

// Equal as characters, each text in its own page (samePage: the pages are one).
bool SameText(std::string_view a, const platform::CodePage &pa, std::string_view b,
              const platform::CodePage &pb, bool samePage);

// A whole file; one that does not exist is no error (*exists false). False with
// "cannot open PATH: why" or the like in *error.
bool ReadWhole(const std::string &path, std::string *bytes, bool *exists, std::string *error);

}  // namespace tlk
