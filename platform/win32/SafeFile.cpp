#include "platform/SafeFile.h"

#include <windows.h>

#include <cstdio>

#include "platform/SaveFaults.h"
#include "platform/SysError.h"

namespace platform {

namespace {

HANDLE AsHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// A step the test switch fails reports an I/O error, as a failing disk would.
bool FailedBySwitch(SaveStep step) {
    if (!SaveStepFails(step)) return false;
    ::SetLastError(static_cast<DWORD>(ErrorIo));
    return true;
}

// The full path, so that the temporary file and the replace name the same folder
// whatever the current folder is.
bool FullPath(const char *path, std::string *out) {
    const DWORD needed = ::GetFullPathNameA(path, 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::string full(needed, '\0');
    const DWORD length = ::GetFullPathNameA(path, needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    *out = std::move(full);
    return true;
}

// A name beside the target that no other file has; created with CREATE_NEW, so an
// existing file is never opened by mistake.
HANDLE CreateTemporary(const std::string &target, std::string *name) {
    const auto slash = target.find_last_of("\\/");
    const std::string folder = target.substr(0, slash + 1);
    std::string base = target.substr(slash + 1);
    // A name holds at most 255 UTF-16 units; every unit takes a byte or more of UTF-8.
    // The dot and the suffix take up to 22: a longer name is cut at a character's start.
    constexpr std::size_t Room = 255 - 22;
    if (base.size() > Room) {
        std::size_t cut = Room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%lx%lx.tmp",
                      static_cast<unsigned long>(::GetCurrentProcessId()),
                      static_cast<unsigned long>((::GetTickCount() << 8) + counter++));
        *name = folder + "." + base + suffix;
        const HANDLE file = ::CreateFileA(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

bool SafeFile::Open(const char *path) {
    Discard();
    written_ = handed_ = 0;
    if (path == nullptr || *path == '\0') {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!FullPath(path, &target_)) return false;
    const DWORD attributes = ::GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetLastError(static_cast<DWORD>(ErrorNotAFile));
        return false;
    }
    std::string temp;
    const HANDLE file = CreateTemporary(target_, &temp);
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = reinterpret_cast<FileHandle>(file);
    temp_ = std::move(temp);
    return true;
}

bool SafeFile::OpenStandardOutput() {
    Discard();
    written_ = handed_ = 0;
    target_ = "-";
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_OUTPUT_HANDLE), process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return false;
    file_ = reinterpret_cast<FileHandle>(copy);
    direct_ = true;
    return true;
}

void SafeFile::WriteBehind() {
    // Windows writes cached data out on its own; the flush in Commit waits for the rest.
}

SafeFile::CommitResult SafeFile::Commit() {
    if (file_ == InvalidFile) {
        ::SetLastError(static_cast<DWORD>(ErrorInvalidHandle));
        return CommitResult::FlushFailed;
    }
    if (direct_) {
        // A console or a pipe may refuse the flush; a failed write was reported already.
        ::FlushFileBuffers(AsHandle(file_));
        const HANDLE file = AsHandle(file_);
        file_ = InvalidFile;
        direct_ = false;
        return ::CloseHandle(file) ? CommitResult::Ok : CommitResult::FlushFailed;
    }
    if (FailedBySwitch(SaveStep::Flush) || !::FlushFileBuffers(AsHandle(file_))) {
        Discard();
        return CommitResult::FlushFailed;
    }
    const HANDLE file = AsHandle(file_);
    file_ = InvalidFile;
    const bool closed = ::CloseHandle(file) != 0;
    if (FailedBySwitch(SaveStep::Close) || !closed) {
        Discard();
        return CommitResult::FlushFailed;
    }
    // ReplaceFile keeps an existing target's attributes and security; a new name is
    // a plain move. Either way the target is whole before and after.
    bool replaced = false;
    if (!FailedBySwitch(SaveStep::Rename)) {
        replaced = ::ReplaceFileA(target_.c_str(), temp_.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!replaced && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
            ::GetFileAttributesA(target_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            replaced = ::MoveFileExA(temp_.c_str(), target_.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }
    }
    if (!replaced) {
        Discard();
        return CommitResult::ReplaceFailed;
    }
    temp_.clear();
    return CommitResult::Ok;
}

void SafeFile::Discard() {
    const DWORD saved = ::GetLastError();
    if (file_ != InvalidFile) {
        ::CloseHandle(AsHandle(file_));
        file_ = InvalidFile;
    }
    direct_ = false;
    if (!temp_.empty()) {
        ::DeleteFileA(temp_.c_str());
        temp_.clear();
    }
    ::SetLastError(saved);
}

}  // namespace platform
