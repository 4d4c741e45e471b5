// The writes of a safe save, the same on every system; opening, committing and
// discarding are in the system's folder.
#include "platform/SafeFile.h"

#include "platform/FileIO.h"
#include "platform/SaveFaults.h"
#include "platform/SysError.h"

namespace platform {

bool SafeFile::Write(const void *data, std::uint64_t count) {
    if (file_ == InvalidFile) {
        SetLastErrorCode(ErrorInvalidHandle);
        return false;
    }
    const std::uint64_t permitted = SaveBytesPermitted(count);
    if (!WriteBytes(file_, data, permitted)) return false;
    written_ += permitted;
    WriteBehind();
    if (permitted < count) {
        SetLastErrorCode(ErrorDiskFull);  // the test switch: the disk is full from here on
        return false;
    }
    return true;
}

bool SafeFile::Write(const ByteSpan *spans, std::size_t count) {
    if (file_ == InvalidFile) {
        SetLastErrorCode(ErrorInvalidHandle);
        return false;
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += spans[i].size;
    std::uint64_t left = SaveBytesPermitted(total);
    if (left == total) {
        if (!WriteFrom(file_, spans, count)) return false;
        written_ += total;
        WriteBehind();
        return true;
    }
    // The test switch stops the writes part-way: what it permits goes out, then it fails.
    for (std::size_t i = 0; i < count && left > 0; ++i) {
        const std::uint64_t n = spans[i].size < left ? spans[i].size : left;
        if (!WriteBytes(file_, spans[i].data, n)) return false;
        left -= n;
    }
    SetLastErrorCode(ErrorDiskFull);
    return false;
}

std::string FileFailure(const char *what, const std::string &path) {
    const std::string text = SystemErrorText(LastErrorCode());
    return std::string("cannot ") + what + " " + path + (text.empty() ? "" : ": " + text);
}

bool CommitOrSay(SafeFile &out, const std::string &path, std::string *error) {
    switch (out.Commit()) {
        case SafeFile::CommitResult::Ok:
            return true;
        case SafeFile::CommitResult::FlushFailed:
            *error = FileFailure("write", path);
            return false;
        case SafeFile::CommitResult::ReplaceFailed:
            *error = FileFailure("replace", path);
            return false;
    }
    return false;
}

}  // namespace platform
