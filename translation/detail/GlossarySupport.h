#pragma once
// What the glossary's readers share with its matcher.
#include <string>
#include <string_view>
#include <vector>

namespace tlk {

// A term or form as the matcher takes it: its characters with whitespace runs made one
// space and trimmed, and whether it ended in '*'. False with the reason in *why, to
// follow the term ("is empty", "has '*' before its end", "is not valid UTF-8").
bool ParsePattern(std::string_view utf8, std::vector<char32_t> *chars, bool *star,
                  std::string *why);

}  // namespace tlk
