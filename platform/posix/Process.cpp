/*
 * Answers questions about this process and others through POSIX calls, /proc and environment
 * variables. The functions share no state and may be called in any order. A folder that cannot be
 * determined comes back as an empty string, and a start mark that cannot be read as 0.
 */
#include "platform/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

void IgnoreFileSizeLimitSignal() {
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void UseBinaryStandardStreams() {}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::uint32_t CurrentProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

bool RunningUnderWine() {
    return false;
}

bool IsProcessAlive(std::uint32_t pid) {
    // kill treats zero and negative ids as process groups; larger values would turn negative in
    // pid_t.
    if (pid == 0 || pid > 0x7FFFFFFFu) return false;
    const int saved = errno;
    const bool alive = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    errno = saved;
    return alive;
}

std::uint64_t ProcessStartMark(std::uint32_t pid) {
    // Linux: the 22nd field of /proc/PID/stat, in clock ticks after boot. The name in
    // the second field may hold spaces and brackets: the fields count from its last ')'.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The first word after the bracket is field 3, so the loop ends holding field 22.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

std::string UserDataFolder() {
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data != '\0') return data;
    const char *home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/.local/share";
}

}  // namespace platform
