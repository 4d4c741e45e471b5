/*
 * Runs a program to its end in a child process and returns its exit code with what it wrote to its
 * output and error streams. The child turns its streams into files and then becomes the program.
 * The parent waits for it first and reads the files afterwards, so it sees complete output.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/TlkBytes.h"

namespace testing_tlk {

ProcessResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &outPath, const std::string &errPath,
                         std::int64_t fileSizeLimit) {
    // These pointers borrow from program and args, and execv needs the null at the end.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The signals' default handling, as from a shell.
        std::signal(SIGXFSZ, SIG_DFL);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // A negative value means no limit.
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {-1, "", "no child"};
    // A child ended by a signal has no exit code and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath), ReadBytes(errPath)};
}

bool HasPosixTools() {
    return true;
}

}  // namespace testing_tlk
