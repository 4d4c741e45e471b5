#pragma once
// Which single-byte page a table's texts look written in, judged from their bytes
// alone: the bytes themselves are never changed by the guess.
#include <string>

class TTLK;

namespace tlk {

// "windows-1251" or "windows-1253" when most letters come from the upper half of the
// page (the rule in Cyrillic and Greek texts, rare in Latin ones); empty when nothing
// speaks against a Latin page. The texts must be loaded.
std::string SuggestCodePage(const TTLK &table);

}  // namespace tlk
