/*
 * Turns the step at which start-up stopped into a process exit code and a one-line message, and
 * supplies the help text that documents the codes. StopLine joins the step's description, the URL
 * and the reason, then appends the number from ExitCodeOf, so message and exit status agree. The
 * help text is written by hand and has to be changed together with the mapping.
 */
#include "app/RunExitCodes.h"

namespace kz9::app {
namespace {
using Step = UpdateWork::StopStep;

// The switch has no default, so compilers can warn when a new step is not handled; the line after
// it covers values outside the enumeration.
const char* WhatFailed(Step step) {
    switch (step) {
        case Step::CheckFile: return "the check file check.txt could not be used";
        case Step::VersionFile: return "the server's version file version.txt could not be used";
        case Step::FirstDownload: return "lua_first.ab was not downloaded";
        case Step::FirstChecksum: return "lua_first.ab failed its checksum";
        case Step::FirstStore: return "lua_first.ab could not be stored";
        case Step::FirstOpen: return "the first script archive could not be opened";
        case Step::FirstSignature: return "lua_first.ab is not signed by its publisher";
    }
    return "the start-up failed";
}
}  // namespace

int ExitCodeOf(Step step) {
    switch (step) {
        case Step::CheckFile: return RunExit::CheckFile;
        case Step::VersionFile: return RunExit::VersionFile;
        case Step::FirstDownload: return RunExit::FirstDownload;
        case Step::FirstChecksum:
        // Shares the checksum code, so a script sees one number for both failures; only the text
        // from WhatFailed tells them apart.
        case Step::FirstSignature: return RunExit::FirstChecksum;
        case Step::FirstStore: return RunExit::FirstStore;
        case Step::FirstOpen: return RunExit::FirstOpen;
    }
    // Reached only for a value outside the listed steps; it still yields a start-up failure code
    // instead of success.
    return RunExit::CheckFile;
}

// Empty parts are left out together with their colon. With step FirstStore, no URL and reason
// "disk full", the result is "start-up stopped: lua_first.ab could not be stored: disk full (exit
// 7)".
std::string StopLine(const UpdateWork::Stop& stop) {
    std::string line = std::string("start-up stopped: ") + WhatFailed(stop.step);
    if (!stop.url.empty()) line += ": " + stop.url;
    if (!stop.reason.empty()) line += ": " + stop.reason;
    // A reason may span several lines, but the result must stay one line for whoever reads the
    // output; "\r\n" turns into two spaces.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line + " (exit " + std::to_string(ExitCodeOf(stop.step)) + ")";
}

std::string ExitCodesHelp() {
    return "Exit codes:\n"
           "  0    the game quit (FirstUtil.ExitApp), or --frames / --seconds ended the run\n"
           "  1    --yes: an alert kept coming back after it was confirmed 3 times\n"
           "  2    the host could not be prepared: settings file, device profile, package or --data folder\n"
           "  3    start-up: check.txt not fetched (main host twice, then the backup host) or a web page\n"
           "  4    start-up: the server's version.txt not fetched, or a web page\n"
           "  5    start-up: lua_first.ab not downloaded (versioned, time-stamped, backup host)\n"
           "  6    start-up: lua_first.ab does not match firstVersion of version.txt, or (startup.contentPublicKey\n"
           "       set) version.txt.sig is missing or does not sign version.txt and lua_first.ab\n"
           "  7    start-up: lua_first.ab could not be written to the --data folder\n"
           "  8    start-up: the first script archive (downloaded or packaged) could not be opened\n"
           "  130, 143  stopped by SIGINT, SIGTERM (128 + the signal)\n"
           "  100-127   the command line was not understood\n"
           "Codes 3-8: a run without a person at the screen (standard input or output not a terminal, or\n"
           "--yes) prints one line \"start-up stopped: ... (exit N)\" on standard output naming the failed\n"
           "step and URL. An interactive run keeps the loading screen and its alert; with --yes a\n"
           "check.txt alert is confirmed (retried) up to 3 times first.\n";
}

}  // namespace kz9::app
