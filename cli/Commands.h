#pragma once
// The subcommands of tlktool. Each returns the exit code; table errors are thrown
// on as GlobalExceptions::Exception pointers, other failures as Failure.
#include <string>

#include "cli/Args.h"

namespace cli {

// A failure outside the table (the output cannot be written, a file is in the way).
struct Failure {
    std::string text;
};

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitNoMatch = 1;  // find: nothing matched
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;

int RunInfo(const Args &args);
int RunDump(const Args &args);
int RunFind(const Args &args);
int RunSample(const Args &args);

}  // namespace cli
