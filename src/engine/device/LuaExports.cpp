// Device and app facts for scripts: Engine.Application and Engine.NetworkReachability.
#include "engine/core/Player.h"
#include "engine/device/Device.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {
namespace {

// Used by Quit. The two state properties ask for CurrentOrNull instead, because scripts may read
// them when there is no player.
Player& CurrentPlayer() { return Player::Current(); }

}  // namespace

KZ9_LUA_EXPORTS(Device) {
    // Script names are longer than the C++ ones: ViaLocalArea is seen as
    // ReachableViaLocalAreaNetwork.
    x.Enum<Reachability>("Engine.NetworkReachability")
        .Value("NotReachable", Reachability::NotReachable)
        .Value("ReachableViaCarrierDataNetwork", Reachability::ViaCarrierData)
        .Value("ReachableViaLocalAreaNetwork", Reachability::ViaLocalArea);

    // Quit without an argument ends with exit code 0. Without a player, isPaused and isQuitting
    // read false. The device facts are fetched inside the lambdas, at each read, so a profile
    // loaded after this registration is what scripts get.
    x.Class<Player>("Engine.Application")
        .StaticMethod("Quit", [] { CurrentPlayer().Quit(0); })
        .StaticMethod("Quit", [](int code) { CurrentPlayer().Quit(code); })
        .StaticProperty("isPaused", [] { auto* p = Player::CurrentOrNull(); return p && p->isPaused(); })
        .StaticProperty("isQuitting", [] { auto* p = Player::CurrentOrNull(); return p && p->quitRequested(); })
        .StaticProperty("isDevelopmentBuild", [] { return Device::Profile().developmentBuild; })
        .StaticProperty("isEditor", [] { return false; })
        .StaticProperty("platform", [] { return Device::Profile().platform; })
        .StaticProperty("persistentDataPath", [] { return Device::Profile().dataPath; })
        .StaticProperty("identifier", [] { return Device::Profile().packageId; })
        .StaticProperty("version", [] { return Device::Profile().appVersion; })
        .StaticProperty("systemLanguage", [] { return Device::Profile().language; })
        .StaticProperty("internetReachability", [] { return Device::Profile().reachability; });
}

}  // namespace kz9::engine
