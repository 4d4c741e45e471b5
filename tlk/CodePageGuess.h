#pragma once
// Which single-byte page a table's texts look written in, judged from their bytes
// alone: the bytes themselves are never changed by the guess.
#include <string>

class TTLK;
namespace platform {
class CodePage;
}

namespace tlk {

// "windows-1251" or "windows-1253" when most letters come from the upper half of the
// page (the rule in Cyrillic and Greek texts, rare in Latin ones); empty when nothing
// speaks against a Latin page. The texts must be loaded.
std::string SuggestCodePage(const TTLK &table);

// Whether the letters of the page's upper half are Latin ones (windows-1250, 1252,
// 1254, 1257, ISO-8859-1...), so that a text in a Latin script reads right in it;
// false for Cyrillic, Greek, Hebrew or Arabic pages.
bool IsLatinPage(const platform::CodePage &page);

}  // namespace tlk
