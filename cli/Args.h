#pragma once
// Plain command-line parsing for tlktool: options may stand anywhere, "--" ends
// them, and an option's value is the next word or follows an '='.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A command line that cannot be used; main prints the text and exits with 2.
struct UsageError {
    std::string text;
};

struct Args {
    std::vector<std::string> positional;  // the command and its operands, in order
    std::vector<std::string> given;       // the options given, by their long names ("-o")
    bool version = false;
    std::string codePage;  // empty: the default page
    bool help = false;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool all = false;
    bool force = false;
    bool hasFrom = false;
    bool hasCount = false;
    std::uint32_t from = 0;
    std::uint32_t count = 0;
    std::string output;  // -o: the file to write (append, merge, export, import)
    std::string format;  // --format, in lower case: its values are case-insensitive
    bool reuse = false;
    std::string prefer;        // merge: the side that settles conflicts
    std::string base;          // --base: the table a PO file was made from
    std::string baseCodePage;  // --base-codepage: the page base is read in
    bool bom = false;
    // check: the reference table, its page, the checks to run or to leave out, the
    // token pattern.
    std::string reference;
    std::string referenceCodePage;
    std::string checks;
    std::string skip;
    std::string ignore;  // check: INDEX:CHECK,... to set aside
    std::string tokens;
    bool hasTokens = false;
    // check: the glossary file, and the language of its translations when it holds several.
    std::string glossary;
    std::string glossaryLanguage;
    // spell: the dictionary's language, the folder of the personal word lists.
    std::string dictionary;
    std::string words;
    // spell, recover: list what there is; recover: the folder the journals are in.
    bool list = false;
    std::string folder;
    std::string discard;     // recover: the journal to delete
    bool allFields = false;  // diff: list entries whose only change a save made
    // tm: the languages of a TMX, the entry to suggest for, the TMX files to add, the
    // lowest similarity and the most matches.
    std::string sourceLang;
    std::string targetLang;
    bool hasEntry = false;
    std::uint32_t entry = 0;
    std::vector<std::string> tmx;
    bool hasMin = false;
    std::uint32_t min = 0;
    bool hasMax = false;
    std::uint32_t max = 0;
};

// The words after the program's name, in UTF-8. Throws UsageError for an unknown
// option, a missing value or a bad number.
Args ParseArgs(const std::vector<std::string> &words);

// Throws UsageError with the synopsis unless the command has exactly `count` operands.
void ExpectOperands(const Args &args, std::size_t count, const char *synopsis);

// A decimal entry index or count that fits in 32 bits; throws UsageError otherwise.
std::uint32_t ParseNumber(const std::string &option, const std::string &text);

}  // namespace cli
