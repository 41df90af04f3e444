// The script-driven light components: their moments reach CustomLightMgr and MainLightShadowMgr,
// and MainLightShadow's setting reaches its manager as CsData and as a field.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/assets/Asset.h"
#include "render/lights/CustomLight.h"
#include "render/lights/NoPointLight.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

// Runs a short Lua chunk whose manager tables append to one global string, then adds light
// components to a single object and deactivates it, so the final string shows which moments
// reached Lua and in what order. The chunk goes into LuaDic before the MainLua host is added.
class CustomLightTest : public test::EngineTest {};

TEST_F(CustomLightTest, MomentsGoToTheirManagersWithTheShadowIndex) {
    const std::string first = R"(
        calls = ''
        CustomLightMgr = { OnEnable = function(c) calls = calls .. 'custom:OnEnable ' end }
        MainLightShadowMgr = {
            Awake = function(c) calls = calls .. 'shadow:Awake(' .. load(c.CsData)().idx .. ') ' end,
            OnDisable = function(c) calls = calls .. 'shadow:OnDisable(' .. c.idx .. ') ' end,
        }
    )";
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>("First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    auto host = engine::GameObject::Create("Main")->AddComponent<MainLua>();
    auto go = engine::GameObject::Create("Lights");
    go->AddComponent<CustomLight>();
    auto shadow = go->AddComponent<MainLightShadow>();
    EXPECT_EQ(shadow->CsData, "return {idx=0,}");
    // Awake already ran inside AddComponent, so its text has idx 0; OnDisable reads the field
    // later and gets 3.
    shadow->idx = 3;
    go->AddComponent<NoPointLight>();
    go->SetActive(false);
    lua_State* L = host->GetEnv()->L();
    // Lua owns the string that lua_tostring returns, so the value is popped only after the
    // comparison.
    lua_getglobal(L, "calls");
    EXPECT_STREQ(lua_tostring(L, -1), "custom:OnEnable shadow:Awake(0) shadow:OnDisable(3) ");
    lua_pop(L, 1);
}

}  // namespace
}  // namespace kz9
