#pragma once
// Plain file services the talk table is written against: open, read, write,
// position and close, with failures reported through the thread's last error.
#include <cstddef>
#include <cstdint>

namespace platform {

// Wide enough for a POSIX descriptor and for a Windows HANDLE, whose invalid
// value is -1 as well.
using FileHandle = std::intptr_t;
constexpr FileHandle InvalidFile = -1;

// Opens an existing file for reading.
FileHandle OpenForReading(const char *path);

// Reads up to count bytes; fewer only at the end of the file. Returns false on an error.
bool ReadBytes(FileHandle file, void *buffer, std::uint64_t count, std::uint64_t *done = nullptr);
// Writes all count bytes, retrying short writes. Returns false on an error.
bool WriteBytes(FileHandle file, const void *buffer, std::uint64_t count);
// A piece of memory to read into or write from.
struct ByteSpan {
    void *data;
    std::uint64_t size;
};
// Reads consecutive bytes into the spans in order, stopping early only at the end
// of the file (*endOfFile is then true). Returns false on an error.
bool ReadInto(FileHandle file, const ByteSpan *spans, std::size_t count, bool *endOfFile);
// Writes the spans one after the other, retrying short writes. Returns false on an error.
bool WriteFrom(FileHandle file, const ByteSpan *spans, std::size_t count);

// The file's size in bytes. Returns false on an error.
bool FileSize(FileHandle file, std::uint64_t *size);
// Moves the file position to distance from the start; a negative distance fails.
bool SeekFromStart(FileHandle file, std::int32_t distance);
// Closes the file; the last error code is kept when closing succeeds.
bool CloseFile(FileHandle file);

// A log that grows at its end while other processes may read it (a recovery journal):
// a new file, created only when none is there, that other processes may read and delete
// while it is open.
FileHandle CreateForAppending(const char *path);
// Opens an existing file for reading while another process may be writing or deleting it.
FileHandle OpenSharedForReading(const char *path);
// Sends what was written to the file to the disk and waits for it.
bool SyncFile(FileHandle file);
// Sends the folder's list of names to the disk, so that a file created in it survives a
// power cut; nothing where the system keeps it with the file.
void SyncFolder(const char *path);
bool RemoveFile(const char *path);

// The calling thread's last error code (0 when none).
int LastErrorCode();
void SetLastErrorCode(int code);

}  // namespace platform
