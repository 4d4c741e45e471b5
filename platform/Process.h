#pragma once
// Process-wide settings that the programs make once, first thing at start-up.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writing past the file size limit (ulimit -f) raises a signal that ends the process
// by default, losing the user's work; ignored, the write fails like any other, and a
// save reports it and removes its temporary file. Nothing on a system without it.
void IgnoreFileSizeLimitSignal();

// Standard input and output carry bytes as they are (no line-end translation) and the
// console shows UTF-8. Nothing where that is already so.
void UseBinaryStandardStreams();

// The program's arguments in UTF-8, its own name first: as given here, from the
// system's wide command line on Windows (argv there is in the ANSI page).
std::vector<std::string> CommandLineArguments(int argc, char **argv);

// The folder the running program's file is in, in UTF-8 and without a trailing
// separator; empty when the system does not say.
std::string ProgramFolder();
std::uint32_t CurrentProcessId();
// Whether a process with this id runs now (one we may not signal counts too).
bool IsProcessAlive(std::uint32_t pid);
// When the process started, in the system's own units: it tells a process from a later
// one that got the same id. 0 when the system does not say.
std::uint64_t ProcessStartMark(std::uint32_t pid);

// Whether this Windows program runs under Wine rather than on Windows (false elsewhere).
bool RunningUnderWine();

// The user's folder for programs' data, in UTF-8, where the editor's settings library
// puts it too: $XDG_DATA_HOME or ~/.local/share here, %APPDATA% on Windows. Empty when
// the environment names none.
std::string UserDataFolder();

}  // namespace platform
