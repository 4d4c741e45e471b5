/*
 * Runs a program to its end through the Windows API and returns its exit code with the contents of
 * its two output files. The UTF-8 arguments are widened, quoted into one command line, and handed
 * over together with inheritable file handles as the child's streams. The files are read back only
 * after the child has ended and the handles here are closed.
 */
#include "support/Process.h"

#include <windows.h>

#include "support/TlkBytes.h"

namespace testing_tlk {

namespace {
std::wstring Wide(const std::string &utf8) {
    // The first call only measures; an empty string gives size 0 and so an empty result.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

// One argument as the program's start-up code splits the command line again: quotes
// around it, backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring &arg) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows. For a\"b the one backslash becomes 1 * 2
        // + 1 = 3, then the quote: two give back the backslash, the third escapes the quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows these, so they are doubled, or the last one would escape it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const std::wstring &path, DWORD access, DWORD creation) {
    // TRUE makes the handle inheritable; without it the child could not use it as a stream.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

ProcessResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &outPath, const std::string &errPath,
                         std::int64_t /*fileSizeLimit: none here*/) {
    const std::wstring wideProgram = Wide(program);
    std::wstring commandLine = Quoted(wideProgram);
    for (const std::string &arg : args) commandLine += L" " + Quoted(Wide(arg));
    const HANDLE in = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = Inheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = Inheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    DWORD startError = 0;
    // A start that fails is tried again a few times: Wine on a loaded machine has been
    // seen to fail one now and then.
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) ::Sleep(500);
        // CreateProcessW may write into the command line, hence the mutable buffer.
        started = ::CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   0, nullptr, nullptr, &startup, &process);
        // Taken at once, before another call can replace the thread's last error.
        startError = started ? 0 : ::GetLastError();
    }
    DWORD waitError = 0;
    DWORD code = static_cast<DWORD>(-1);
    if (started) {
        if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0)
            waitError = ::GetLastError();
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!started) return {-1, "", "the program did not start: error " + std::to_string(startError)};
    std::string errText = ReadBytes(errPath);
    if (waitError != 0)
        errText += "(waiting for the program failed: error " + std::to_string(waitError) + ")";
    return {static_cast<int>(code), ReadBytes(outPath), errText};
}

bool HasPosixTools() {
    return false;
}

}  // namespace testing_tlk
