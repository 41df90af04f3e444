// The legacy animation component: the default clip plays by itself, Play switches, PlayQueued waits
// for the playing clip to finish (a looping one never does), and scripts queue through
// LuaCallHostUtil.PlayQueuedNoReturn.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/animation/Animation.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "support/EngineTest.h"

namespace kz9::engine {
namespace {

std::shared_ptr<AnimationClip> Ramp(const std::string& name, float from, float to, WrapMode wrap = WrapMode::Once) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->wrapMode = wrap;
    ClipCurve curve;
    curve.property = "localPosition.x";
    curve.keys = {{0, from}, {0.5, to}};
    c->curves.push_back(curve);
    c->Normalize();
    return c;
}

class LegacyAnimationTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        hero = GameObject::Create("hero");
        hero->SetActive(false);  // settings first, as a loaded object has them
        anim = hero->AddComponent<Animation>();
        anim->clip = Ramp("wave", 0, 1);
        anim->AddClip(Ramp("jump", 10, 11), "jump");
        anim->AddClip(Ramp("spin", 20, 20, WrapMode::Loop), "spin");
        hero->SetActive(true);
    }
    float X() const { return hero->transform().localPosition().x; }
    std::shared_ptr<GameObject> hero;
    std::shared_ptr<Animation> anim;
};

TEST_F(LegacyAnimationTest, QueuedClipsStartWhenThePlayingOneEnds) {
    StepFrames(1);
    EXPECT_EQ(anim->playingName(), "wave");  // played automatically
    EXPECT_TRUE(anim->PlayQueued("jump"));
    EXPECT_EQ(anim->playingName(), "wave");  // waits for wave
    EXPECT_EQ(anim->queuedCount(), 1);
    int frames = 0;
    StepUntil([&] { return ++frames, anim->playingName() == "jump"; }, 60);
    EXPECT_GE(frames, 30);  // wave's half second first
    EXPECT_GE(X(), 10);
    StepFrames(40);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(X(), 11);

    EXPECT_TRUE(anim->PlayQueued("spin"));  // nothing plays: at once
    EXPECT_TRUE(anim->IsPlaying("spin"));
    EXPECT_TRUE(anim->PlayQueued("wave"));
    StepFrames(120);
    EXPECT_EQ(anim->playingName(), "spin");  // a looping clip never finishes
    EXPECT_TRUE(anim->PlayQueued("jump", Animation::QueueMode::PlayNow));
    EXPECT_EQ(anim->playingName(), "jump");
    EXPECT_FALSE(anim->PlayQueued("missing"));
    EXPECT_NE(ConsoleText(LogChannel::Warning).find("no clip named \"missing\""), std::string::npos);
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->queuedCount(), 0);
}

TEST_F(LegacyAnimationTest, ScriptsQueueWithoutGettingTheState) {
    StepFrames(1);  // wave is playing
    LuaState lua;
    lua.DoString(R"lua(
        local anim = Engine.GameObject.Find("hero"):GetComponent(Engine.Animation)
        results = select("#", LuaCallHostUtil.PlayQueuedNoReturn(anim, "jump"))
    )lua");
    EXPECT_EQ(anim->queuedCount(), 1);
    lua_getglobal(lua.L(), "results");
    EXPECT_EQ(lua_tointeger(lua.L(), -1), 0);  // nothing comes back
    lua_pop(lua.L(), 1);
    StepUntil([&] { return anim->playingName() == "jump"; }, 60);
    EXPECT_EQ(anim->playingName(), "jump");
    EXPECT_THROW(lua.DoString("LuaCallHostUtil.PlayQueuedNoReturn(nil, 'jump')"), LuaError);
    DestroyImmediate(hero);
    EXPECT_THROW(lua.DoString("LuaCallHostUtil.PlayQueuedNoReturn(Engine.GameObject.Find('hero'), 'jump')"), LuaError);
}

}  // namespace
}  // namespace kz9::engine
