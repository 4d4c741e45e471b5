#pragma once
// The system's own non-throwing, zero-filled allocator for error texts, apart from
// the heap. For Memory.cpp, which adds the test switch over it.
#include <cstddef>

namespace platform {

void *SystemGlobalAlloc(std::size_t size);  // null on failure
void SystemGlobalFree(void *block);         // null is allowed

}  // namespace platform
