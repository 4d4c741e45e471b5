#include "platform/Process.h"

#include <csignal>

namespace platform {

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void UseBinaryStandardStreams() {}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
