#pragma once
// The subcommands of tlktool. Each returns the exit code; table errors are thrown
// on as GlobalExceptions::Exception pointers, other failures as Failure.
#include <string>

#include "cli/Args.h"
#include "cli/Output.h"

namespace cli {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitNoMatch = 1;  // find: nothing matched; diff: the tables differ; merge: conflicts
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;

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

}  // namespace cli
