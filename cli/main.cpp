// tlktool: looks into talk-table files from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "errors/GlobalExceptions.h"
#include "platform/CodePage.h"
#include "platform/Process.h"

namespace {

// The command being run, for the hint after a wrong command line.
std::string currentCommand;

// The exit code comes from the flush: buffered text may fail to reach its destination, say a full
// disk, only when the buffer is emptied.
int Print(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? cli::ExitOk : cli::ExitFailure;
}

// Ends the line exactly once whether or not text brings its own break. The length test comes first
// because an empty text has no last character to look at.
void PrintError(const char *text) {
    std::fputs(text, stderr);
    const std::size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
}

// Wrong command lines leave by throwing UsageError, which main turns into the hint and ExitUsage.
// The version request wins over everything else, even a missing or unknown command.
int Run(const std::vector<std::string> &words) {
    const cli::Args args = cli::ParseArgs(words);
    if (args.version) return Print(cli::VersionText());
    if (args.positional.empty()) {
        if (args.help) return Print(cli::GeneralHelp());
        throw cli::UsageError{"no command given"};
    }
    const std::string &command = args.positional[0];
    const cli::CommandHelp *help = cli::FindCommand(command);
    if (help == nullptr) throw cli::UsageError{"unknown command " + command};
    // Set only once the name is known to exist, so the hint never suggests asking for help on an
    // unknown command.
    currentCommand = command;
    // Answered before the options are matched to the command, so one that belongs elsewhere does
    // not block the help.
    if (args.help) return Print(cli::CommandHelpText(*help));
    if (command == "help") {
        // The word help is itself positional[0], so "help dump" has size 2 and a third word is too
        // many.
        if (args.positional.size() > 2) throw cli::UsageError{"usage: tlktool help [COMMAND]"};
        if (args.positional.size() == 1) return Print(cli::GeneralHelp());
        const cli::CommandHelp *about = cli::FindCommand(args.positional[1]);
        if (about == nullptr) throw cli::UsageError{"unknown command " + args.positional[1]};
        return Print(cli::CommandHelpText(*about));
    }
    for (const std::string &option : args.given)
        if (!cli::TakesOption(*help, option))
            throw cli::UsageError{option + " belongs to " + cli::CommandsTaking(option)};
    // The page must be chosen before any table exists: a table's case folding is
    // built from the page in use when it is constructed.
    if (!args.codePage.empty() && !platform::CodePage::Select(args.codePage.c_str()))
        throw cli::UsageError{"unknown or multi-byte code page " + args.codePage};

    if (command == "info") return cli::RunInfo(args);
    if (command == "dump") return cli::RunDump(args);
    if (command == "find") return cli::RunFind(args);
    if (command == "sample") return cli::RunSample(args);
    if (command == "diff") return cli::RunDiff(args);
    if (command == "append") return cli::RunAppend(args);
    if (command == "merge") return cli::RunMerge(args);
    if (command == "export") return cli::RunExport(args);
    if (command == "import") return cli::RunImport(args);
    if (command == "check") return cli::RunCheck(args);
    if (command == "spell") return cli::RunSpell(args);
    if (command == "tm") return cli::RunMemory(args);
    if (command == "state") return cli::RunState(args);
    // Any name that FindCommand knows and no line above handles ends here, so a new command needs
    // its own line before this one.
    return cli::RunRecover(args);
}

}  // namespace

int main(int argc, char **argv) {
    // With the signal ignored, a write past the limit fails with an error instead of ending the
    // process.
    platform::IgnoreFileSizeLimitSignal();
    // Dumps and exports are bytes: no line-end translation on their way out.
    platform::UseBinaryStandardStreams();
    try {
        std::vector<std::string> words = platform::CommandLineArguments(argc, argv);
        // Drops the program's name, so that the command becomes the first positional word.
        words.erase(words.begin());
        return Run(words);
    } catch (const cli::UsageError &e) {
        // The space travels with the name: "tlktool dump --help" after a known command, "tlktool
        // --help" without one.
        const std::string more = currentCommand.empty() ? "" : " " + currentCommand;
        std::fprintf(stderr, "tlktool: %s\nTry 'tlktool%s --help'.\n", e.text.c_str(),
                     more.c_str());
        return cli::ExitUsage;
    } catch (const cli::Failure &e) {
        // A system's error text may end with its own line break (Windows' do).
        PrintError(("tlktool: " + e.text).c_str());
        return cli::ExitFailure;
    } catch (GlobalExceptions::Exception *e) {
        // These exceptions are thrown as pointers, which the std::exception handler below would
        // not match.
        PrintError(("tlktool: " + cli::ErrorLine("", e)).c_str());
        return cli::ExitFailure;
    } catch (const std::bad_alloc &) {
        // A fixed text, because building a string could run out of memory again. This handler must
        // stay ahead of std::exception, the base of bad_alloc.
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
