/*
 * Each allocation or resize here first asks a countdown, one for global memory and one for the
 * heap, and returns null without reaching the allocator once that countdown is at 0.
 */
#include "platform/Memory.h"

#include <cstdlib>

#include "platform/GlobalMemory.h"

namespace platform {

namespace {
int globalBudget = -1;
int heapBudget = -1;

bool Permit(int &budget) {
    // Negative means no limit and is not counted down. A budget of 2 grants two requests, then
    // stays at 0.
    if (budget < 0) return true;
    if (budget == 0) return false;
    --budget;
    return true;
}
}  // namespace

void *GlobalAllocZeroed(std::size_t size) {
    if (!Permit(globalBudget)) return nullptr;
    return SystemGlobalAlloc(size);
}

void GlobalRelease(void *block) {
    SystemGlobalFree(block);
}

void *HeapAllocZeroed(std::size_t size) {
    if (!Permit(heapBudget)) return nullptr;
    // Asking for 1 byte instead of 0 leaves null to mean failure only.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void *HeapAllocRaw(std::size_t size) {
    if (!Permit(heapBudget)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void HeapRelease(void *block) {
    std::free(block);
}

void *HeapResize(void *block, std::size_t size) {
    if (!Permit(heapBudget)) return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void FailGlobalAllocAfter(int successes) {
    globalBudget = successes;
}

void FailHeapAllocAfter(int successes) {
    heapBudget = successes;
}

}  // namespace platform
