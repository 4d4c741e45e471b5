// tlktool's help: each command's own, the same through `help COMMAND`, and in agreement
// with the README's list of commands and their options.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "cli/CliFixture.h"
#include "support/ManPage.h"

using namespace testing_tlk;

namespace {

using Options = std::map<std::string, std::set<std::string>>;  // command: its options

// The options ("-o", "--format") among the words of a synopsis line.
void AddOptions(const std::string &line, std::set<std::string> &options) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const std::size_t start = word.find('-');
        if (start == std::string::npos || start > 1) continue;
        std::string option = word.substr(start);
        option = option.substr(0, option.find_first_of("]|=)"));
        if (option.size() > 1 && option != "--") options.insert(option);
    }
}

// The commands the README shows as `build/cli/tlktool COMMAND ...` lines, with their
// options; --codepage goes with every command and is left out.
Options ReadmeCommands() {
    Options commands;
    std::istringstream readme(ReadBytes(TLK_README));
    const std::string lead = "build/cli/tlktool ";
    for (std::string line; std::getline(readme, line);) {
        const std::size_t at = line.find(lead);
        if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
        std::string rest = line.substr(at + lead.size());
        rest = rest.substr(0, rest.find('#'));
        const std::string command = rest.substr(0, rest.find(' '));
        AddOptions(rest.substr(command.size()), commands[command]);
        commands[command].erase("--codepage");
    }
    return commands;
}

TEST_F(CliTest, EachCommandHasItsOwnHelpAsTheReadmeListsIt) {
    const Options readme = ReadmeCommands();
    const Result general = Run({"--help"});
    ASSERT_EQ(general.exit, 0) << general.err;
    std::set<std::string> listed;
    std::istringstream lines(general.out.substr(general.out.find("Commands:\n")));
    std::string heading;
    std::getline(lines, heading);
    for (std::string line; std::getline(lines, line) && !line.empty();)
        listed.insert(line.substr(2, line.find(' ', 2) - 2));

    std::set<std::string> inReadme;
    for (const auto &[command, options] : readme) inReadme.insert(command);
    EXPECT_EQ(listed, inReadme);

    for (const std::string &command : listed) {
        const Result help = Run({command, "--help"});
        EXPECT_EQ(help.exit, 0) << command << ": " << help.err;
        EXPECT_EQ(help.out.rfind("Usage: tlktool " + command, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\nExit status: "), std::string::npos) << help.out;
        EXPECT_EQ(Run({"help", command}).out, help.out) << command;
        // The options of the usage lines are the README's, and each is explained.
        std::set<std::string> usage;
        std::istringstream text(help.out);
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Usage: ", 0) == 0 || line.rfind("   or: ", 0) == 0)
                AddOptions(line.substr(7 + 8 + command.size()), usage);
        EXPECT_EQ(usage, readme.at(command)) << command;
        for (const std::string &option : usage)
            EXPECT_NE(help.out.find("\n  " + option), std::string::npos)
                << command << " " << option << "\n"
                << help.out;
    }
}

TEST_F(CliTest, HelpAndVersionAreNotMistakes) {
    const Result version = Run({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, std::string("tlktool ") + TLK_VERSION_TEXT + "\n");
    const Result help = Run({"help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out, Run({"--help"}).out);
    EXPECT_NE(help.out.find("Commands:\n"), std::string::npos);
    // Help wins over a command line that is otherwise incomplete.
    const Result dump = Run({"dump", "--help"});
    EXPECT_EQ(dump.exit, 0);
    EXPECT_EQ(dump.out.rfind("Usage: tlktool dump FILE", 0), 0u) << dump.out;
    EXPECT_EQ(dump.out.find("merge"), std::string::npos) << "the general help, not dump's";
}

// The manual page says what the help says: every command's usage, each option with its
// explanation, and the exit status.
TEST_F(CliTest, ManualPageSaysWhatTheHelpSays) {
    const std::string page = ManPageWords(ReadBytes(TLK_MANPAGE));
    std::vector<std::string> helps = {Run({"--help"}).out};
    const HelpParts general = ParseHelp(helps[0]);
    ASSERT_FALSE(general.usages.empty()) << helps[0];
    std::istringstream lines(helps[0].substr(helps[0].find("Commands:\n")));
    std::string heading, previous;
    std::getline(lines, heading);
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        if (command != previous) helps.push_back(Run({command, "--help"}).out);
        previous = command;
    }
    for (std::size_t k = 0; k < helps.size(); ++k) {
        const HelpParts help = ParseHelp(helps[k]);
        ASSERT_FALSE(help.optionForms.empty()) << helps[k];
        for (std::string usage : help.usages) {
            if (k > 0) usage = usage.substr(std::string("tlktool ").size());
            EXPECT_NE(page.find(usage), std::string::npos) << "usage: " << usage;
        }
        for (std::size_t o = 0; o < help.optionForms.size(); ++o)
            EXPECT_NE(page.find(help.optionForms[o] + ' ' + help.optionTexts[o]), std::string::npos)
                << "option: " << help.optionForms[o] << ' ' << help.optionTexts[o];
        if (k > 0) {
            for (const std::string &exits : help.exits)
                EXPECT_NE(page.find(exits), std::string::npos) << exits;
        }
    }
    // The general help's exit codes are the page's own section, one code a paragraph.
    ASSERT_EQ(general.exits.size(), 1u) << helps[0];
    std::string codes = general.exits[0].substr(std::string("Exit status: ").size());
    codes.pop_back();  // the full stop
    for (std::size_t at; (at = codes.find("; ")) != std::string::npos;) codes.erase(at, 1);
    EXPECT_NE(page.find("EXIT STATUS " + codes), std::string::npos) << codes;
}

}  // namespace
