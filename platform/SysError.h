#pragma once
#include <cstddef>

namespace platform {

// Copies the system's description of an error code into buffer (at most size - 1
// characters, always terminated). A code the system has no text for leaves it empty.
void SystemErrorText(int code, char *buffer, std::size_t size);

}  // namespace platform
