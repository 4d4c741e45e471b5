#pragma once
// The subcommands of tlktool. Each returns the exit code; table errors are thrown
// on as GlobalExceptions::Exception pointers, other failures as Failure.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Output.h"
#include "errors/GlobalExceptions.h"
#include "platform/CodePage.h"

class TTLK;

namespace tlk {
class TableWriter;
class TranslationState;
}  // namespace tlk

namespace cli {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitNoMatch = 1;  // find: nothing matched; diff: the tables differ; merge: conflicts
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;

// The one place a core error becomes the line a user reads: what failed with the file
// at path (empty: not known), without the core's internals. e is deleted.
std::string ErrorLine(const std::string &path, GlobalExceptions::Exception *e);
// A table error about the file at path, as a Failure that names the file; e is deleted.
[[noreturn]] void FailAbout(const std::string &path, GlobalExceptions::Exception *e);

// Before anything is read: refuses (UsageError) an output that is the same file as one
// of the inputs, by whatever name, and (Failure) one whose folder does not exist, the
// same way for every command. "-" and devices are not checked against the inputs.
void CheckOutput(const std::string &output, const std::vector<std::string> &inputs);
// "COMMAND needs -o OUT" unless -o was given.
void NeedOutput(const Args &args);
// Whether a command says what it wrote to path: a file, not standard output or a device,
// where the line would land among the data. Asked before the file is written.
bool SaysWhatItWrote(const std::string &path);
// The line every command that wrote a file prints last.
std::string WroteLine(std::uint64_t entries, const std::string &path);
// Loads the table with its texts; a failure names the file. What the file does not
// hold is said once on stderr.
void LoadWhole(TTLK &table, const std::string &path);
// Says on stderr what of the loaded table at path its file does not hold (read as zero
// bytes); with `refuse`, a damaged table is a Failure instead, since a command would
// write the zeros into a new table as if they were texts.
void ReportDamage(TTLK &table, const std::string &path, bool refuse);

// "PATH looks like windows-1251: add --codepage windows-1251" when the loaded table's
// texts look written in another page than the one in use; empty otherwise.
std::string PageHint(const TTLK &table, const std::string &path);
// The hint, if any, on stderr.
void HintPage(const TTLK &table, const std::string &path);

// The page an option names (--reference-codepage, --base-codepage), or the table's own
// page when the option is not given; an unknown page is a UsageError.
platform::CodePage PageOption(const std::string &name);

// The state file beside the table at tablePath (none: an empty state); a damaged one is
// a Failure naming its line and column.
void LoadState(const std::string &tablePath, tlk::TranslationState *state);

// "-" is standard output; errors call it so.
std::string OutputName(const std::string &path);
// Writes the table to path ("-": standard output). `report` prints what tells about
// it once the file is complete and before it replaces the old one, so a report that
// cannot be printed leaves the old file; it goes to stdout, or to stderr when the
// table itself goes to stdout.
void WriteTable(const tlk::TableWriter &table, const std::string &path,
                const std::function<void(Output &)> &report);

int RunInfo(const Args &args);
int RunDump(const Args &args);
int RunFind(const Args &args);
int RunSample(const Args &args);
int RunDiff(const Args &args);
int RunAppend(const Args &args);
int RunMerge(const Args &args);
int RunExport(const Args &args);
int RunImport(const Args &args);
int RunCheck(const Args &args);
int RunSpell(const Args &args);
int RunMemory(const Args &args);
int RunState(const Args &args);
int RunRecover(const Args &args);

}  // namespace cli
