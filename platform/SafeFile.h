#pragma once
// Writes a file so that the old one survives any failure: the data goes to a
// temporary file beside the target, is flushed to disk, and then replaces the
// target in one atomic rename. A symbolic link is followed to the file it names.
// What is not a regular file (a device such as /dev/null, a pipe, standard output)
// cannot be replaced and is written directly.
#include <cstdint>
#include <string>

#include "platform/FileIO.h"

namespace platform {

class SafeFile {
public:
    enum class CommitResult { Ok, FlushFailed, ReplaceFailed };

    SafeFile() = default;
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;
    ~SafeFile() { Discard(); }

    // Creates the temporary file, or opens a target that is no regular file. False
    // (with the last error set) when the target's folder cannot take it or the target
    // is a folder.
    bool Open(const char *path);
    // Writes to the process's standard output, directly.
    bool OpenStandardOutput();
    bool Write(const void *data, std::uint64_t count);
    bool Write(const ByteSpan *spans, std::size_t count);
    // Flushes, closes and renames over the target; on failure the temporary is removed.
    CommitResult Commit();
    // Closes and removes the temporary file, if any. Keeps the last error code.
    void Discard();

    const std::string &TargetPath() const { return target_; }

private:
    // Starts writing what came so far to the disk in the background, so that the
    // flush in Commit waits only for the last of it; best effort (the flush reports
    // any failure).
    void WriteBehind();

    std::string target_;
    std::string temp_;
    FileHandle file_ = InvalidFile;
    std::uint64_t written_ = 0;  // bytes written to the temporary file
    std::uint64_t handed_ = 0;   // of those, bytes WriteBehind has handed to the disk
    bool direct_ = false;        // writing to the target itself: no temporary, no rename
};

// "cannot WHAT PATH: the system's reason for the last failure".
std::string FileFailure(const char *what, const std::string &path);
// Commits out; false with what failed (writing or replacing path) in *error.
bool CommitOrSay(SafeFile &out, const std::string &path, std::string *error);

}  // namespace platform
