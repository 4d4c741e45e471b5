/*
 * Answers questions about this process and others through the Windows API, and prepares the
 * standard streams. Text is fetched in UTF-16 and returned as UTF-8, usually by one conversion
 * call that measures and a second that fills. Process handles are opened for a single query and
 * closed before returning.
 */
#include "platform/Process.h"

// shellapi.h needs the types of windows.h before it.
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void IgnoreFileSizeLimitSignal() {}

void UseBinaryStandardStreams() {
    // In text mode the C runtime would write each line feed as a carriage return and line feed,
    // changing binary output.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    int count = 0;
    LPWSTR *wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // A failed conversion still gets one character, so that removing the terminator below
        // cannot wrap the size; the argument stays in its place as an empty word.
        std::string word(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, word.data(), size, nullptr, nullptr);
        word.resize(word.size() - 1);  // the terminator
        words.push_back(std::move(word));
    }
    ::LocalFree(wide);
    return words;
}

std::string ProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and reported with the full buffer size, so that value means
    // failure.
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    path.resize(slash);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string folder(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), folder.data(),
                              size, nullptr, nullptr);
    return folder;
}

std::uint32_t CurrentProcessId() {
    return static_cast<std::uint32_t>(::GetCurrentProcessId());
}

bool RunningUnderWine() {
    // Wine's ntdll exports its version; Windows' does not.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool IsProcessAlive(std::uint32_t pid) {
    if (pid == 0) return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         static_cast<DWORD>(pid));
    // Being refused access shows that the process exists; other errors count as not alive.
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled once the process exits, so a zero wait times out only while it
    // runs. Opening it proves too little: an exited process stays openable while others hold
    // handles to it.
    const bool alive = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return alive;
}

std::uint64_t ProcessStartMark(std::uint32_t pid) {
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return 0;
    FILETIME created, exited, kernel, user;
    // Stays 0 if the times cannot be read. Otherwise the two halves are joined: high 1 and low 5
    // give 4294967301.
    std::uint64_t mark = 0;
    if (::GetProcessTimes(process, &created, &exited, &kernel, &user))
        mark = (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    ::CloseHandle(process);
    return mark;
}

std::string UserDataFolder() {
    const wchar_t *data = ::_wgetenv(L"APPDATA");
    if (data == nullptr || *data == L'\0') return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, data, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator, so 1 means empty text and 0 a failed conversion.
    if (size <= 1) return {};
    std::string folder(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, data, -1, folder.data(), size, nullptr, nullptr);
    folder.resize(folder.size() - 1);  // the terminator
    return folder;
}

}  // namespace platform
