#pragma once
// Switches for the tests that make one step of a safe save fail, as the allocation
// switches of Memory.h do: the writes after a number of bytes, the flush to disk, the
// close or the final rename. The file layer of each system asks them at those steps,
// so the same tests run wherever the program is built.
#include <cstdint>

namespace platform {

enum class SaveStep { None, Flush, Close, Rename };

// Let the next `bytes` bytes written by saves through, then fail every save write;
// -1 never fails.
void FailSaveWritesAfter(std::int64_t bytes);
// Make every save fail at that step; SaveStep::None lets them all pass again.
void FailSaveStep(SaveStep step);

// For the file layer. How many of `count` bytes a save may write before the failure
// (all of them when no failure is set); what is let through uses up the allowance.
std::uint64_t SaveBytesPermitted(std::uint64_t count);
bool SaveStepFails(SaveStep step);

}  // namespace platform
