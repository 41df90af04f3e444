/*
 * Builds a shell command line around the kz9 executable, runs it through popen and returns the
 * output with the exit code; the entry points differ in how arguments are quoted and where
 * standard error goes.
 */
#include "support/Kz9Command.h"

#include <sys/wait.h>

#include <cstdio>

namespace kz9::test {
namespace {

std::string Quote(const std::string& word) {
    std::string q = "'";
    // An inner quote closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

namespace {

// `redirect` says where the command's standard error goes.
CommandResult Capture(const std::string& args, const char* redirect) {
    CommandResult r;
#ifdef KZ9_EXE
    std::string cmd = Quote(KZ9_EXE) + " " + args + " " + redirect;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads to the end before pclose, so a full pipe cannot stall the child while pclose waits for
    // it.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
    (void)args;
    (void)redirect;
    r.out = "kz9 is not part of this build";
#endif
    return r;
}

}  // namespace

CommandResult RunKz9Shell(const std::string& args) { return Capture(args, "2>&1"); }

CommandResult RunKz9Stdout(const std::string& args) { return Capture(args, "2>/dev/null"); }

CommandResult RunKz9(const std::vector<std::string>& args) {
    std::string line;
    // An empty argument still becomes a word of its own, ''.
    for (const auto& a : args) line += (line.empty() ? "" : " ") + Quote(a);
    return RunKz9Shell(line);
}

}  // namespace kz9::test
