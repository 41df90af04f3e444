/*
 * Passes each report to the installed sink or, while none is set, prints it to stderr.
 */
#include "engine/core/Diagnostics.h"

#include <atomic>
#include <cstdio>

namespace kz9::engine::diagnostics {
namespace {

std::atomic<Sink> gSink{nullptr};

void Report(Level level, const std::string& text, const std::string& stack) {
    // The pointer is loaded once, so a SetSink(nullptr) on another thread cannot slip in between
    // the test and the call.
    if (Sink s = gSink.load()) return s(level, text, stack);
    // Indexed by Level's numeric value, so both must keep the same order.
    static const char* names[] = {"warning", "error", "exception"};
    std::fprintf(stderr, "[%s] %s\n", names[static_cast<int>(level)], text.c_str());
    if (!stack.empty()) std::fprintf(stderr, "%s\n", stack.c_str());
}

}  // namespace

void SetSink(Sink sink) { gSink.store(sink); }
void Warning(const std::string& text) { Report(Level::Warning, text, {}); }
void Error(const std::string& text) { Report(Level::Error, text, {}); }
void Exception(const std::string& text, const std::string& stack) { Report(Level::Exception, text, stack); }

}  // namespace kz9::engine::diagnostics
