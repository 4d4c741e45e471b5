#pragma once
// Process-wide settings that the programs make once, first thing at start-up.

namespace platform {

// Writing past the file size limit (ulimit -f) raises a signal that ends the process
// by default, losing the user's work; ignored, the write fails like any other, and a
// save reports it and removes its temporary file. Nothing on a system without it.
void IgnoreFileSizeLimitSignal();

}  // namespace platform
