#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/SaveFaults.h"

namespace platform {

namespace {

// A step the test switch fails reports an I/O error, as a failing disk would.
bool FailedBySwitch(SaveStep step) {
    if (!SaveStepFails(step)) return false;
    errno = EIO;
    return true;
}

std::string DirectoryOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows a chain of symbolic links to the path that is finally written. *openFile
// tells whether a link on the way is one of the system's links to an open file
// (/dev/stdout, /dev/fd/N lead through /proc): such a path means that file itself.
bool ResolveTarget(const std::string &path, std::string *out, bool *openFile) {
    std::string current = path;
    *openFile = path.rfind("/proc/", 0) == 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = current;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        if (std::strncmp(link, "/proc/", 6) == 0) *openFile = true;
        if (link[0] == '/')
            current = link;
        else
            current = DirectoryOf(current) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The temporary file's name: ".NAME.XXXXXX", with NAME cut short (at a character's
// start) where the whole would pass the longest name the system allows.
std::string TemporaryPattern(const std::string &target) {
    const auto slash = target.find_last_of('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::size_t Room = NAME_MAX - 8;  // the dot, the dot and six X
    if (base.size() > Room) {
        std::size_t cut = Room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return DirectoryOf(target) + "/." + base + ".XXXXXX";
}

void SyncDirectory(const std::string &dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename itself already happened
    ::close(fd);
}

}  // namespace

bool SafeFile::Open(const char *path) {
    Discard();
    written_ = handed_ = 0;
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return false;
    }
    bool openFile = false;
    if (!ResolveTarget(path, &target_, &openFile)) return false;

    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A device, a pipe or an open file named through /proc cannot be replaced: it is
    // written directly.
    if ((exists && !S_ISREG(st.st_mode)) || openFile) {
        const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        file_ = fd;
        direct_ = true;
        return true;
    }

    std::string pattern = TemporaryPattern(target_);
    file_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (file_ < 0) {
        file_ = InvalidFile;
        return false;
    }
    temp_ = pattern;

    // mkstemp makes the file private; give it the target's bits or the usual new-file bits.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        if (::fchown(file_, st.st_uid, st.st_gid) != 0) {
            // Not allowed to hand the file over: keep our ownership.
        }
    }
    ::fchmod(file_, mode);
    return true;
}

bool SafeFile::OpenStandardOutput() {
    Discard();
    written_ = handed_ = 0;
    target_ = "-";
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    file_ = fd;
    direct_ = true;
    return true;
}

void SafeFile::WriteBehind() {
    if (direct_) return;
#ifdef SYNC_FILE_RANGE_WRITE
    // A few mebibytes at a time: the disk works while the caller makes the next ones.
    constexpr std::uint64_t Step = std::uint64_t{8} << 20;
    if (written_ - handed_ < Step) return;
    ::sync_file_range(file_, static_cast<off_t>(handed_), static_cast<off_t>(written_ - handed_),
                      SYNC_FILE_RANGE_WRITE);
    handed_ = written_;
#endif
}

SafeFile::CommitResult SafeFile::Commit() {
    if (file_ == InvalidFile) {
        errno = EBADF;
        return CommitResult::FlushFailed;
    }
    if (direct_) {
        // Devices and pipes cannot be synchronised (EINVAL); a failed write was reported.
        const bool synced = ::fsync(file_) == 0 || errno == EINVAL || errno == EROFS;
        const int fd = file_;
        file_ = InvalidFile;
        direct_ = false;
        const bool closed = ::close(fd) == 0 || errno == EINTR;
        return synced && closed ? CommitResult::Ok : CommitResult::FlushFailed;
    }
    if (FailedBySwitch(SaveStep::Flush) || ::fsync(file_) != 0) {
        Discard();
        return CommitResult::FlushFailed;
    }
    const int fd = file_;
    file_ = InvalidFile;
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (FailedBySwitch(SaveStep::Close) || !closed) {
        Discard();
        return CommitResult::FlushFailed;
    }
    if (FailedBySwitch(SaveStep::Rename) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        Discard();
        return CommitResult::ReplaceFailed;
    }
    temp_.clear();
    SyncDirectory(DirectoryOf(target_));
    return CommitResult::Ok;
}

void SafeFile::Discard() {
    const int saved = errno;
    if (file_ != InvalidFile) {
        ::close(file_);
        file_ = InvalidFile;
    }
    direct_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    errno = saved;
}

}  // namespace platform
