// tlktool: looks into talk-table files from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "errors/GlobalExceptions.h"
#include "platform/CodePage.h"
#include "platform/Process.h"

namespace {

const char HelpText[] =
    "Usage: tlktool [--codepage NAME] COMMAND FILE [ARGS] [OPTIONS]\n"
    "\n"
    "Looks into a talk table (\"TLK V3.0\", .tlk).\n"
    "\n"
    "Commands:\n"
    "  info FILE                 header fields, entry count, text bytes and how\n"
    "                            many entries carry each Unk1 value\n"
    "  dump FILE [--from N] [--count N]\n"
    "                            entries as JSON lines: index, misc, unk1, unk2,\n"
    "                            text (texts in UTF-8)\n"
    "  find FILE TEXT [--case] [--whole-word] [--all]\n"
    "                            index of the first entry whose text contains TEXT\n"
    "                            (given in UTF-8); --all lists every such entry\n"
    "  sample FILE [--force]     writes a small demo table to FILE (--force\n"
    "                            replaces an existing file)\n"
    "  diff A B [--format jsonl] entries added, removed and changed from A to B,\n"
    "                            with the fields that differ; exit 1 when the\n"
    "                            tables differ, 0 when they are the same\n"
    "  append BASE ADDITIONS -o OUT [--reuse] [--format tlk|jsonl|csv]\n"
    "                            BASE with the entries of ADDITIONS (a table, or\n"
    "                            JSON lines or CSV as export writes them; their\n"
    "                            index numbers are ignored) added at its end in\n"
    "                            order; prints each one's new index\n"
    "  merge BASE OURS THEIRS -o OUT [--prefer ours|theirs]\n"
    "                            three-way merge entry by entry; conflicts are\n"
    "                            listed, exit 1 and OUT not written, unless\n"
    "                            --prefer settles them for one side\n"
    "  export FILE [-o OUT] [--format jsonl|csv|po] [--bom]\n"
    "                            the table as text: JSON lines (on stdout without\n"
    "                            -o), CSV or a gettext PO file to translate; every\n"
    "                            field is kept, so import gives the same table\n"
    "  import TEXTFILE -o FILE [--format jsonl|csv|po] [--base TABLE]\n"
    "                            a table from exported text; a translated PO file\n"
    "                            goes onto the table it was made from (--base)\n"
    "  check TABLE --reference REF [--reference-codepage NAME]\n"
    "        [--checks ID,ID | --skip ID,ID] [--tokens REGEX] [--format text|jsonl]\n"
    "                            checks a translation against REF, the table in\n"
    "                            the original language, entry by entry and for\n"
    "                            consistency: one line per finding (INDEX CHECK:\n"
    "                            MESSAGE), a count per check on stderr; findings\n"
    "                            listed in TABLE.ignore.jsonl are left out; exit 1\n"
    "                            when there are findings. Checks: tokens, newlines,\n"
    "                            spaces, punctuation, doubled, double-space,\n"
    "                            untranslated, empty, length, sound, missing,\n"
    "                            inconsistent, reused (off unless --checks names it)\n"
    "  spell TABLE --dict LANG [--reference REF] [--reference-codepage NAME]\n"
    "        [--tokens REGEX] [--words FOLDER] [--format text|jsonl]\n"
    "                            the words the dictionary of LANG (e.g. en_US) does\n"
    "                            not know, most frequent first (WORD (COUNT):\n"
    "                            ENTRIES); tokens, numbers, words with digits or in\n"
    "                            capitals and words the reference entry has are not\n"
    "                            checked; exit 1 when there are unknown words, 3\n"
    "                            when the dictionary cannot be loaded\n"
    "  spell --list              the installed dictionaries (LANG, file)\n"
    "  recover --list [--folder DIR]\n"
    "                            the editor's unsaved changes kept after a crash:\n"
    "                            one journal a line, with its table, date and\n"
    "                            number of changes\n"
    "  recover JOURNAL -o OUT [--format tlk|jsonl]\n"
    "                            the journal's changes replayed onto its table,\n"
    "                            written to OUT (never to the table by itself);\n"
    "                            with OUT.jsonl, the entries the journal holds, for\n"
    "                            a table that has changed since\n"
    "\n"
    "Options:\n"
    "  --codepage NAME           code page of the texts (default: the system's,\n"
    "                            windows-1252 where it has none; any single-byte\n"
    "                            page, e.g. windows-1250, windows-1251)\n"
    "  --case                    find: match case\n"
    "  --whole-word              find: match whole words only\n"
    "  --all                     find: every matching entry, not just the first\n"
    "  --from N, --count N       dump: first entry and number of entries\n"
    "  --format FORMAT           diff: jsonl, one JSON object per difference;\n"
    "                            append: tlk, jsonl or csv (default: from the\n"
    "                            name of ADDITIONS, a table unless .jsonl/.csv);\n"
    "                            export, import: jsonl, csv or po (default: from\n"
    "                            the name of OUT or TEXTFILE; export: JSON lines\n"
    "                            on stdout); check: text or jsonl (index, check,\n"
    "                            message, text, reference)\n"
    "  -o OUT, --output OUT      append, merge, export, import: the file to write\n"
    "                            (written whole to a temporary file, then renamed;\n"
    "                            a device is written directly, - is stdout)\n"
    "  --reuse                   append: an entry whose text, name and unk2 BASE\n"
    "                            already has gets that entry's index instead\n"
    "  --prefer ours|theirs      merge: settle every conflict for that side\n"
    "  --bom                     export: begin a CSV with a UTF-8 byte order mark\n"
    "  --base TABLE              import: the table a PO file was made from\n"
    "  --reference REF           check, spell: the original-language table\n"
    "  --reference-codepage NAME check, spell: code page of REF (default: TABLE's)\n"
    "  --checks ID,ID            check: run only these checks\n"
    "  --skip ID,ID              check: run all but these\n"
    "  --tokens REGEX            check, spell: what a token is (default <[^<>\\s]+>)\n"
    "  --dict LANG               spell: the dictionary's language (see spell --list)\n"
    "  --words FOLDER            spell: the folder of the personal word lists, one\n"
    "                            LANG.txt each (default ~/.config/tlkedit/words)\n"
    "  --list                    spell, recover: list the dictionaries, the journals\n"
    "  --folder DIR              recover: where the journals are (default: the\n"
    "                            editor's data folder, .../recovery)\n"
    "  -h, --help                this text\n"
    "  --                        ends the options (for a TEXT that starts with -)\n"
    "\n"
    "Exit status: 0 done, 1 find matched nothing, diff found differences or\n"
    "merge found conflicts, check or spell found something, 2 wrong command line,\n"
    "3 the file or the output failed (the error's text is on stderr).\n";

void PrintError(const char *text) {
    std::fputs(text, stderr);
    const std::size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
}

int Run(const std::vector<std::string> &words) {
    const cli::Args args = cli::ParseArgs(words);
    if (args.help) {
        std::fputs(HelpText, stdout);
        return std::fflush(stdout) == 0 ? cli::ExitOk : cli::ExitFailure;
    }
    if (args.positional.empty()) throw cli::UsageError{"no command given"};
    // The page must be chosen before any table exists: a table's case folding is
    // built from the page in use when it is constructed.
    if (!args.codePage.empty() && !platform::CodePage::Select(args.codePage.c_str()))
        throw cli::UsageError{"unknown or multi-byte code page " + args.codePage};

    const std::string &command = args.positional[0];
    const bool isDump = command == "dump";
    const bool isFind = command == "find";
    if ((args.hasFrom || args.hasCount) && !isDump)
        throw cli::UsageError{"--from and --count belong to dump"};
    if ((args.caseSensitive || args.wholeWord || args.all) && !isFind)
        throw cli::UsageError{"--case, --whole-word and --all belong to find"};
    if (args.force && command != "sample") throw cli::UsageError{"--force belongs to sample"};
    const bool isExport = command == "export", isImport = command == "import";
    const bool isRecover = command == "recover";
    if (!args.output.empty() && command != "append" && command != "merge" && !isExport &&
        !isImport && !isRecover)
        throw cli::UsageError{"-o belongs to append, merge, export, import and recover"};
    if (!args.format.empty() && command != "diff" && command != "append" && !isExport &&
        !isImport && command != "check" && command != "spell" && !isRecover)
        throw cli::UsageError{
            "--format belongs to diff, append, export, import, check, spell and recover"};
    if (args.reuse && command != "append") throw cli::UsageError{"--reuse belongs to append"};
    if (!args.prefer.empty() && command != "merge")
        throw cli::UsageError{"--prefer belongs to merge"};
    if (args.bom && !isExport) throw cli::UsageError{"--bom belongs to export"};
    if (!args.base.empty() && !isImport) throw cli::UsageError{"--base belongs to import"};
    const bool isCheck = command == "check", isSpell = command == "spell";
    if (!isCheck && (!args.checks.empty() || !args.skip.empty()))
        throw cli::UsageError{"--checks and --skip belong to check"};
    if (!isCheck && !isSpell &&
        (!args.reference.empty() || !args.referenceCodePage.empty() || args.hasTokens))
        throw cli::UsageError{
            "--reference, --reference-codepage and --tokens belong to check and spell"};
    if (!isSpell && (!args.dictionary.empty() || !args.words.empty()))
        throw cli::UsageError{"--dict and --words belong to spell"};

    if (args.list && !isSpell && !isRecover)
        throw cli::UsageError{"--list belongs to spell and recover"};
    if (!args.folder.empty() && !isRecover) throw cli::UsageError{"--folder belongs to recover"};

    if (command == "info") return cli::RunInfo(args);
    if (isDump) return cli::RunDump(args);
    if (isFind) return cli::RunFind(args);
    if (command == "sample") return cli::RunSample(args);
    if (command == "diff") return cli::RunDiff(args);
    if (command == "append") return cli::RunAppend(args);
    if (command == "merge") return cli::RunMerge(args);
    if (isExport) return cli::RunExport(args);
    if (isImport) return cli::RunImport(args);
    if (isCheck) return cli::RunCheck(args);
    if (isSpell) return cli::RunSpell(args);
    if (isRecover) return cli::RunRecover(args);
    throw cli::UsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char **argv) {
    platform::IgnoreFileSizeLimitSignal();
    // Dumps and exports are bytes: no line-end translation on their way out.
    platform::UseBinaryStandardStreams();
    try {
        std::vector<std::string> words = platform::CommandLineArguments(argc, argv);
        words.erase(words.begin());
        return Run(words);
    } catch (const cli::UsageError &e) {
        std::fprintf(stderr, "tlktool: %s\nTry 'tlktool --help'.\n", e.text.c_str());
        return cli::ExitUsage;
    } catch (const cli::Failure &e) {
        // A system's error text may end with its own line break (Windows' do).
        PrintError(("tlktool: " + e.text).c_str());
        return cli::ExitFailure;
    } catch (GlobalExceptions::Exception *e) {
        PrintError(e->GetErrorText());
        delete e;
        return cli::ExitFailure;
    } catch (const std::bad_alloc &) {
        std::fputs("tlktool: not enough memory\n", stderr);
        return cli::ExitFailure;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tlktool: %s\n", e.what());
        return cli::ExitFailure;
    } catch (...) {
        std::fputs("tlktool: an unexpected error\n", stderr);
        return cli::ExitFailure;
    }
}
