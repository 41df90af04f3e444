#pragma once
// Console channels. Lines are printed (stderr) and kept for tests to read.
#include <mutex>
#include <string>
#include <vector>

namespace kz9::engine {

enum class LogChannel { Info, Warning, Error, Exception };

struct ConsoleLine {
    LogChannel channel;
    std::string text;
    std::string stack;  // exception channel: the traceback, when one is known
};

class Console {
public:
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Exception(const std::string& text, const std::string& stack = {});
    static void Write(LogChannel channel, const std::string& text, const std::string& stack = {});

    // Kept lines (at most the last 10,000).
    static std::vector<ConsoleLine> Lines();
    static std::vector<ConsoleLine> Lines(LogChannel channel);
    static bool Contains(LogChannel channel, const std::string& fragment);
    static void Clear();
    // Printing to stderr; tests and the loading-screen view turn it off.
    static void SetEcho(bool on);
    static void SetMinimumEcho(LogChannel lowest);
    // Extra sinks (the daily log file, the terminal view). Called with the lock released.
    using Sink = void (*)(const ConsoleLine&, void* user);
    static int AddSink(Sink sink, void* user);
    static void RemoveSink(int token);
};

const char* ToString(LogChannel c);

}  // namespace kz9::engine
