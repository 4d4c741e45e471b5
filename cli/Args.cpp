/*
 * Turns the words of a command line into one Args record in a single pass from left to right, and
 * throws UsageError at the first word it cannot use, so a caller gets a complete record or none.
 * Operands collect in positional with the command first, while options set their own fields and
 * leave their names in given. Numeric options go through ParseNumber, which bounds them to 32
 * bits. Whether the number of operands suits a command is not judged during the pass:
 * ExpectOperands tests that on the finished record.
 */
#include "cli/Args.h"

namespace cli {

// Builds the value digit by digit in 64 bits, so that a number too large for 32 bits is seen and
// refused instead of wrapping. The option's name is used only in the error text.
std::uint32_t ParseNumber(const std::string &option, const std::string &text) {
    // Ten digits are enough for 4294967295, and the limit keeps the sum at 9999999999 or less, far
    // inside 64 bits. It counts characters, so 1 written with ten leading zeros is refused too.
    if (text.empty() || text.size() > 10)
        throw UsageError{option + " needs a number from 0 to 4294967295, not '" + text + "'"};
    std::uint64_t value = 0;
    for (char c : text) {
        // Signs, spaces and hexadecimal letters all end here: "-1" fails on its first character.
        if (c < '0' || c > '9')
            throw UsageError{option + " needs a number from 0 to 4294967295, not '" + text + "'"};
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Ten digits can still be too many: 4294967295 passes, 4294967296 does not.
    if (value > 0xFFFFFFFFu)
        throw UsageError{option + " needs a number from 0 to 4294967295, not '" + text + "'"};
    return static_cast<std::uint32_t>(value);
}

void ExpectOperands(const Args &args, std::size_t count, const char *synopsis) {
    // The command's own name is positional[0], hence the one extra: a command with two operands
    // needs three words here. An empty command line fails as well.
    if (args.positional.size() != count + 1)
        throw UsageError{std::string("usage: tlktool ") + synopsis};
}

Args ParseArgs(const std::vector<std::string> &words) {
    Args args;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        // A lone "-" and an empty word count as operands, as does everything after "--", even when
        // it starts with a dash.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            args.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word;
        std::string value;
        bool hasValue = false;
        // Only long options split, and at the first '=': "--tokens=a=b" gives the value "a=b",
        // while "-o=x" stays whole and ends as an unknown option.
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            hasValue = true;
        }
        // Call it at most once per option, since it moves i past the word it takes. That word is
        // taken whatever it looks like: "-o --force" names a file "--force". A value given as
        // "--base=" comes back empty, which is why callers test for empty text.
        auto takeValue = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= words.size()) throw UsageError{name + " needs a value"};
            return words[++i];
        };
        // Flags call this so that "--force=no" is an error and not silently read as "--force".
        auto noValue = [&]() {
            if (hasValue) throw UsageError{name + " takes no value"};
        };

        // Options are checked against the command once it is known.
        args.given.push_back(name == "-h" ? "--help" : name == "--output" ? "-o" : name);
        if (name == "-h" || name == "--help") {
            noValue();
            args.help = true;
        } else if (name == "--version") {
            noValue();
            args.version = true;
        } else if (name == "--case") {
            noValue();
            args.caseSensitive = true;
        } else if (name == "--whole-word") {
            noValue();
            args.wholeWord = true;
        } else if (name == "--all") {
            noValue();
            args.all = true;
        } else if (name == "-o" || name == "--output") {
            args.output = takeValue();
            if (args.output.empty()) throw UsageError{name + " needs a file name"};
        } else if (name == "--format") {
            args.format = takeValue();
            for (char &c : args.format)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        } else if (name == "--base") {
            args.base = takeValue();
            if (args.base.empty()) throw UsageError{"--base needs a file name"};
        } else if (name == "--base-codepage") {
            args.baseCodePage = takeValue();
            if (args.baseCodePage.empty()) throw UsageError{"--base-codepage needs a name"};
        } else if (name == "--bom") {
            noValue();
            args.bom = true;
        } else if (name == "--force") {
            noValue();
            args.force = true;
        } else if (name == "--codepage") {
            args.codePage = takeValue();
            if (args.codePage.empty()) throw UsageError{"--codepage needs a name"};
        } else if (name == "--reuse") {
            noValue();
            args.reuse = true;
        } else if (name == "--prefer") {
            args.prefer = takeValue();
            // Compared exactly, unlike the value of --format: "Ours" is refused.
            if (args.prefer != "ours" && args.prefer != "theirs")
                throw UsageError{"--prefer takes ours or theirs, not '" + args.prefer + "'"};
        } else if (name == "--from") {
            args.from = ParseNumber(name, takeValue());
            // Tells an explicit "--from 0" from an option that was not given, as both leave from
            // at 0.
            args.hasFrom = true;
        } else if (name == "--count") {
            args.count = ParseNumber(name, takeValue());
            args.hasCount = true;
        } else if (name == "--reference") {
            args.reference = takeValue();
            if (args.reference.empty()) throw UsageError{"--reference needs a file name"};
        } else if (name == "--reference-codepage") {
            args.referenceCodePage = takeValue();
            if (args.referenceCodePage.empty())
                throw UsageError{"--reference-codepage needs a name"};
        } else if (name == "--checks") {
            args.checks = takeValue();
            if (args.checks.empty()) throw UsageError{"--checks needs a list of checks"};
        } else if (name == "--skip") {
            args.skip = takeValue();
            if (args.skip.empty()) throw UsageError{"--skip needs a list of checks"};
        } else if (name == "--glossary") {
            args.glossary = takeValue();
            if (args.glossary.empty()) throw UsageError{"--glossary needs a file name"};
        } else if (name == "--glossary-language") {
            args.glossaryLanguage = takeValue();
            if (args.glossaryLanguage.empty())
                throw UsageError{"--glossary-language needs a language"};
        } else if (name == "--ignore") {
            args.ignore = takeValue();
            if (args.ignore.empty()) throw UsageError{"--ignore needs INDEX:CHECK"};
        } else if (name == "--list") {
            noValue();
            args.list = true;
        } else if (name == "--all-fields") {
            noValue();
            args.allFields = true;
        } else if (name == "--discard") {
            args.discard = takeValue();
            if (args.discard.empty()) throw UsageError{"--discard needs a journal"};
        } else if (name == "--folder") {
            args.folder = takeValue();
            if (args.folder.empty()) throw UsageError{"--folder needs a folder"};
        } else if (name == "--tokens") {
            args.tokens = takeValue();
            args.hasTokens = true;
            if (args.tokens.empty()) throw UsageError{"--tokens needs a regular expression"};
        } else if (name == "--source-lang" || name == "--target-lang") {
            // The reference picks the field to fill, so both languages share one path and the
            // error still names the option typed.
            std::string &lang = name == "--source-lang" ? args.sourceLang : args.targetLang;
            lang = takeValue();
            if (lang.empty()) throw UsageError{name + " needs a language"};
        } else if (name == "--entry") {
            args.entry = ParseNumber(name, takeValue());
            args.hasEntry = true;
        } else if (name == "--tmx") {
            // The one option whose values add up: each use appends a file, in the order given.
            args.tmx.push_back(takeValue());
            if (args.tmx.back().empty()) throw UsageError{"--tmx needs a file name"};
        } else if (name == "--min") {
            args.min = ParseNumber(name, takeValue());
            if (args.min > 100) throw UsageError{"--min needs a percent from 0 to 100"};
            args.hasMin = true;
        } else if (name == "--max") {
            args.max = ParseNumber(name, takeValue());
            if (args.max == 0) throw UsageError{"--max needs a count of 1 or more"};
            args.hasMax = true;
        } else if (name == "--dict") {
            args.dictionary = takeValue();
            if (args.dictionary.empty()) throw UsageError{"--dict needs a language"};
        } else if (name == "--words") {
            args.words = takeValue();
            if (args.words.empty()) throw UsageError{"--words needs a folder"};
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
    return args;
}

}  // namespace cli
