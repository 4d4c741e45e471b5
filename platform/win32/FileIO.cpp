#include "platform/FileIO.h"

#include <windows.h>

#include "platform/SysError.h"

namespace platform {

namespace {
HANDLE AsHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// ReadFile and WriteFile take a 32-bit count.
constexpr std::uint64_t MaxChunk = std::uint64_t{1} << 30;
}  // namespace

FileHandle OpenForReading(const char *path) {
    if (path == nullptr) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return InvalidFile;
    }
    // Other processes may read the file while it is open, but not write it.
    const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<FileHandle>(file);  // INVALID_HANDLE_VALUE is InvalidFile
}

bool ReadBytes(FileHandle file, void *buffer, std::uint64_t count, std::uint64_t *done) {
    auto *out = static_cast<char *>(buffer);
    std::uint64_t total = 0;
    while (total < count) {
        const std::uint64_t chunk = count - total < MaxChunk ? count - total : MaxChunk;
        DWORD got = 0;
        if (!::ReadFile(AsHandle(file), out + total, static_cast<DWORD>(chunk), &got, nullptr)) {
            if (done) *done = total;
            return false;
        }
        if (got == 0) break;  // the end of the file
        total += got;
    }
    if (done) *done = total;
    return true;
}

bool WriteBytes(FileHandle file, const void *buffer, std::uint64_t count) {
    auto *in = static_cast<const char *>(buffer);
    std::uint64_t total = 0;
    while (total < count) {
        const std::uint64_t chunk = count - total < MaxChunk ? count - total : MaxChunk;
        DWORD put = 0;
        if (!::WriteFile(AsHandle(file), in + total, static_cast<DWORD>(chunk), &put, nullptr))
            return false;
        if (put == 0) {  // no progress and no error: treat as a failed device
            ::SetLastError(static_cast<DWORD>(ErrorIo));
            return false;
        }
        total += put;
    }
    return true;
}

// Windows has no gathering read or write for ordinary files: one call per span,
// which the callers' batching keeps few.
bool ReadInto(FileHandle file, const ByteSpan *spans, std::size_t count, bool *endOfFile) {
    if (endOfFile) *endOfFile = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t got = 0;
        if (!ReadBytes(file, spans[i].data, spans[i].size, &got)) return false;
        if (got < spans[i].size) {
            if (endOfFile) *endOfFile = true;
            return true;
        }
    }
    return true;
}

bool WriteFrom(FileHandle file, const ByteSpan *spans, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteBytes(file, spans[i].data, spans[i].size)) return false;
    }
    return true;
}

bool FileSize(FileHandle file, std::uint64_t *size) {
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(AsHandle(file), &value)) return false;
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

bool SeekFromStart(FileHandle file, std::int32_t distance) {
    // Without a high part the result is the new position, which stays below 2 GiB
    // here, so INVALID_SET_FILE_POINTER can only mean failure (a negative distance).
    return ::SetFilePointer(AsHandle(file), distance, nullptr, FILE_BEGIN) !=
           INVALID_SET_FILE_POINTER;
}

bool CloseFile(FileHandle file) {
    const DWORD saved = ::GetLastError();
    if (!::CloseHandle(AsHandle(file))) return false;
    ::SetLastError(saved);
    return true;
}

FileHandle CreateForAppending(const char *path) {
    const HANDLE file =
        ::CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<FileHandle>(file);
}

FileHandle OpenSharedForReading(const char *path) {
    if (path == nullptr) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return InvalidFile;
    }
    const HANDLE file =
        ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<FileHandle>(file);
}

bool SyncFile(FileHandle file) {
    return ::FlushFileBuffers(AsHandle(file)) != 0;
}

void SyncFolder(const char *) {}

bool RemoveFile(const char *path) {
    return ::DeleteFileA(path) != 0;
}

int LastErrorCode() {
    return static_cast<int>(::GetLastError());
}

void SetLastErrorCode(int code) {
    ::SetLastError(static_cast<DWORD>(code));
}

}  // namespace platform
