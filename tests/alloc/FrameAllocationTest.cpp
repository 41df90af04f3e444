// An idle frame allocates nothing on the heap: the engine's frame loop with behaviours, hooks and a
// waiting routine, a UI canvas with an image and a text, and the Lua host ticking a script's Update
// and LateUpdate. Each runs a while first (start-up, first layout, the first clean-up of the Lua
// host), then the C++ allocations of a long idle run are counted.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "CountingAllocator.h"
#include <lua.hpp>

#include "engine/assets/Asset.h"
#include "engine/lua/LuaState.h"
#include "engine/core/Component.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/web/WebRequest.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "../engine/gui/GuiFixture.h"

namespace kz9::test {
namespace {

constexpr int kWarmFrames = 250;   // past the Lua host's clean-up on the hundredth frames
constexpr int kIdleFrames = 1000;

struct Busy : engine::Component {
    int updates = 0;
    void Update() override { ++updates; }
    void LateUpdate() override { ++updates; }
};

engine::Routine EveryFrame(int* ticks) {
    for (;;) {
        co_await engine::NextFrame{};
        ++*ticks;
    }
}

class FrameAllocationTest : public EngineTest {
protected:
    std::int64_t IdleAllocations() {
        StepFrames(kWarmFrames);
        AllocationCount count;
        StepFrames(kIdleFrames);
        return count.count();
    }
};

TEST_F(FrameAllocationTest, EngineFrameWithBehavioursHooksAndARoutine) {
    std::array<int, 8> big{};  // captures too large for a function's own buffer
    int polls = 0, passes = 0, ends = 0, ticks = 0;
    player().AddPoller([&polls, big] { polls += big[0] + 1; });
    player().AddRenderPass([&passes, big] { passes += big[1] + 1; });
    player().AddEndOfFrame([&ends, big] { ends += big[2] + 1; });
    auto root = engine::GameObject::Create("root");
    std::shared_ptr<Busy> last;
    for (int i = 0; i < 100; ++i) last = engine::GameObject::Create("b", i % 2 ? root : nullptr)->AddComponent<Busy>();
    last->StartRoutine(EveryFrame(&ticks));
    // The request layer's poller joins the frame once a request was sent.
    TempDir dir;
    dir.Write("a.txt", "x");
    auto rq = engine::WebRequest::Get("file://" + (dir / "a.txt").string());
    rq->Send();

    EXPECT_EQ(IdleAllocations(), 0);
    EXPECT_EQ(polls, kWarmFrames + kIdleFrames);
    EXPECT_EQ(passes, kWarmFrames + kIdleFrames);
    EXPECT_EQ(ends, kWarmFrames + kIdleFrames);
    EXPECT_EQ(ticks, kWarmFrames + kIdleFrames);  // started before the first frame
    EXPECT_EQ(last->updates, 2 * (kWarmFrames + kIdleFrames));
    EXPECT_TRUE(rq->succeeded());
}

TEST_F(FrameAllocationTest, LuaHostTickingTheScript) {
    const std::string first = R"(
        n = 0
        function Update(t, rt, dt) n = n + dt end
        function LateUpdate() n = n + 1 end
    )";
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>("First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    auto host = engine::GameObject::Create("Main")->AddComponent<MainLua>();
    ASSERT_TRUE(host->GetEnv());

    EXPECT_EQ(IdleAllocations(), 0);
    lua_State* L = host->GetEnv()->L();
    lua_getglobal(L, "n");
    EXPECT_GT(lua_tonumber(L, -1), kWarmFrames + kIdleFrames);
    lua_pop(L, 1);
}

class IdleUiTest : public GuiFixture {};

TEST_F(IdleUiTest, CanvasWithAnImageAndATextOnceLaidOut) {
    auto image = Ui("image", {0, 0}, {200, 100})->AddComponent<engine::Image>();
    auto label = Ui("label", {0, 200}, {400, 80})->AddComponent<engine::Text>();
    label->set_text("idle");
    for (int i = 0; i < kWarmFrames; ++i) Step();
    AllocationCount count;
    for (int i = 0; i < kIdleFrames; ++i) Step();
    EXPECT_EQ(count.count(), 0);
    EXPECT_EQ(label->text(), "idle");
}

// What a live screen does every frame: an object shown and hidden (its behaviours and child follow)
// and an image recoloured, so its mesh is rebuilt through the canvas's update.
TEST_F(IdleUiTest, ToggledObjectAndRecolouredImageReuseTheirStorage) {
    auto image = Ui("image", {0, 0}, {200, 100})->AddComponent<engine::Image>();
    auto panel = Ui("panel");
    auto busy = panel->AddComponent<Busy>();
    Ui("child", {0, 0}, {10, 10}, panel)->AddComponent<Busy>();
    int frame = 0;
    auto liven = [&] {
        panel->SetActive(frame % 2 == 0);
        image->set_color(engine::Color(frame % 2 ? 1.f : 0.5f, 0.f, 0.f, 1.f));
        ++frame;
        Step();
    };
    for (int i = 0; i < kWarmFrames; ++i) liven();
    const auto rebuilt = image->meshVersion();
    AllocationCount count;
    for (int i = 0; i < kIdleFrames; ++i) liven();
    EXPECT_EQ(count.count(), 0);
    EXPECT_GE(image->meshVersion() - rebuilt, kIdleFrames) << "the image's mesh was not rebuilt every frame";
    EXPECT_GT(busy->updates, 0);
}

}  // namespace
}  // namespace kz9::test
