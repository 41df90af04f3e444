#pragma once
// Runs the kz9 command built with the tests and captures what it prints.
#include <string>
#include <vector>

namespace kz9::test {

struct CommandResult {
    int code = -1;    // exit code; -1 when it did not exit normally
    std::string out;  // stdout and stderr, merged (stdout alone from RunKz9Stdout)
};

// Each argument is passed as one word (no shell expansion of its content).
CommandResult RunKz9(const std::vector<std::string>& args);
// The arguments as one shell text, for cases that need the shell's own splitting or quoting.
CommandResult RunKz9Shell(const std::string& args);
// As RunKz9Shell, with standard output alone (the host's log on standard error is dropped).
CommandResult RunKz9Stdout(const std::string& args);

}  // namespace kz9::test
