// Messages from the Android side reach the scripts' AndroidCallBack through the object's name.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "scripting/AndroidActionHandler.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

// Sends messages by object name through the player and reads what the scripts received. A message
// goes to the AndroidActionHandler on that object, which passes the text to the global Lua
// function AndroidCallBack in MainLua's environment. The test's own script stores the text in a
// global that Received() reads back, so Received() needs a running MainLua.
class AndroidActionHandlerTest : public test::EngineTest {
protected:
    std::string Received() {
        lua_State* L = MainLua::Instance()->GetEnv()->L();
        lua_getglobal(L, "received");
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_pop(L, 1);
        return s;
    }
};

TEST_F(AndroidActionHandlerTest, MessageByNameReachesTheScriptsAndOthersAreNotTaken) {
    auto go = engine::GameObject::Create("UpdateWork");
    go->AddComponent<AndroidActionHandler>();
    // Before the Lua host exists the message has no receiver: dropped, nothing breaks.
    player().SendMessage("UpdateWork", "AndroidBackLua", "too early");
    // These frames run before MainLua is added, so the first message is dealt with while there is
    // no host.
    StepFrames(2);

    const std::string first = "received = '<none>'\nfunction AndroidCallBack(p) received = p end\n";
    // The script has to be in LuaDic before MainLua is added, since the host takes its first
    // script from there.
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>("First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    go->AddComponent<MainLua>();
    player().SendMessage("UpdateWork", "AndroidBackLua", R"({"code":1,"msg":"battery low"})");
    StepFrames(2);
    EXPECT_EQ(Received(), R"({"code":1,"msg":"battery low"})");
    EXPECT_TRUE(ConsoleText(engine::LogChannel::Info).find("AndroidBackLua:{\"code\":1") != std::string::npos);

    AndroidActionHandler handler;
    EXPECT_FALSE(handler.ReceiveMessage("SomethingElse", "x"));
}

}  // namespace
}  // namespace kz9
