#pragma once
// Translation memories in TMX 1.4b, read through the safe XML reader and written with
// libxml2's writer. Texts are UTF-8; each unit of a table pair carries its entry index
// as its tuid and as a property (<prop type="x-entry">).
#include <cstdint>
#include <functional>
#include <string>

#include "memory/TranslationMemory.h"

namespace tlk::memory {

struct TmxLanguages {
    // Empty: the header's srclang, and the first other language the units use.
    std::string source, target;
};

struct TmxReadResult {
    FileUnits units;
    std::string sourceLanguage, targetLanguage;  // as resolved
    std::size_t skipped = 0;                     // units without a text in both languages
};

// Reads path. Languages match ignoring case, and "en" matches "en-US" either way.
// A file that is not TMX fails with "FILE:LINE:COLUMN: what".
bool ReadTmx(const std::string &path, const TmxLanguages &languages, TmxReadResult *result,
             std::string *error);

// Writes units (next() gives one at a time, false after the last) to path, through a
// temporary file beside it: on failure path is as it was.
bool WriteTmx(const std::string &path, const TmxLanguages &languages,
              const std::function<bool(FileUnit *unit)> &next, std::size_t *written,
              std::string *error);

// The pair's translated entries (as the memory takes them), in entry order.
bool ExportPairTmx(const TablePair &pair, const std::string &path, const TmxLanguages &languages,
                   std::size_t *written, std::string *error);

}  // namespace tlk::memory
