/*
 * Implements the file services on POSIX descriptors, with errno as the thread's last error. Reads
 * and writes loop until everything has moved, because one system call may transfer less than asked
 * or be interrupted by a signal. The span versions share one loop that takes readv or writev as a
 * parameter. Closing a file and syncing a folder restore errno on success or in every case
 * respectively, so that an earlier failure can still be reported.
 */
#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

FileHandle OpenForReading(const char *path) {
    if (path == nullptr) {
        errno = ENOENT;
        return InvalidFile;
    }
    int fd;
    // A signal can interrupt the open before it finishes; that is no failure, so it is tried
    // again.
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ReadBytes(FileHandle file, void *buffer, std::uint64_t count, std::uint64_t *done) {
    auto *out = static_cast<char *>(buffer);
    std::uint64_t total = 0;
    while (total < count) {
        std::uint64_t chunk = count - total;
        // Caps one call at 1 GiB, well within what ssize_t can report; the loop asks for the rest.
        if (chunk > (1u << 30)) chunk = 1u << 30;
        ssize_t got = ::read(file, out + total, chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (done) *done = total;
            return false;
        }
        // End of file is a success: the caller sees it only as a *done below count.
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
    }
    if (done) *done = total;
    return true;
}

bool WriteBytes(FileHandle file, const void *buffer, std::uint64_t count) {
    auto *in = static_cast<const char *>(buffer);
    std::uint64_t total = 0;
    while (total < count) {
        std::uint64_t chunk = count - total;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        ssize_t put = ::write(file, in + total, chunk);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {  // no progress and no error: treat as a failed device
            errno = EIO;
            return false;
        }
        total += static_cast<std::uint64_t>(put);
    }
    return true;
}

namespace {
constexpr std::size_t MaxSpansPerCall = 1024;  // IOV_MAX on Linux

// Runs readv or writev over the spans until all bytes moved; a short transfer
// resumes inside the span it stopped in. Returns false on an error; for reads, a
// transfer of nothing means the end of the file.
template <typename Call>
bool TransferSpans(const ByteSpan *spans, std::size_t count, bool reading, bool *endOfFile,
                   Call call) {
    if (endOfFile) *endOfFile = false;
    std::size_t next = 0;    // first span not yet finished
    std::uint64_t skip = 0;  // bytes of spans[next] already moved
    iovec iov[MaxSpansPerCall];
    while (next < count) {
        std::size_t n = 0;
        // The offset applies only to the first unfinished span; it is cleared after that span, so
        // later ones go out from their start.
        std::uint64_t skipHere = skip;
        for (std::size_t i = next; i < count && n < MaxSpansPerCall; ++i) {
            // Empty spans take no iovec entry, so a call that moves 0 bytes cannot be mistaken for
            // one that had nothing to move.
            if (spans[i].size - skipHere == 0) {
                skipHere = 0;
                continue;
            }
            iov[n].iov_base = static_cast<char *>(spans[i].data) + skipHere;
            iov[n].iov_len = spans[i].size - skipHere;
            skipHere = 0;
            ++n;
        }
        if (n == 0) return true;  // only empty spans were left
        ssize_t moved = call(iov, static_cast<int>(n));
        if (moved < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (moved == 0) {
            if (reading) {
                if (endOfFile) *endOfFile = true;
                return true;
            }
            errno = EIO;
            return false;
        }
        // Advance by what was moved.
        std::uint64_t left = static_cast<std::uint64_t>(moved);
        // With spans of 10, 0 and 20 bytes and 15 moved, the first uses up 10, the empty one is
        // passed, and skip becomes 5 in the third. The next call resumes there.
        while (next < count) {
            const std::uint64_t remain = spans[next].size - skip;
            // Strictly less, so that a span finished exactly is left behind and next can reach
            // count.
            if (left < remain) {
                skip += left;
                break;
            }
            left -= remain;
            skip = 0;
            ++next;
        }
    }
    return true;
}
}  // namespace

bool ReadInto(FileHandle file, const ByteSpan *spans, std::size_t count, bool *endOfFile) {
    return TransferSpans(spans, count, true, endOfFile,
                         [file](iovec *iov, int n) { return ::readv(file, iov, n); });
}

bool WriteFrom(FileHandle file, const ByteSpan *spans, std::size_t count) {
    return TransferSpans(spans, count, false, nullptr,
                         [file](iovec *iov, int n) { return ::writev(file, iov, n); });
}

bool FileSize(FileHandle file, std::uint64_t *size) {
    struct stat st;
    if (::fstat(static_cast<int>(file), &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool SeekFromStart(FileHandle file, std::int32_t distance) {
    // The kernel rejects a negative distance with EINVAL, leaving the position unchanged.
    return ::lseek(file, static_cast<off_t>(distance), SEEK_SET) != static_cast<off_t>(-1);
}

bool CloseFile(FileHandle file) {
    int saved = errno;
    // An interrupted close counts as done. Linux has released the descriptor by then, and a second
    // close could hit one that another thread has just been given.
    if (::close(file) != 0 && errno != EINTR) return false;
    errno = saved;
    return true;
}

FileHandle CreateForAppending(const char *path) {
    int fd;
    do {
        // O_EXCL makes the call fail if the name exists, O_APPEND puts each write at the current
        // end, and 0600 limits access to the owner.
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

FileHandle OpenSharedForReading(const char *path) {
    // POSIX opens do not lock out other processes, so a plain open already allows the sharing.
    return OpenForReading(path);
}

bool SyncFile(FileHandle file) {
    int result;
    do {
        result = ::fsync(static_cast<int>(file));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void SyncFolder(const char *path) {
    // Kept because the sync reports nothing: its own errors must not replace the caller's last
    // error.
    const int saved = errno;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the file's own data is synced either way
        ::close(fd);
    }
    errno = saved;
}

bool RemoveFile(const char *path) {
    // Removes only the name; a process that has the file open can go on reading it.
    return ::unlink(path) == 0;
}

int LastErrorCode() {
    return errno;
}

void SetLastErrorCode(int code) {
    errno = code;
}

}  // namespace platform
