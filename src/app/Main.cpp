// The kz9 command: collects the verbs registered by the files of src/app and runs the chosen one.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Command.h"

namespace kz9::app {
namespace {
struct Entry {
    const char* name;
    int order;
    CommandSetup setup;
};
// The list is a function-local static because the registrars are globals of other source files,
// whose construction order across files is unspecified: the first one to call this creates the
// list.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
int g_exitCode = 0;
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, int order, CommandSetup setup) {
    Entries().push_back({name, order, std::move(setup)});
}
void SetExitCode(int code) { g_exitCode = code; }

}  // namespace kz9::app

int main(int argc, char** argv) {
    using namespace kz9::app;
    CLI::App root{"kz9: native host of a Lua-scripted online game"};
    root.require_subcommand(1);
    auto entries = Entries();
    // The order numbers decide the listing, whatever order the files registered in: new (39) comes
    // before map (46). Equal numbers keep their registration order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (auto& e : entries) e.setup(root);
    try {
        root.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help requests arrive here as well as bad arguments; exit prints the text and returns the
        // matching code.
        return root.exit(e);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9: %s\n", e.what());
        return 1;
    }
    return g_exitCode;
}
