#pragma once
// The subcommands of tlktool. Each returns the exit code; table errors are thrown
// on as GlobalExceptions::Exception pointers, other failures as Failure.
#include <functional>
#include <string>

#include "cli/Args.h"
#include "cli/Output.h"
#include "errors/GlobalExceptions.h"

class TTLK;

namespace tlk {
class TableWriter;
}

namespace cli {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitNoMatch = 1;  // find: nothing matched; diff: the tables differ; merge: conflicts
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;

// A table error about the file at path, as a Failure that names the file; e is deleted.
[[noreturn]] void FailAbout(const std::string &path, GlobalExceptions::Exception *e);
// Loads the table with its texts; a failure names the file.
void LoadWhole(TTLK &table, const std::string &path);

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
int RunRecover(const Args &args);

}  // namespace cli
