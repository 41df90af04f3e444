#pragma once
// One skipped entry of an authoring data file: where it stands and why it was left out.
#include <string>
#include <vector>

namespace kz9 {

struct DataIssue {
    std::string file;
    int line = 0;  // 1-based
    std::string what;

    // "file:line: what", the form the log shows.
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + what; }
};

// Writes each issue to the engine's error log.
void LogIssues(const std::vector<DataIssue>& issues);

}  // namespace kz9
