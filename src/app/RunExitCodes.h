#pragma once
// The exit codes of `kz9 run`, one per way a run ends, so that scripts and CI can tell a failed
// update from a good run. `kz9 run --help` prints the table.
#include <string>

#include "startup/UpdateWork.h"

namespace kz9::app {

namespace RunExit {
inline constexpr int Ok = 0;              // the game quit, or --frames / --seconds ended the run
inline constexpr int AlertGaveUp = 1;     // --yes: a script's alert kept coming back
inline constexpr int BadSetup = 2;        // settings, device profile, package or folder unusable
inline constexpr int CheckFile = 3;       // start-up: check.txt
inline constexpr int VersionFile = 4;     // start-up: the server's version.txt
inline constexpr int FirstDownload = 5;   // start-up: lua_first.ab not downloaded
inline constexpr int FirstChecksum = 6;   // start-up: lua_first.ab checksum mismatch
inline constexpr int FirstStore = 7;      // start-up: lua_first.ab not stored
inline constexpr int FirstOpen = 8;       // start-up: the first script archive unreadable
}  // namespace RunExit

int ExitCodeOf(UpdateWork::StopStep step);
// "start-up stopped: <what failed>: <url>: <reason> (exit N)", the one line a run without a person
// at the screen ends with.
std::string StopLine(const UpdateWork::Stop& stop);
// The table for --help.
std::string ExitCodesHelp();

}  // namespace kz9::app
