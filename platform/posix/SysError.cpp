/*
 * Maps the shared error names to errno values and turns such codes into text.
 */
#include "platform/SysError.h"

#include <cerrno>
#include <cstring>

namespace platform {

const int ErrorFileNotFound = ENOENT;
// The same value as ErrorFileNotFound, so callers cannot tell the two apart here.
const int ErrorPathNotFound = ENOENT;
const int ErrorNotAFile = EISDIR;
const int ErrorInvalidHandle = EBADF;
const int ErrorDiskFull = ENOSPC;
const int ErrorIo = EIO;
const int ErrorFileExists = EEXIST;
const int ErrorNegativeSeek = EINVAL;

void SystemErrorText(int code, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    // strerrordesc_np gives null for unknown codes, unlike strerror's "Unknown error N".
    const char *text = ::strerrordesc_np(code);
    if (text == nullptr) return;
    std::size_t len = std::strlen(text);
    // Leaves room for the terminator: a size of 8 keeps at most 7 bytes.
    if (len >= size) len = size - 1;
    std::memcpy(buffer, text, len);
    buffer[len] = '\0';
}

}  // namespace platform
