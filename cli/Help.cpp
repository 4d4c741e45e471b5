/*
 * Holds tlktool's help as one table of commands and turns it into the texts a user reads.
 * Commands() builds the table at its first call, and the lookups and both help texts work from
 * that single copy. TakesOption answers from the same option lists that CommandHelpText prints, so
 * an option left out of a command's list is both undocumented and answered as not taken. Layout is
 * done when a text is asked for: OptionLine sets an option beside its description and Fold breaks
 * the description into lines.
 */
#include "cli/Help.h"

namespace cli {

namespace {

// Kept outside the command table because the option belongs to every command: GeneralHelp and
// CommandHelpText add it themselves, and TakesOption accepts it without a list entry.
const char CodePageForm[] = "--codepage NAME";
const char CodePageText[] =
    "code page of the texts (default: the system's, windows-1252 where it has none; any "
    "single-byte page, e.g. windows-1250, windows-1251)";
// For commands that have no outcome to report with status 1; the others spell out their own list.
// There is no full stop at the end, since CommandHelpText adds it.
const char Usual[] = "0 done, 2 wrong command line, 3 a file or the output failed";
// Shared by the -o entries of append, merge, export, import and recover, so one change here
// reaches all five. tm has its own wording, as its output is a TMX file.
const char OutputText[] =
    "the file to write (written whole to a temporary file, then renamed, replacing an "
    "existing one; a device is written directly; - is standard output)";

std::vector<CommandHelp> MakeCommands() {
    // An entry gives the name, the usage forms, the summary, the options and the exit statuses, in
    // that order; an option gives the key that TakesOption compares, the form shown to the user
    // and its description. Usage forms leave out "tlktool", which CommandHelpText puts in front.
    // Summaries and descriptions carry no line breaks, because Fold splits at spaces only and
    // would count a break as part of a word. The order here is the order of GeneralHelp and of the
    // names CommandsTaking joins.
    return {
        {"info",
         {"info FILE"},
         "The header, the entry count, the text bytes and how many entries carry each Unk1 "
         "value.",
         {},
         Usual},
        {"dump",
         {"dump FILE [--from N] [--count N]"},
         "The entries as JSON lines: index, misc, unk1, unk2, text (texts in UTF-8).",
         {{"--from", "--from N", "the first entry to print (at most the entry count)"},
          {"--count", "--count N", "how many entries to print (default: to the end)"}},
         Usual},
        {"find",
         {"find FILE TEXT [--case] [--whole-word] [--all]"},
         "The index of the first entry whose text contains TEXT (given in UTF-8, not empty).",
         {{"--case", "--case", "match case"},
          {"--whole-word", "--whole-word", "match whole words only"},
          {"--all", "--all", "every matching entry, one index a line, not just the first"}},
         "0 found, 1 nothing matched, 2 wrong command line, 3 a file failed"},
        {"sample",
         {"sample FILE [--force]"},
         "Writes a small demo table to FILE, to try the editor on.",
         {{"--force", "--force",
           "replace FILE if it exists (without it, an existing FILE "
           "is refused)"}},
         Usual},
        {"diff",
         {"diff A B [--format text|jsonl] [--all-fields]"},
         "The entries added, removed and changed from table A to table B, with the fields "
         "that differ. Entries whose only change is the Unk1 a save computes from their "
         "content (a save after any edit recomputes every entry's) are counted on one line.",
         {{"--format", "--format text|jsonl",
           "text (default), or jsonl: one JSON object per difference (unk1_recomputed: true "
           "for those entries)"},
          {"--all-fields", "--all-fields", "list the entries whose Unk1 a save recomputed too"}},
         "0 the tables are the same, 1 they differ, 2 wrong command line, 3 a file failed"},
        {"append",
         {"append BASE ADDITIONS -o OUT [--reuse] [--format tlk|jsonl|csv] [--force]"},
         "BASE with the entries of ADDITIONS added at its end in order (a table, or JSON lines "
         "or CSV as export writes them; their index numbers are ignored); prints the index "
         "each addition got.",
         {{"-o", "-o OUT, --output OUT", OutputText},
          {"--reuse", "--reuse",
           "an addition whose text, name and unk2 BASE already has gets that entry's index "
           "instead of a copy"},
          {"--format", "--format tlk|jsonl|csv",
           "how to read ADDITIONS (default: from its name, a table unless .jsonl or .csv)"},
          {"--force", "--force",
           "use a damaged table (one whose file ends before its records or texts do: the "
           "missing bytes are read as zero) instead of refusing it"}},
         Usual},
        {"merge",
         {"merge BASE OURS THEIRS -o OUT [--prefer ours|theirs] [--force]"},
         "Three-way merge entry by entry of what OURS and THEIRS changed since BASE; conflicts "
         "are listed and OUT is not written unless --prefer settles them.",
         {{"-o", "-o OUT, --output OUT", OutputText},
          {"--prefer", "--prefer ours|theirs", "settle every conflict for that side"},
          {"--force", "--force",
           "use a damaged table (one whose file ends before its records or texts do: the "
           "missing bytes are read as zero) instead of refusing it"}},
         "0 merged, 1 conflicts (OUT not written), 2 wrong command line, 3 a file failed"},
        {"export",
         {"export TABLE [-o OUT] [--format jsonl|csv|po] [--bom]"},
         "The table as text: JSON lines (on standard output without -o), CSV or a gettext PO "
         "file to translate; every field is kept, so import gives the same table back.",
         {{"-o", "-o OUT, --output OUT", OutputText},
          {"--format", "--format jsonl|csv|po",
           "the format (default: from the name of OUT; JSON lines on standard output)"},
          {"--bom", "--bom", "begin a CSV with a UTF-8 byte order mark"}},
         Usual},
        {"import",
         {"import TEXTFILE -o TABLE [--format jsonl|csv|po] [--base TABLE] "
          "[--base-codepage NAME] [--force]"},
         "A table from exported text; a translated PO file goes onto the table it was made "
         "from (--base), its translations written in --codepage.",
         {{"-o", "-o TABLE, --output TABLE", OutputText},
          {"--format", "--format jsonl|csv|po", "the format (default: from TEXTFILE's name)"},
          {"--base", "--base TABLE", "PO: the table the PO file was made from"},
          {"--base-codepage", "--base-codepage NAME",
           "PO: code page of the base table (default: --codepage); the untranslated texts "
           "are put in --codepage"},
          {"--force", "--force",
           "use a damaged table (one whose file ends before its records or texts do: the "
           "missing bytes are read as zero) instead of refusing it"}},
         Usual},
        {"check",
         {"check TABLE --reference REF [--reference-codepage NAME] [--checks ID,ID | --skip "
          "ID,ID] [--tokens REGEX] [--glossary FILE [--glossary-language LANG]] [--format "
          "text|jsonl] [--ignore INDEX:CHECK,...]"},
         "Checks a translation against REF, the table in the original language, entry by "
         "entry and for consistency: one line per finding (INDEX CHECK: MESSAGE), a count per "
         "check on standard error. Findings listed in TABLE.ignore.jsonl are left out; "
         "original-changed compares REF with the texts TABLE.state.jsonl recorded. "
         "Checks: tokens, newlines, spaces, punctuation, doubled, double-space, untranslated, "
         "empty, length, sound, missing, inconsistent, reused (off unless --checks names it), "
         "original-changed, glossary (with --glossary).",
         {{"--reference", "--reference REF", "the original-language table"},
          {"--reference-codepage", "--reference-codepage NAME",
           "code page of REF (default: TABLE's)"},
          {"--checks", "--checks ID,ID", "run only these checks"},
          {"--skip", "--skip ID,ID", "run all but these"},
          {"--tokens", "--tokens REGEX", "what a token is (default <[^<>\\s]+>)"},
          {"--glossary", "--glossary FILE",
           "the team's terms (CSV or .tbx): each term of REF's text must be translated as "
           "the glossary says"},
          {"--glossary-language", "--glossary-language LANG",
           "the language of the translations, when the TBX holds several"},
          {"--format", "--format text|jsonl",
           "text (default), or jsonl: index, check, fingerprint, message, text, reference"},
          {"--ignore", "--ignore INDEX:CHECK,...",
           "first set these findings aside in TABLE.ignore.jsonl (each must be one the table "
           "has now), as the editor's Ignore does"}},
         "0 no findings, 1 findings, 2 wrong command line, 3 a file failed"},
        {"tm",
         {"tm export TABLE --reference REF [--reference-codepage NAME] -o FILE.tmx [--source-lang "
          "L --target-lang L]",
          "tm suggest TABLE --reference REF [--reference-codepage NAME] --entry N [--tmx FILE]... "
          "[--min PERCENT] [--max COUNT] [--format text|jsonl] [--source-lang L --target-lang L]"},
         "Translation memory. export writes each translated entry of TABLE (text not empty and "
         "not REF's) as a TMX 1.4b unit: REF's text, TABLE's text, the entry index as its tuid "
         "and property x-entry. suggest prints how originals like entry N's were translated, "
         "from the other entries and the TMX files, best first (SIMILARITY% ENTRY|FILE: SOURCE "
         "=> TRANSLATION); the entry itself is never its own match. Similarity is an edit "
         "distance over characters; tokens and numbers count as one character each.",
         {{"--reference", "--reference REF", "the original-language table"},
          {"--reference-codepage", "--reference-codepage NAME",
           "code page of REF (default: TABLE's)"},
          {"-o", "-o FILE, --output FILE", "export: the TMX file to write"},
          {"--source-lang", "--source-lang L",
           "REF's language (export default en; suggest: of the TMX files, default their header's)"},
          {"--target-lang", "--target-lang L",
           "TABLE's language (export default xx; suggest: default the TMX's first other one)"},
          {"--entry", "--entry N", "suggest: the entry to find matches for"},
          {"--tmx", "--tmx FILE", "suggest: a TMX file to take units from (repeatable)"},
          {"--min", "--min PERCENT", "suggest: the lowest similarity shown (default 75)"},
          {"--max", "--max COUNT", "suggest: the most matches shown (default 5)"},
          {"--format", "--format text|jsonl",
           "suggest: text (default), or jsonl: similarity, source, translation, entry or file"}},
         "0 done or matches found, 1 no matches, 2 wrong command line, 3 a file failed"},
        {"spell",
         {"spell TABLE --dict LANG [--reference REF] [--reference-codepage NAME] [--tokens "
          "REGEX] [--words FOLDER] [--format text|jsonl]",
          "spell --list"},
         "The words the dictionary of LANG (e.g. en_US) does not know, most frequent first "
         "(WORD (COUNT): ENTRIES). Tokens, numbers, words with digits or in capitals and words "
         "the reference entry has are not checked. When most words of the table are unknown to "
         "LANG, stderr names the dictionary that knows them. --list: the installed dictionaries.",
         {{"--dict", "--dict LANG", "the dictionary's language (see spell --list)"},
          {"--reference", "--reference REF", "the original-language table"},
          {"--reference-codepage", "--reference-codepage NAME",
           "code page of REF (default: TABLE's)"},
          {"--tokens", "--tokens REGEX", "what a token is (default <[^<>\\s]+>)"},
          {"--words", "--words FOLDER",
           "the folder of the personal word lists, one LANG.txt each (default "
           "~/.config/tlkedit/words); it must exist"},
          {"--format", "--format text|jsonl", "text (default), or jsonl: word, count, entries"},
          {"--list", "--list", "the installed dictionaries (LANG, file)"}},
         "0 every word known, 1 unknown words, 2 wrong command line, 3 a file or the "
         "dictionary failed"},
        {"state",
         {"state TABLE --reference REF [--reference-codepage NAME] [--format text|jsonl]"},
         "How far the translation is against REF, the table in the original language: the "
         "entries with a text in REF translated (not empty and not REF's text, or confirmed "
         "from it) and their words, those untranslated, marked for review or whose original "
         "changed since they were confirmed (TABLE.state.jsonl), and the findings of check "
         "with its default checks (those in TABLE.ignore.jsonl left out).",
         {{"--reference", "--reference REF", "the original-language table"},
          {"--reference-codepage", "--reference-codepage NAME",
           "code page of REF (default: TABLE's)"},
          {"--format", "--format text|jsonl",
           "text (default), or jsonl: one object of the figures"}},
         "0 done, 2 wrong command line, 3 a file failed"},
        {"recover",
         {"recover --list [--folder DIR]", "recover JOURNAL -o OUT [--format tlk|jsonl]",
          "recover --discard JOURNAL"},
         "The editor's unsaved changes kept after a crash: --list shows one journal a line "
         "(its table, date and number of changes); JOURNAL -o OUT replays the changes onto "
         "the table and writes the result to OUT (never to the table by itself), or, with "
         "OUT.jsonl, the entries the journal holds. Written over its own table, the journal "
         "is removed, as after a save in the editor; --discard removes one by hand.",
         {{"--list", "--list", "the journals in the folder"},
          {"--folder", "--folder DIR",
           "where the journals are (default: the editor's data folder, .../recovery)"},
          {"-o", "-o OUT, --output OUT", OutputText},
          {"--format", "--format tlk|jsonl",
           "what to write (default: from the name of OUT: .jsonl, else a table)"},
          {"--discard", "--discard JOURNAL",
           "delete the journal and the changes it holds (not one an editor still writes)"}},
         "0 done, 2 wrong command line, 3 a file failed or the journal was refused"},
        {"help",
         {"help [COMMAND]"},
         "This text, or the help of COMMAND (as tlktool COMMAND --help).",
         {},
         "0 done, 2 an unknown command"},
    };
}

// text folded to lines of at most `width` characters, each after `indent` spaces.
std::string Fold(const std::string &text, std::size_t indent, std::size_t width,
                 std::size_t firstColumn) {
    std::string out;
    // firstColumn tells how much of the line the caller has already filled, so the first line
    // breaks in the right place although that part is not in `out`. Columns are counted in bytes,
    // which equals characters as long as the help stays plain ASCII.
    std::size_t column = firstColumn;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word, and a line may be exactly `width` long: at column 70
        // with width 79 a word of 8 letters still fits, one of 9 moves to the next line. The first
        // word is never moved, and a word longer than the line is left whole and runs over.
        if (!first && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        // Can be true only at the first word, when the caller's part ends short of the indent;
        // after a break the column is already there. For "  --count N", 11 characters long, it
        // adds 17 spaces to reach 28.
        if (column < indent) {
            out.append(indent - column, ' ');
            column = indent;
        }
        out += word;
        column += word.size();
        first = false;
        // Steps over the space just found. After the last word end is the text's size, so at goes
        // one past it and the loop stops; an empty text never enters the loop and gives a lone
        // line break.
        at = end + 1;
    }
    return out + '\n';
}

// "  FORM    text", the text folded at column 28.
std::string OptionLine(const char *form, const char *text) {
    std::string line = std::string("  ") + form;
    // At least two spaces must stand between form and text, so a form line of up to 26 characters
    // shares its line. "  --reference-codepage NAME" has 27 and stands alone, with its text
    // starting on the next line from column 0 and padded to 28. The width of 79 keeps a full line
    // inside an 80-column terminal.
    if (line.size() >= 27) return line + '\n' + Fold(text, 28, 79, 0);
    return line + Fold(text, 28, 79, line.size());
}

}  // namespace

const std::vector<CommandHelp> &Commands() {
    // Built once and kept until the program ends, so the reference returned here, and the pointers
    // FindCommand takes from it, stay valid. The list is const: nothing may add to it later.
    static const std::vector<CommandHelp> commands = MakeCommands();
    return commands;
}

// Wants the exact name, upper and lower case told apart, and gives null for an unknown one, so
// callers must test the result before using it. "help" is in the table and is found like the rest.
const CommandHelp *FindCommand(const std::string &name) {
    for (const CommandHelp &c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

bool TakesOption(const CommandHelp &command, const std::string &key) {
    // These two are in no command's option list, so without this line they would be answered as
    // not taken.
    if (key == "--codepage" || key == "--help") return true;
    // The match is against the key, not the form shown: an output option has the key "-o", so a
    // caller must ask for "-o" even if the user typed --output.
    for (const OptionHelp &o : command.options)
        if (key == o.key) return true;
    return false;
}

std::string CommandsTaking(const std::string &key) {
    std::vector<std::string> names;
    for (const CommandHelp &c : Commands())
        if (TakesOption(c, key)) names.push_back(c.name);
    std::string text;
    // Joins the names as a sentence would: --force gives "sample, append, merge and import",
    // --tokens gives "check and spell", --base gives just "import", and a key no command takes
    // gives an empty text. k == 0 is tested first because a single name is also the last one and
    // would otherwise begin with " and ".
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return text;
}

std::string GeneralHelp() {
    std::string text =
        "Usage: tlktool [--codepage NAME] COMMAND ARGS [OPTIONS]\n"
        "\n"
        "Looks into talk tables (\"TLK V3.0\", .tlk): shows, searches, compares, extends,\n"
        "merges, checks and spell-checks them, and exports them as text and back.\n"
        "\n"
        "Commands:\n";
    // A command with several forms gets a line for each, so tm and spell take two and recover
    // three. The forms do not go through Fold and stay on one line however long they are.
    for (const CommandHelp &c : Commands())
        for (const char *usage : c.usage) text += std::string("  ") + usage + '\n';
    // Unlike the option lines, the plain paragraphs here are broken by hand, so a change to their
    // wording means setting the line breaks anew. The exit statuses are a summary over all
    // commands; the exact list for one command is in its table entry.
    text +=
        "\n"
        "'tlktool COMMAND --help' or 'tlktool help COMMAND' shows a command's options.\n"
        "\n"
        "Options for every command:\n" +
        OptionLine(CodePageForm, CodePageText) + OptionLine("-h, --help", "this text") +
        OptionLine("--version", "the version") +
        OptionLine("--", "ends the options (for a TEXT that starts with -)") +
        "\n"
        "Exit status: 0 done; 1 find matched nothing, diff found differences, merge found\n"
        "conflicts, check or spell found something; 2 wrong command line; 3 a file or the\n"
        "output failed (the error's text is on standard error).\n";
    return text;
}

std::string CommandHelpText(const CommandHelp &command) {
    std::string text;
    // Both prefixes are seven characters long, so "tlktool" lines up under itself when a command
    // has more than one form.
    for (std::size_t k = 0; k < command.usage.size(); ++k)
        text += std::string(k == 0 ? "Usage: " : "   or: ") + "tlktool " + command.usage[k] + '\n';
    // The summary starts at the left edge and is folded to the same 79 columns as the options. The
    // "Options:" heading is right even for info and help, whose lists are empty, because --help
    // always follows.
    text += '\n' + Fold(command.summary, 0, 79, 0) + "\nOptions:\n";
    for (const OptionHelp &o : command.options) text += OptionLine(o.form, o.text);
    // The page for help leaves --codepage out, since that command prints no table texts;
    // TakesOption still answers yes for it.
    if (std::string(command.name) != "help") text += OptionLine(CodePageForm, CodePageText);
    text += OptionLine("-h, --help", "this text");
    text += "\nExit status: " + std::string(command.exits) + ".\n";
    return text;
}

std::string VersionText() {
    // TLK_VERSION has to be text, such as a quoted string, because it is joined to a std::string;
    // a bare number would not compile.
    return std::string("tlktool ") + TLK_VERSION + '\n';
}

}  // namespace cli
