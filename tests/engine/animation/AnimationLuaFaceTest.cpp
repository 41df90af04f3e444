// The animation graph from a script: a clip file read, a controller built and driven by its
// parameters, a frame of the Player moving it, and faults raised as script errors.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "support/EngineTest.h"

namespace kz9::engine {
namespace {

// Runs Lua chunks against the engine and checks their effect from C++. The first chunk builds a
// controller graph and leaves its handles in globals, frames are stepped to move the object, and
// later chunks change a parameter or read the state. The faulty chunks come last because one of
// them destroys the graph.
class AnimationLuaFaceTest : public test::EngineTest {};

TEST_F(AnimationLuaFaceTest, ScriptsBuildAndDriveGraphs) {
    LuaState lua;
    // hero, graph, node and text are globals because later chunks or the C++ side read them;
    // locals end with their chunk. Idle holds x at 1 and run holds it at 5, so the position alone
    // tells which state plays.
    lua.DoString(R"lua(
        local G, A = Engine.Playables, Engine.Animations
        hero = Engine.GameObject("hero")
        local animator = hero:AddComponent(Engine.Animator)
        local idle = Engine.AnimationClip.Parse("kz9clip 1\nwrap loop\ncurve localPosition.x .\nkey 0 1\nkey 1 1\n", "idle")
        local run = Engine.AnimationClip()
        run.name = "run"
        run.wrapMode = Engine.WrapMode.Loop
        run:SetCurve("", "localPosition.x", {0, 1}, {5, 5})
        local c = Engine.AnimatorController()
        c:AddParameter("speed", Engine.AnimatorControllerParameterType.Float)
        c:AddState("Idle", idle)
        c:AddState("Run", run)
        local t = c:AddTransition(0, 1, false, 0, 0)
        c:AddCondition(t, Engine.AnimatorConditionMode.Greater, "speed", 0.5)
        graph = G.PlayableGraph.Create("hero")
        local out = A.AnimationPlayableOutput.Create(graph, "Animation", animator)
        node = A.AnimatorControllerPlayable.Create(graph, c)
        out:SetSourcePlayable(node)
        graph:Play()
        text = run:ToText()
    )lua");
    StepFrames(1);
    auto hero = GameObject::Find("hero");
    EXPECT_FLOAT_EQ(hero->transform().localPosition().x, 1);
    // 2 is greater than the transition's 0.5, and with no exit time and no fade one frame is
    // enough to reach Run.
    lua.DoString(R"lua(Engine.Animations.AnimatorControllerPlayable.SetFloat(node, "speed", 2))lua");
    StepFrames(1);
    EXPECT_FLOAT_EQ(hero->transform().localPosition().x, 5);
    lua.DoString(R"lua(state = Engine.Animations.AnimatorControllerPlayable.GetCurrentStateName(node))lua");
    lua_getglobal(lua.L(), "state");
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "Run");
    lua_getglobal(lua.L(), "text");
    EXPECT_NE(std::string(lua_tostring(lua.L(), -1)).find("name run\n"), std::string::npos);
    // Popped only after both strings were read: Lua owns them, and the stack keeps them alive.
    lua_pop(lua.L(), 2);

    // Order matters: the second and third chunks need the live graph, the fourth destroys it
    // before using its node, and the last calls the graph already destroyed.
    const char* faults[] = {
        "Engine.AnimationClip.Parse('kz9clip 1\\nkey 0 1\\n', 'bad')",  // bad:2: a key before any curve
        "Engine.Animations.AnimatorControllerPlayable.SetFloat(node, 'nope', 1)",
        "Engine.Animations.AnimationLayerMixerPlayable.SetLayerAdditive(Engine.Animations.AnimationLayerMixerPlayable.Create(graph, 1), -1, true)",
        "graph:Destroy(); node:GetTime()",
        "graph:Evaluate(0)",
    };
    for (const char* code : faults) {
        SCOPED_TRACE(code);
        EXPECT_THROW(lua.DoString(code, "fault"), LuaError);
    }
}

}  // namespace
}  // namespace kz9::engine
