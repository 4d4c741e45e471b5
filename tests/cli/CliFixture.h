#pragma once
// What the tests of tlktool share: the tool run as a separate process in a scratch
// folder of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestBuilder.h"

namespace testing_tlk {

using Result = ProcessResult;

class CliTest : public ::testing::Test {
protected:
    // Runs the tool with the signals' default handling and, if given, a limit on the
    // size of the files it writes (in bytes).
    Result Run(const std::vector<std::string> &args, std::int64_t fileSizeLimit = -1) {
        return RunProgram(TLKTOOL, args, dir_.File("stdout"), dir_.File("stderr"), fileSizeLimit);
    }

    ScratchDir dir_;
};

// A text as the tool prints it, on a line of its own: a system's text may bring its
// own line break.
inline std::string Line(const std::string &text) {
    return !text.empty() && text.back() == '\n' ? text : text + "\n";
}

}  // namespace testing_tlk
