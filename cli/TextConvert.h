#pragma once
// Text conversions between the talk table's code page and the UTF-8 of the
// terminal and of JSON.
#include <cstddef>
#include <string>

#include "platform/CodePage.h"

namespace cli {

// Appends text (length bytes of the code page) to out as a quoted JSON string in UTF-8.
void AppendJsonString(const platform::CodePage &page, const char *text, std::size_t length,
                      std::string &out);

// Converts UTF-8 to the code page. False with a reason in *error when the input is
// not valid UTF-8 or holds a character the page has no byte for.
bool Utf8ToCodePage(const platform::CodePage &page, const std::string &utf8, std::string *out,
                    std::string *error);

}  // namespace cli
