// `kz9 run --sdk simulator|java`: which client performs the SDK's calls (by default the Java side
// when --java starts the JVM, the desktop simulator otherwise).
#include <CLI/CLI.hpp>

#include "app/RunContext.h"
#include "sdk/QvSDKClient.h"

namespace kz9::app {
namespace {

const bool kRegistered = [] {
    RegisterRunExtension({
        [](CLI::App& run) {
            run.add_option_function<std::string>(
                   "--sdk", [](const std::string& v) { QvSDKClient::Choose(v); },
                   "The SDK client: simulator, or java (the SDK's Java side; starts the JVM)")
                ->check(CLI::IsMember({"simulator", "java"}));
        },
        nullptr,
        nullptr,
    });
    return true;
}();

}  // namespace
}  // namespace kz9::app
