#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Copies the system's description of an error code into buffer (at most size - 1
// characters, always terminated). A code the system has no text for leaves it empty.
void SystemErrorText(int code, char *buffer, std::size_t size);
// The same text as a string.
inline std::string SystemErrorText(int code) {
    char text[256];
    SystemErrorText(code, text, sizeof text);
    return text;
}

// This system's codes for the failures that shared code reports itself and that the
// tests name (POSIX errno values or Windows error codes).
extern const int ErrorFileNotFound;   // a file that does not exist
extern const int ErrorPathNotFound;   // a folder on the way that does not exist
extern const int ErrorNotAFile;       // a folder where a file was asked for
extern const int ErrorInvalidHandle;  // a file that is not open
extern const int ErrorDiskFull;       // no room left for a write
extern const int ErrorIo;             // the device failed
extern const int ErrorFileExists;     // a new file whose name is taken
extern const int ErrorNegativeSeek;   // a position before the start of a file

}  // namespace platform
