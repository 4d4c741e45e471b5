#pragma once
// Non-throwing, zero-filled memory. "Global" memory holds error texts, kept apart
// from the heap whose exhaustion an error may be reporting. Both report failure as
// null, and both have a switch tests use to make allocations fail.
#include <cstddef>

namespace platform {

void *GlobalAllocZeroed(std::size_t size);
void GlobalRelease(void *block);

void *HeapAllocZeroed(std::size_t size);
void *HeapAllocRaw(std::size_t size);  // contents undefined
void HeapRelease(void *block);
// Grows or shrinks a heap block, keeping its contents; null (block untouched) on failure.
void *HeapResize(void *block, std::size_t size);

// Let the next `successes` allocations succeed, then fail every one; -1 never fails.
void FailGlobalAllocAfter(int successes);
void FailHeapAllocAfter(int successes);

}  // namespace platform
