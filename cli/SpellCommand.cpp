// tlktool spell: the words of a table that its language's dictionary does not know.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "tlk/TTLK.h"
#include "translation/Spelling.h"

namespace cli {

namespace {

// Checks a table's words against one installed dictionary, or lists the dictionaries installed.
// RunSpell finds the dictionary, adds the word lists and proves the token pattern before it loads
// any table, then prints each unknown word with its count and entries. Results go to standard
// output, while the totals and a warning about an ill-fitting language go to stderr, so a script
// can read the words alone. The warning does not change the exit code, which depends only on
// whether unknown words were found.
const char Usage[] =
    "usage: tlktool spell TABLE --dict LANG [--codepage NAME] [--reference REF] "
    "[--reference-codepage NAME] [--tokens REGEX] [--words FOLDER] [--format text|jsonl] | "
    "tlktool spell --list";

// Joins the languages with commas for the error about a missing dictionary; an empty list reads
// "none", so the message never ends in a blank.
std::string Languages(const std::vector<tlk::DictionaryFile> &installed) {
    std::string names;
    for (const tlk::DictionaryFile &d : installed)
        names += (names.empty() ? "" : ", ") + d.language;
    return names.empty() ? "none" : names;
}

std::string Percent(double share) {
    // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest whole: a
    // share of 0.876 gives 88.1 and so 88%.
    return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%";
}

int List(const std::vector<tlk::DictionaryFile> &installed) {
    Output out;
    for (const tlk::DictionaryFile &d : installed) out.Line(d.language + "\t" + d.affPath);
    out.Finish();
    // An empty list still exits with ExitOk; the folders searched are named on stderr so the user
    // can see where a dictionary was looked for.
    if (installed.empty()) {
        std::string folders;
        for (const std::string &f : tlk::DefaultDictionaryFolders())
            folders += (folders.empty() ? "" : ", ") + f;
        std::fprintf(stderr, "no dictionaries in %s\n", folders.c_str());
    }
    return ExitOk;
}

}  // namespace

int RunSpell(const Args &args) {
    // Searched before the arguments are looked at, because the list, the choice of dictionary and
    // the language guess at the end all use it.
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    if (args.list) {
        // One positional is the command itself: a TABLE, --dict or --reference beside --list is
        // refused rather than ignored.
        if (args.positional.size() != 1 || !args.dictionary.empty() || !args.reference.empty())
            throw UsageError{Usage};
        return List(installed);
    }
    if (args.positional.size() != 2 || args.dictionary.empty()) throw UsageError{Usage};
    const std::string &path = args.positional[1];
    bool jsonl = false;
    if (!args.format.empty()) {
        if (args.format != "text" && args.format != "jsonl")
            throw UsageError{"spell: unknown format " + args.format + "; expected text or jsonl"};
        jsonl = args.format == "jsonl";
    }
    const platform::CodePage &tablePage = platform::CodePage::Active();
    const platform::CodePage referencePage = PageOption(args.referenceCodePage);

    // A folder that is not there is a slip in its name: the words would go unseen.
    std::error_code ec;
    // With ec the check returns false on an error instead of throwing. Only a folder named by the
    // user is checked here, not the default one.
    if (!args.words.empty() &&
        !std::filesystem::is_directory(std::filesystem::u8path(args.words), ec))
        throw Failure{args.words + ": no such folder of word lists (--words)"};
    // Null when the language is not installed, so it is tested before Load dereferences it.
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed, args.dictionary);
    if (file == nullptr)
        throw Failure{"no dictionary " + args.dictionary +
                      " is installed (installed: " + Languages(installed) + ")"};
    std::string error;
    const std::string words = args.words.empty() ? tlk::DefaultWordListFolder() : args.words;
    std::shared_ptr<const tlk::Dictionary> dictionary = tlk::Dictionary::Load(*file, words, &error);
    if (!dictionary) throw Failure{error};
    tlk::SpellOptions options;
    // hasTokens tells a given pattern from none; without one the default of SpellOptions stands.
    if (args.hasTokens) options.tokenPattern = args.tokens;
    const tlk::SpellChecker checker(dictionary, options);
    // A pattern that does not hold up is a usage error, reported before the time is spent on
    // loading tables.
    if (!checker.IsValid()) throw UsageError{"--tokens: " + checker.Error()};

    TTLK table(path.c_str());
    LoadWhole(table, path);
    HintPage(table, path);
    // Stays null without --reference, and get() then passes that null on to the check and to the
    // sampling below.
    std::unique_ptr<TTLK> reference;
    if (!args.reference.empty()) {
        reference = std::make_unique<TTLK>(args.reference.c_str());
        LoadWhole(*reference, args.reference);
    }

    const std::vector<tlk::UnknownWord> unknown =
        checker.CheckTable(table, tablePage, reference.get(), referencePage);
    Output out;
    std::uint64_t occurrences = 0;
    for (const tlk::UnknownWord &u : unknown) {
        occurrences += u.occurrences;
        // One word makes one line: "colr (3): 12 40" as text,
        // {"word":"colr","count":3,"entries":[12,40]} as JSON.
        std::string &line = out.Buffer();
        if (jsonl) {
            // A word is letters, apostrophes and hyphens: nothing JSON must escape.
            line += "{\"word\":\"" + u.word + "\",\"count\":" + std::to_string(u.occurrences) +
                    ",\"entries\":[";
        } else {
            line += u.word + " (" + std::to_string(u.occurrences) + "):";
        }
        for (std::size_t k = 0; k < u.entries.size(); ++k) {
            // In JSON a comma goes before every number but the first; in text each number has a
            // space before it, the first one too, which parts it from the colon.
            line += jsonl ? (k == 0 ? "" : ",") : " ";
            line += std::to_string(u.entries[k]);
        }
        line += jsonl ? "]}\n" : "\n";
        out.FlushIfFull();
    }
    // Comes before the summary, so the words are written out, or their failure thrown, before any
    // totals are claimed.
    out.Finish();
    std::fprintf(stderr, "%zu unknown word%s, %llu occurrence%s (%s)\n", unknown.size(),
                 unknown.size() == 1 ? "" : "s", static_cast<unsigned long long>(occurrences),
                 occurrences == 1 ? "" : "s", dictionary->Language().c_str());
    // Another language's dictionary, or texts read in the wrong page, leave nearly every
    // word unknown: said apart from the words, which stay as they are.
    const tlk::LanguageGuess guess =
        tlk::GuessLanguage(tlk::SampleTexts(table, tablePage, reference.get(), &referencePage),
                           installed, dictionary, options, words);
    if (guess.Unfit(dictionary->Language())) {
        const std::string best = guess.Best();
        std::string warning = path + " does not look like " + dictionary->Language() +
                              ", which knows " + Percent(guess.Share(dictionary->Language())) +
                              " of a sample of its words; ";
        // Best may come back empty; then there is no language to suggest and the advice turns to
        // the code page instead.
        if (!best.empty())
            warning += best + " knows " + Percent(guess.Share(best)) + ": use --dict " + best;
        else
            warning += "no dictionary installed knows most of them: is --codepage right?";
        std::fprintf(stderr, "tlktool: %s\n", warning.c_str());
    }
    // Finding unknown words is what gives ExitNoMatch here, so a script can tell a table with none
    // by ExitOk.
    return unknown.empty() ? ExitOk : ExitNoMatch;
}

}  // namespace cli
