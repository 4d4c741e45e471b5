#pragma once
// Runs a program as a user would, for the tests of the command-line tool.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_tlk {

struct ProcessResult {
    int exit;  // the exit code; -1 when the program did not end by itself
    std::string out, err;
};

// Runs `program` with `args` (UTF-8), its standard output and error written to the files
// outPath and errPath and read back, its input empty. A fileSizeLimit of 0 or more limits
// the size of the files it writes, where the system has such a limit (ulimit -f).
ProcessResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &outPath, const std::string &errPath,
                         std::int64_t fileSizeLimit = -1);

// Whether the POSIX shell and its tools (sh, python3, msgfmt, git) are there to check
// our output with.
bool HasPosixTools();

}  // namespace testing_tlk
