/*
 * Allocates zeroed global memory as GMEM_FIXED, so the returned handle is itself the pointer.
 */
#include "platform/GlobalMemory.h"

#include <windows.h>

namespace platform {

void *SystemGlobalAlloc(std::size_t size) {
    return ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size == 0 ? 1 : size);
}

void SystemGlobalFree(void *block) {
    if (block != nullptr) ::GlobalFree(block);
}

}  // namespace platform
