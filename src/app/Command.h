#pragma once
// Each kz9 verb lives in its own file and registers itself here:
//   static kz9::app::CommandRegistrar reg("run", 10, [](CLI::App& root) { ... root.add_subcommand ... });
// The order number sorts verbs in --help.
#include <functional>

namespace CLI { class App; }

namespace kz9::app {

using CommandSetup = std::function<void(CLI::App& root)>;

struct CommandRegistrar {
    CommandRegistrar(const char* name, int order, CommandSetup setup);
};

// The exit code a verb's callback sets (CLI11 callbacks return void).
void SetExitCode(int code);

}  // namespace kz9::app
