// kz9 lua-api: prints the surface exported to the scripts (types, members, signatures).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "app/Command.h"
#include "engine/lua/LuaApi.h"

namespace kz9::app {
namespace {

// Conventions of the listing that its lines cannot show.
constexpr const char* kNotes = R"(
notes
  Byte arrays cross as Lua strings, which are immutable: FirstUtil.SimpleXor and FirstUtil._MaskData
    return the changed bytes as a new string instead of changing their argument.
  A type "string?" reads nil while the value is none and takes nil to set it back to none; "" is
    an empty string (true in a test).
  ProtoLayer:SendBytes(nil) sends nothing and returns 0; SendBytes("") counts an empty frame (it
    puts no bytes on the wire) and returns the new SendPackID.
  Routines return an Engine.Coroutine: poll isDone (yielding from a Lua coroutine between polls),
    then read the routine's result; error holds the message of an exception that ended it.
  A raw function reads its own arguments: obj:F(...) passes obj first, Type.F(...) does not.
)";

CommandRegistrar reg("lua-api", 60, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("lua-api", "Print every type exported to Lua with its members and signatures");
    // Static because the parser fills it and the callback reads it after this setup lambda has
    // returned; the callback captures nothing.
    static std::string out;
    cmd->add_option("--out", out, "Write the listing to this file instead of standard output");
    cmd->callback([] {
        // The raw string opens with a line break right after its parenthesis; + 1 steps over it,
        // so the notes follow the listing directly.
        std::string text = engine::DescribeLuaApi() + (kNotes + 1);
        if (out.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f << text;
        // One check covers the whole write: a failed open leaves the stream in a failed state, the
        // output above then does nothing, and flushing brings out errors that buffering had held
        // back. The code set below becomes the return value of main.
        if (!f.flush()) {
            std::fprintf(stderr, "kz9 lua-api: cannot write %s\n", out.c_str());
            SetExitCode(1);
        }
    });
});

}  // namespace
}  // namespace kz9::app
