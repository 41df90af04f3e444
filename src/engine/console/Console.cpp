/*
 * Collects log lines from any thread into one shared, mutex-guarded state and passes them on. The
 * channel helpers all go through Write, which stores the line under the lock, then prints it and
 * calls the sinks after releasing it. The query methods return copies, so callers never hold
 * references into the shared deque. A static object at the end routes the core's diagnostics into
 * the same path.
 */
#include "engine/console/Console.h"

#include <cstdio>
#include <deque>
#include <utility>

#include "engine/core/Diagnostics.h"
#include "engine/core/StaticState.h"

namespace kz9::engine {
namespace {
constexpr std::size_t kKeptLines = 10000;

struct SinkEntry {
    int token;
    Console::Sink sink;
    void* user;
};

struct State {
    std::mutex mutex;
    std::deque<ConsoleLine> lines;
    std::vector<SinkEntry> sinks;
    bool echo = true;
    LogChannel minimumEcho = LogChannel::Info;
    int nextToken = 1;
};
// Built on first use, so code running during static initialisation can already log.
State& S() {
    static State s;
    return s;
}
}  // namespace

const char* ToString(LogChannel c) {
    switch (c) {
        case LogChannel::Info: return "info";
        case LogChannel::Warning: return "warning";
        case LogChannel::Error: return "error";
        case LogChannel::Exception: return "exception";
    }
    return "?";
}

void Console::Info(const std::string& text) { Write(LogChannel::Info, text); }
void Console::Warning(const std::string& text) { Write(LogChannel::Warning, text); }
void Console::Error(const std::string& text) { Write(LogChannel::Error, text); }
void Console::Exception(const std::string& text, const std::string& stack) {
    Write(LogChannel::Exception, text, stack);
}

// The lock covers only the bookkeeping. Printing and sinks work on local copies, so a slow sink
// does not hold up other threads' access to the console.
void Console::Write(LogChannel channel, const std::string& text, const std::string& stack) {
    ConsoleLine line{channel, text, stack};
    std::vector<SinkEntry> sinks;
    bool echo;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.lines.push_back(line);
        if (s.lines.size() > kKeptLines) s.lines.pop_front();
        // Copied so that a sink may itself call Console, even AddSink or RemoveSink, without
        // deadlocking on the non-recursive mutex. A sink removed meanwhile by another thread can
        // still receive this line, so its `user` must outlive such calls.
        sinks = s.sinks;
        // Compares by enum order, so Info, Warning, Error, Exception must stay sorted by severity.
        // With a minimum of Warning, Info lines are still kept and sent to sinks, just not
        // printed.
        echo = s.echo && channel >= s.minimumEcho;
    }
    if (echo) {
        // One fprintf per line keeps lines from several threads whole.
        if (stack.empty())
            std::fprintf(stderr, "[%s] %s\n", ToString(channel), text.c_str());
        else
            std::fprintf(stderr, "[%s] %s\n%s\n", ToString(channel), text.c_str(), stack.c_str());
    }
    for (auto& e : sinks) e.sink(line, e.user);
}

std::vector<ConsoleLine> Console::Lines() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return {s.lines.begin(), s.lines.end()};
}

std::vector<ConsoleLine> Console::Lines(LogChannel channel) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::vector<ConsoleLine> out;
    for (auto& l : s.lines)
        if (l.channel == channel) out.push_back(l);
    return out;
}

// Searches the stack as well as the text, case-sensitively; an empty fragment matches any kept
// line of the channel.
bool Console::Contains(LogChannel channel, const std::string& fragment) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    for (auto& l : s.lines)
        if (l.channel == channel &&
            (l.text.find(fragment) != std::string::npos || l.stack.find(fragment) != std::string::npos))
            return true;
    return false;
}

void Console::Clear() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

void Console::SetEcho(bool on) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

void Console::SetMinimumEcho(LogChannel lowest) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.minimumEcho = lowest;
}

int Console::AddSink(Sink sink, void* user) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer sink.
    int token = s.nextToken++;
    s.sinks.push_back({token, sink, user});
    return token;
}

void Console::RemoveSink(int token) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [token](const SinkEntry& e) { return e.token == token; });
}

// Kept lines only; echo settings and sinks belong to whoever set them.
KZ9_STATIC_RESET(Console) { Console::Clear(); }

namespace {
// The core reports through the console once it is linked in.
void FromCore(diagnostics::Level level, const std::string& text, const std::string& stack) {
    // Indexed by the numeric value of the level, so the order here must follow the order of
    // diagnostics::Level.
    static constexpr LogChannel channels[] = {LogChannel::Warning, LogChannel::Error, LogChannel::Exception};
    Console::Write(channels[static_cast<int>(level)], text, stack);
}
// Registers FromCore from its constructor, during static initialisation, without anyone having to
// call a setup function.
struct CoreSink {
    CoreSink() { diagnostics::SetSink(&FromCore); }
} coreSink;
}  // namespace

}  // namespace kz9::engine
