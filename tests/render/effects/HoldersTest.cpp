// SceneData's life moments reach the script table SceneDataMgr, which reads its sun and sky.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "render/effects/Holders.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

// Runs a small Lua script that logs the hooks it receives, then takes a SceneData through waking,
// enabling and disabling and compares the log. The script must be in LuaDic before MainLua is
// added, and the host must exist before the SceneData wakes. The log lives in the Lua global seen,
// which the test reads back through the host's state.
class SceneDataTest : public EngineTest {};

TEST_F(SceneDataTest, HooksGoToItsManagerTable) {
    const std::string first = R"(
        seen = ''
        SceneDataMgr = {
            Awake = function(c) seen = seen .. 'Awake:' .. c.SunLight.gameObject.name .. ':' .. c.SkyBox.name .. ' ' end,
            OnEnable = function(c) seen = seen .. 'OnEnable ' end,
            OnDisable = function(c) seen = seen .. 'OnDisable ' end,
        })";
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>("First.FirstLua", engine::Bytes(first.begin(), first.end()));
    auto host = engine::GameObject::Create("Main")->AddComponent<MainLua>();

    auto sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    auto sky = std::make_shared<engine::Material>("KZ9/Scene/Standard");
    sky->set_name("Sky");
    auto go = engine::GameObject::Create("Scene");
    // Awake reads the names of the sun and the sky, so both are assigned before the object is
    // activated.
    go->SetActive(false);
    auto data = go->AddComponent<SceneData>();
    data->SunLight = sun;
    data->SkyBox = sky;
    go->SetActive(true);
    data->set_enabled(false);
    lua_State* L = host->GetEnv()->L();
    lua_getglobal(L, "seen");
    EXPECT_STREQ(lua_tostring(L, -1), "Awake:Sun:Sky OnEnable OnDisable ");
    // The text from lua_tostring belongs to the value on the stack, so the pop comes after the
    // comparison.
    lua_pop(L, 1);
    EXPECT_EQ(data->CsData, "return {}") << "object references stay out of CsData";
}

}  // namespace
}  // namespace kz9::test
