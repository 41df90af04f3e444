#pragma once
// Where the engine's core reports what went wrong inside a frame (a routine that threw, a bad
// destroy). The console installs itself as the sink, so core needs nothing above it; without a sink
// (core built alone) the lines go to stderr.
#include <string>

namespace kz9::engine::diagnostics {

enum class Level { Warning, Error, Exception };
using Sink = void (*)(Level level, const std::string& text, const std::string& stack);

void SetSink(Sink sink);
void Warning(const std::string& text);
void Error(const std::string& text);
void Exception(const std::string& text, const std::string& stack = {});

}  // namespace kz9::engine::diagnostics
