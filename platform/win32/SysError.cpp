#include "platform/SysError.h"

#include <windows.h>

namespace platform {

const int ErrorFileNotFound = ERROR_FILE_NOT_FOUND;
const int ErrorPathNotFound = ERROR_PATH_NOT_FOUND;
// What CreateFile itself reports for a folder opened as a file.
const int ErrorNotAFile = ERROR_ACCESS_DENIED;
const int ErrorInvalidHandle = ERROR_INVALID_HANDLE;
const int ErrorDiskFull = ERROR_DISK_FULL;
const int ErrorIo = ERROR_IO_DEVICE;
const int ErrorFileExists = ERROR_FILE_EXISTS;
const int ErrorNegativeSeek = ERROR_NEGATIVE_SEEK;

void SystemErrorText(int code, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    // The system's own text, as it gives it (line break at the end included); for a
    // code without a text the call fails and leaves the buffer empty.
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(code),
                     LANG_USER_DEFAULT, buffer, static_cast<DWORD>(size), nullptr);
    buffer[size - 1] = '\0';
}

}  // namespace platform
