// kz9 lua-api: prints the surface exported to the scripts (types, members, signatures).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "app/Command.h"
#include "engine/lua/LuaApi.h"

namespace kz9::app {
namespace {

CommandRegistrar reg("lua-api", 60, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("lua-api", "Print every type exported to Lua with its members and signatures");
    static std::string out;
    cmd->add_option("--out", out, "Write the listing to this file instead of standard output");
    cmd->callback([] {
        std::string text = engine::DescribeLuaApi();
        if (out.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) {
            std::fprintf(stderr, "kz9 lua-api: cannot write %s\n", out.c_str());
            SetExitCode(1);
        }
    });
});

}  // namespace
}  // namespace kz9::app
