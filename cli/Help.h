#pragma once
// What tlktool says about itself: the general help, each command's help and the
// options each command takes. Written once here: the parser checks options against it
// and the README's list of commands is tested against it.
#include <string>
#include <vector>

namespace cli {

struct OptionHelp {
    const char *key;   // the option as the parser names it: "-o", "--format"
    const char *form;  // as the help shows it: "-o OUT, --output OUT"
    const char *text;  // what it does for this command
};

struct CommandHelp {
    const char *name;
    std::vector<const char *> usage;  // "dump FILE [--from N] [--count N]", one per form
    const char *summary;              // what it does, a few lines
    std::vector<OptionHelp> options;  // --codepage and --help go with every command
    const char *exits;                // "0 done, 1 ..., 2 ..., 3 ..."
};

const std::vector<CommandHelp> &Commands();
// The command of that name, or null.
const CommandHelp *FindCommand(const std::string &name);
// Whether the command takes the option (by its parser's key).
bool TakesOption(const CommandHelp &command, const std::string &key);
// The commands that take the option, "export and import".
std::string CommandsTaking(const std::string &key);

std::string GeneralHelp();
std::string CommandHelpText(const CommandHelp &command);
std::string VersionText();

}  // namespace cli
