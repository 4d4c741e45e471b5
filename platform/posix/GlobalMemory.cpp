#include "platform/GlobalMemory.h"

#include <cstdlib>

namespace platform {

// No separate global memory here: the C heap, which fails with null.
void *SystemGlobalAlloc(std::size_t size) {
    return std::calloc(size == 0 ? 1 : size, 1);
}

void SystemGlobalFree(void *block) {
    std::free(block);
}

}  // namespace platform
