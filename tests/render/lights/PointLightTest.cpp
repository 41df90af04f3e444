// Point-light receivers without a GPU: what Refresh, LitLerp and Tremble write into the renderer's
// property set, the lit material copies, visibility, bad state indices and the water light.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/graphics/GraphicsFixture.h"
#include "engine/graphics/Shader.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"

namespace kz9::test {
namespace {

using namespace engine;

// The light sits on a GameObject of its own, and the component is what comes back, ready to put in
// a receiver's arrays. The suns in the tests are built by hand instead, since they need a rotation
// and neither a range nor the point type.
std::shared_ptr<Light> MakeLight(const std::string& name, glm::vec3 at, Color c, float intensity, float range) {
    auto l = GameObject::Create(name)->AddComponent<Light>();
    l->type = Light::Type::Point;
    l->transform().set_position(at);
    l->color = c;
    l->intensity = intensity;
    l->range = range;
    return l;
}

// Tests set the light arrays between MakeReceiver and the first Step, because Step runs Start and
// Start acts on the number of states it finds there.
class PointLightTest : public GraphicsFixture {
protected:
    // A receiver in front of the camera, whose lights are set by each test before it starts.
    std::shared_ptr<PointLight> MakeReceiver(std::shared_ptr<Material> m = nullptr, glm::vec3 at = {0, 0, 0}) {
        // Each call makes another camera, so a test that wants a second receiver adds it with
        // MakeObject and AddComponent rather than calling this again.
        MakeCamera();
        auto go = MakeObject("wall", Mesh::Quad(), m ? m : std::make_shared<Material>("KZ9/Scene/Standard"), at);
        return go->AddComponent<PointLight>();
    }
    // Reads back the set the renderer holds, not the block passed to Refresh, so a result that was
    // computed but not applied is caught. Where a zero vector must be told from a property that
    // was not written, tests ask HasProperty instead.
    static glm::vec4 Get(const PointLight& p, const char* name) {
        MaterialPropertyBlock b;
        p.Renderer->GetPropertyBlock(b);
        return b.GetVector(name);
    }
    // The tolerance is absolute. Floats near 10000 lie about 0.001 apart, so a range term at the
    // floor has to match exactly, while small terms such as 1/16 get a little room.
    static void ExpectVec(glm::vec4 got, glm::vec4 want, const char* what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " component " << i;
    }
    MaterialPropertyBlock mpb;
};

TEST(PointLightRangeTerm, IsOneOverTheSquaredRangeWithAFloorThatNaNAlsoTakes) {
    // The floor acts on the range before squaring: -3 squared would give 1/9, yet 10000 is wanted.
    // At 0.01 the plain formula and the floor meet, 1 / 0.0001 = 10000. NaN fails every ordered
    // comparison, so the floor must be what remains when the comparison is false.
    const struct { float range, term; } cases[] = {
        {2.f, 0.25f}, {0.5f, 4.f}, {0.f, 10000.f}, {0.01f, 10000.f}, {-3.f, 10000.f},
        {std::numeric_limits<float>::quiet_NaN(), 10000.f}, {std::numeric_limits<float>::infinity(), 0.f}};
    // The tolerance scales with the expected term, which allows 0.1 at 10000. For the infinite
    // range it is zero, so the result must be exactly 0.
    for (auto c : cases) EXPECT_NEAR(PointLight::RangeTerm(c.range), c.term, c.term * 1e-5f) << "range " << c.range;
}

// Slot n of the receiver is component n of the packed X, Y, Z and range vectors, while each slot
// has a colour vector of its own. The four lights differ in place, colour and range so that
// swapped slots or axes show up.
TEST_F(PointLightTest, RefreshPacksFourSlotsAndTheSecondLightWithAnAbsentSlotAsZeros) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {1, 2, 3}, Color(1, 0.5f, 0, 1), 2, 2);
    auto b = MakeLight("b", {-1, -2, -3}, Color(0, 1, 0, 1), 1, 0);  // range 0: the floor
    auto d = MakeLight("d", {4, 5, 6}, Color(0, 0, 1, 1), 0.5f, 4);
    auto sun = GameObject::Create("sun")->AddComponent<Light>();
    sun->color = Color(1, 1, 0, 1);
    sun->intensity = 3;
    sun->transform().set_eulerAngles({90, 0, 0});  // pointing down: the light is above
    // Arrays are indexed by lighting state, so two entries mean two states. State 0 has three of
    // the four lights and the sun; state 1 has none.
    p->Light1 = {a, nullptr};
    p->Light2 = {b, nullptr};
    p->Light3 = {nullptr, nullptr};
    p->Light4 = {d, nullptr};
    p->DirLights = {sun, nullptr};
    Step();  // Start (two states: nothing shown yet)
    EXPECT_FALSE(p->Renderer->HasPropertyBlock());
    p->Refresh(0, mpb, true);
    EXPECT_EQ(p->currentIdx(), 0);
    // The colour is multiplied by the intensity and w carries the intensity itself: (1, 0.5, 0) at
    // 2 gives (2, 1, 0, 2).
    ExpectVec(Get(*p, "_MobileLightColor1"), {2, 1, 0, 2}, "slot 1 colour");
    ExpectVec(Get(*p, "_MobileLightColor2"), {0, 1, 0, 1}, "slot 2 colour");
    ExpectVec(Get(*p, "_MobileLightColor3"), {0, 0, 0, 0}, "absent slot 3");
    ExpectVec(Get(*p, "_MobileLightColor4"), {0, 0, 0.5f, 0.5f}, "slot 4 colour");
    ExpectVec(Get(*p, "_CustomLightPosX"), {1, -1, 0, 4}, "x");
    ExpectVec(Get(*p, "_CustomLightPosY"), {2, -2, 0, 5}, "y");
    ExpectVec(Get(*p, "_CustomLightPosZ"), {3, -3, 0, 6}, "z");
    ExpectVec(Get(*p, "_CustomLightRangeRsq"), {0.25f, 10000, 0, 1.f / 16}, "range terms");
    ExpectVec(Get(*p, "_KZ9SecondLightColor"), {3, 3, 0, 3}, "second light colour");
    // The vector points from the surface to the light. A pitch of 90 degrees turns forward from +z
    // to -y, and its negation is (0, 1, 0); w is 0 as for a direction.
    ExpectVec(Get(*p, "_KZ9SecondLightPos"), {0, 1, 0, 0}, "towards the second light");

    // State 1 has no lights at all: zero terms, and no direction for the absent second light.
    p->Refresh(1, mpb, true);
    ExpectVec(Get(*p, "_MobileLightColor1"), {0, 0, 0, 0}, "state 1 slot 1");
    // An absent light gives a range term of 0, unlike a present light of range 0, which gets the
    // floor of 10000 as slot 2 did in state 0.
    ExpectVec(Get(*p, "_CustomLightRangeRsq"), {0, 0, 0, 0}, "state 1 ranges");
    ExpectVec(Get(*p, "_KZ9SecondLightColor"), {0, 0, 0, 0}, "state 1 second light");
    MaterialPropertyBlock now;
    p->Renderer->GetPropertyBlock(now);
    // The same block was used for state 0, which did write this property, so a value left over
    // from that call would fail here.
    EXPECT_FALSE(now.HasProperty("_KZ9SecondLightPos"));
}

// With one state there is nothing to choose between, so Start shows state 0 itself and no Refresh
// is needed. The two receivers start from one source material, which shows whether their lit
// copies are shared.
TEST_F(PointLightTest, ASingleStateIsShownAtStartOnLitCopiesSharedBetweenReceivers) {
    auto shared = std::make_shared<Material>("KZ9/Scene/Standard");
    shared->SetColor("_Color", Color(0.3f, 0.6f, 0.9f, 1));
    auto p = MakeReceiver(shared);
    auto q = MakeObject("wall2", Mesh::Quad(), shared, {0.5f, 0, 0})->AddComponent<PointLight>();
    auto a = MakeLight("a", {0, 0, -1}, Color::white(), 1, 3);
    for (auto* r : {p.get(), q.get()}) {
        r->Light1 = {a};
        // All five arrays get one entry, because a state counts only if every array has it.
        r->Light2 = r->Light3 = r->Light4 = r->DirLights = {nullptr};
    }
    Step();
    auto lit = p->Renderer->sharedMaterial();
    ASSERT_NE(lit, shared);
    EXPECT_EQ(lit, q->Renderer->sharedMaterial()) << "one lit copy per source material";
    EXPECT_TRUE(lit->IsKeywordEnabled("KZ9_POINT_LIGHT"));
    // The keyword must go on the copy. Enabled on the source, it would change every other object
    // that draws with that material.
    EXPECT_FALSE(shared->IsKeywordEnabled("KZ9_POINT_LIGHT"));
    EXPECT_EQ(lit->GetColor("_Color").b, shared->GetColor("_Color").b);
    EXPECT_EQ(p->currentIdx(), 0);
    ExpectVec(Get(*q, "_MobileLightColor1"), {1, 1, 1, 1}, "state 0 shown at start");

    // Cleared, the next receiver makes a copy of its own.
    PointLight::ClearMatsDic();
    // This receiver uses the same source material as the first two, so only the emptied cache can
    // account for a new copy. The local lit keeps the old copy alive, so its address cannot be
    // reused and the comparison below is meaningful.
    auto r = MakeObject("wall3", Mesh::Quad(), shared)->AddComponent<PointLight>();
    Step();
    EXPECT_NE(r->Renderer->sharedMaterial(), lit);
}

TEST_F(PointLightTest, CopiesAreKeyedByTheSourceMaterialNotItsAddress) {
    // Source materials that come and go: each receiver's copy is of its own source, whatever the
    // allocator does with the freed ones.
    MakeCamera();
    // Holding the objects keeps their renderers and copies alive, while each local source material
    // is let go at the end of its pass. A cache keyed by address could then hand a new source the
    // copy of an earlier one.
    std::vector<std::shared_ptr<GameObject>> keep;
    for (int i = 0; i < 8; ++i) {
        auto m = std::make_shared<Material>("KZ9/Scene/Standard");
        m->SetFloat("_Which", static_cast<float>(i));
        auto go = MakeObject("w" + std::to_string(i), Mesh::Quad(), m);
        go->AddComponent<PointLight>();
        Step();
        auto copy = go->GetComponent<MeshRenderer>()->sharedMaterial();
        // The float marks which source a copy came from. If the material of pass 3 got the copy
        // made in pass 2, this would read 2.
        EXPECT_EQ(copy->GetFloat("_Which"), static_cast<float>(i));
        keep.push_back(go);
    }
}

TEST_F(PointLightTest, InvisibleReceiversAreSkippedUnlessForced) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {0, 0, -1}, Color::white(), 1, 3);
    // Two states keep Start from showing one, so currentIdx is still -1 when the skipped calls are
    // checked.
    p->Light1 = {a, a};
    p->Light2 = p->Light3 = p->Light4 = p->DirLights = {nullptr, nullptr};
    Step();
    EXPECT_TRUE(p->visible()) << "in front of the camera";
    p->gameObject().transform().set_position({50, 0, 0});
    // Visibility is brought up to date by a frame, so a Step has to follow each move before
    // visible() is asked.
    Step();
    EXPECT_FALSE(p->visible()) << "out of view";
    p->Refresh(1, mpb, false);
    // A skipped call must leave the index alone as well as the renderer. Otherwise the receiver
    // would claim a state that it does not show.
    EXPECT_EQ(p->currentIdx(), -1);
    EXPECT_FALSE(p->Renderer->HasPropertyBlock());
    // At t = 1 an unskipped call would end in state 1, so an index still at -1 shows that the
    // visibility check comes before the blend.
    p->LitLerp(0, 1, 1, mpb, false);
    EXPECT_EQ(p->currentIdx(), -1);
    p->Refresh(1, mpb, true);
    EXPECT_EQ(p->currentIdx(), 1);
    EXPECT_TRUE(p->Renderer->HasPropertyBlock());
    p->gameObject().transform().set_position({0, 0, 0});
    Step();
    EXPECT_TRUE(p->visible());
}

// The usable states are those present in every array, so the shortest one sets the limit. Here
// that is DirLights with two entries: state 1 is the last good one, and state 2 is refused
// although Light1 has it.
TEST_F(PointLightTest, AStateOutsideAnyArrayIsAnErrorAndNothingIsRead) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {0, 0, -1}, Color::white(), 1, 3);
    p->Light1 = {a, a, a};
    p->Light2 = p->Light3 = p->Light4 = {nullptr, nullptr, nullptr};
    p->DirLights = {nullptr, nullptr};  // one state short
    Step();
    for (int idx : {-1, 2, 3, 1000}) {
        EXPECT_THROW(p->Refresh(idx, mpb, true), std::out_of_range) << idx;
        // LitLerp has to check both its start and its end state, so the bad index is tried in each
        // place with a good one in the other.
        EXPECT_THROW(p->LitLerp(0, idx, 0.5f, mpb, true), std::out_of_range) << idx;
        EXPECT_THROW(p->LitLerp(idx, 0, 0.5f, mpb, true), std::out_of_range) << idx;
    }
    // The index is still -1 after all the refused calls, so none of them got as far as recording a
    // state.
    EXPECT_EQ(p->currentIdx(), -1);
    p->Refresh(1, mpb, true);
    EXPECT_EQ(p->currentIdx(), 1);
    // Arrays shortened by a script after a state was shown: Tremble refuses too.
    p->Light1.resize(1);
    // State 1 is still the current one, but Light1 now ends at entry 0. Tremble therefore has to
    // check the index against the arrays again rather than rely on the check made by Refresh.
    EXPECT_THROW(p->Tremble(a.get(), mpb), std::out_of_range);
}

TEST_F(PointLightTest, LitLerpBlendsColoursButTakesPlacesFromTheStartState) {
    auto p = MakeReceiver();
    auto s = MakeLight("s", {1, 0, 0}, Color(1, 0, 0, 1), 2, 1);
    auto e = MakeLight("e", {0, 5, 0}, Color(0, 0, 1, 1), 4, 2);
    auto sun = GameObject::Create("sun")->AddComponent<Light>();
    sun->color = Color(1, 0.5f, 0, 1);
    sun->intensity = 2;
    sun->transform().set_eulerAngles({0, 90, 0});  // pointing along +x
    // Slot 1 has a light in both states, slot 2 only in the end state and the second light only in
    // the start state, which covers a blend, a fade in and a fade out in one call.
    p->Light1 = {s, e};
    p->Light2 = {nullptr, e};
    p->Light3 = p->Light4 = {nullptr, nullptr};
    p->DirLights = {sun, nullptr};
    Step();
    p->LitLerp(0, 1, 0.5f, mpb, true);
    EXPECT_EQ(p->currentIdx(), -1) << "between states";
    // i = lerp(2, 4) = 3; colour = lerp(red, blue) x 3.
    ExpectVec(Get(*p, "_MobileLightColor1"), {1.5f, 0, 1.5f, 3}, "slot 1 blend");
    // Only the end state has slot 2: i = 2, colour = half blue x 2; its place is the end light's.
    ExpectVec(Get(*p, "_MobileLightColor2"), {0, 0, 1, 2}, "slot 2 fades in");
    // Slot 1 keeps x = 1 from the start light; blending with the end light at x = 0 would give
    // 0.5.
    ExpectVec(Get(*p, "_CustomLightPosX"), {1, 0, 0, 0}, "x from the start state");
    ExpectVec(Get(*p, "_CustomLightPosY"), {0, 5, 0, 0}, "y: slot 2 from the end state");
    // Slot 1 keeps the start light's 1 / 1 = 1, where a blend would give 0.625. Slot 2 has no
    // start light and takes the end light's 1 / 4.
    ExpectVec(Get(*p, "_CustomLightRangeRsq"), {1, 0.25f, 0, 0}, "ranges not blended");
    // A second light of intensity 2 fading out: half its colour at intensity 1, its direction kept.
    ExpectVec(Get(*p, "_KZ9SecondLightColor"), {0.5f, 0.25f, 0, 1}, "second light half way");
    ExpectVec(Get(*p, "_KZ9SecondLightPos"), {-1, 0, 0, 0}, "second light direction");
    p->LitLerp(0, 1, 7.f, mpb, true);  // beyond 1: the end state
    // Once t reaches 1 the end state counts as shown, and that is what lets Tremble work on it
    // afterwards.
    EXPECT_EQ(p->currentIdx(), 1);
    ExpectVec(Get(*p, "_MobileLightColor1"), {0, 0, 4, 4}, "clamped to the end state");
    p->LitLerp(0, 1, -2.f, mpb, true);
    ExpectVec(Get(*p, "_MobileLightColor1"), {2, 0, 0, 2}, "clamped to the start state");
}

TEST_F(PointLightTest, TrembleRewritesOnlyItsSlotAndOnlyOnceAFadeHasEnded) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {1, 1, 1}, Color(1, 1, 1, 1), 1, 1);
    auto b = MakeLight("b", {2, 2, 2}, Color(0, 1, 0, 1), 1, 2);
    p->Light1 = {a, a};
    p->Light2 = {nullptr, b};
    p->Light3 = p->Light4 = p->DirLights = {nullptr, nullptr};
    Step();
    p->Refresh(0, mpb, true);
    // The unfinished fade comes first: at 0.99 no state is current, so Tremble has none to look
    // the light up in. At exactly 1 state 1 is current and the light is found in slot 2.
    const struct { float t; bool effective; } fades[] = {{0.99f, false}, {1.f, true}};
    for (auto f : fades) {
        p->LitLerp(0, 1, f.t, mpb, true);
        // The light changes after LitLerp has written its values, so the new intensity and range
        // can reach the renderer only through Tremble.
        b->intensity = 3;
        b->range = 4;
        p->Tremble(b.get(), mpb);
        if (f.effective) {
            ExpectVec(Get(*p, "_MobileLightColor2"), {0, 3, 0, 3}, "slot 2 colour after Tremble");
            ExpectVec(Get(*p, "_CustomLightRangeRsq"), {1, 1.f / 16, 0, 0}, "only slot 2's range");
            ExpectVec(Get(*p, "_CustomLightPosX"), {1, 2, 0, 0}, "positions untouched");
            ExpectVec(Get(*p, "_MobileLightColor1"), {1, 1, 1, 1}, "slot 1 untouched");
        } else {
            // The fade's own value: colour lerp(none, green) x intensity lerp(0, 1), both at 0.99.
            ExpectVec(Get(*p, "_MobileLightColor2"), {0, 0.99f * 0.99f, 0, 0.99f}, "during the fade Tremble does nothing");
        }
        // The next pass blends from this light again, so its old values must be back before
        // LitLerp reads them.
        b->intensity = 1;
        b->range = 2;
    }
    // A light of no slot in the shown state changes nothing.
    MaterialPropertyBlock before;
    p->Renderer->GetPropertyBlock(before);
    // An intensity and range of 9 appear nowhere else in the test, so a write made for this light
    // would stand out.
    auto stranger = MakeLight("c", {}, Color::white(), 9, 9);
    p->Tremble(stranger.get(), mpb);
    ExpectVec(Get(*p, "_MobileLightColor1"), before.GetVector("_MobileLightColor1"), "stranger");
}

TEST_F(PointLightTest, TrembleOnASetWithoutRangesTouchesNoOtherSlot) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {1, 1, 1}, Color(1, 0, 0, 1), 2, 1);
    p->Light1 = {a};
    p->Light2 = p->Light3 = p->Light4 = p->DirLights = {nullptr};
    Step();  // state 0 shown at start
    // Someone else replaced the renderer's set with one that has no range vector.
    MaterialPropertyBlock other;
    other.SetVector("_MobileLightColor3", {0, 0, 1, 1});
    p->Renderer->SetPropertyBlock(other);
    // Tremble must start from the set the renderer holds now, as the slot 3 colour put there by
    // the other writer has to survive.
    p->Tremble(a.get(), mpb);
    MaterialPropertyBlock now;
    p->Renderer->GetPropertyBlock(now);
    ExpectVec(now.GetVector("_MobileLightColor1"), {2, 0, 0, 2}, "the slot's colour");
    EXPECT_FALSE(now.HasProperty("_CustomLightRangeRsq")) << "no made-up range vector zeroing the other slots";
    ExpectVec(now.GetVector("_MobileLightColor3"), {0, 0, 1, 1}, "the rest of the set kept");
}

TEST_F(PointLightTest, DestroyedLightsCountAsAbsent) {
    auto p = MakeReceiver();
    auto a = MakeLight("a", {1, 1, 1}, Color::white(), 1, 1);
    p->Light1 = {a};
    p->Light2 = p->Light3 = p->Light4 = p->DirLights = {nullptr};
    Step();
    // The receiver's array and the local both still hold the pointer, so it is not null after the
    // destruction. Refresh has to ask whether the light is alive, not just whether the pointer is
    // set.
    player->world().Destroy(a->gameObjectPtr());
    Step();
    p->Refresh(0, mpb, true);
    ExpectVec(Get(*p, "_MobileLightColor1"), {0, 0, 0, 0}, "destroyed light");
    ExpectVec(Get(*p, "_CustomLightRangeRsq"), {0, 0, 0, 0}, "destroyed light's range");
}

// WaterLight treats a bad index differently from PointLight: it reads entry 0 and does not throw.
// No Step is run here, so LitLerp has to work before the component has started.
TEST_F(PointLightTest, WaterLightBlendsItsStatesAndReadsEntryZeroBeyondItsArrays) {
    MakeCamera();
    auto go = MakeObject("water", Mesh::Quad(), std::make_shared<Material>("KZ9/Scene/Standard"));
    auto w = go->AddComponent<WaterLight>();
    w->LightColors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    w->LightPos = {{1, 2, 3, 0}, {3, 2, 1, 0}, {0, 0, 0, 1}};
    MaterialPropertyBlock b;
    // In the first case red to green at 0.25 gives (0.75, 0.25, 0), and x goes from 1 to 3 as 1 +
    // 0.25 * 2 = 1.5. The last case starts from green, so a result of pure red needs both the
    // clamped t and the fallback to entry 0.
    const struct { int s, e; float t; glm::vec4 colour, pos; } cases[] = {
        {0, 1, 0.25f, {0.75f, 0.25f, 0, 1}, {1.5f, 2, 2.5f, 0}},
        {5, 7, 0.5f, {1, 0, 0, 1}, {1, 2, 3, 0}},     // both beyond: entry 0 with entry 0
        {1, -4, 2.f, {1, 0, 0, 1}, {1, 2, 3, 0}},     // t clamped to 1; a negative index reads entry 0
    };
    auto r = go->GetComponent<MeshRenderer>();
    for (const auto& c : cases) {
        w->LitLerp(c.s, c.e, c.t, b);
        MaterialPropertyBlock got;
        r->GetPropertyBlock(got);
        ExpectVec(got.GetVector("_SpecularColor"), c.colour, "colour");
        ExpectVec(got.GetVector("_LightPos"), c.pos, "position");
    }
    w->LightPos.clear();
    // The block still comes from the earlier cases, which wrote _LightPos, so the old value must
    // not be carried over.
    w->LitLerp(0, 1, 0.5f, b);  // an empty array leaves its property out
    MaterialPropertyBlock got;
    r->GetPropertyBlock(got);
    EXPECT_FALSE(got.HasProperty("_LightPos"));
}

TEST_F(PointLightTest, ScriptsDriveReceiversAndABadStateIsAScriptError) {
    MakeCamera();
    MakeObject("wall", Mesh::Quad(), std::make_shared<Material>("KZ9/Scene/Standard"));
    MakeLight("lamp", {0, 0, -1}, Color(1, 0.5f, 0, 1), 2, 2);
    LuaState lua;
    // Names without local are Lua globals and stay there for the second chunk and for the checks
    // at the end; wall is needed only here. Each array gets two entries, so state 1 is good and
    // state 2 is not.
    lua.DoString(R"(
        local wall = Engine.GameObject.Find("wall")
        lamp = Engine.GameObject.Find("lamp"):GetComponent(Engine.Light)
        p = wall:AddComponent(PointLight)
        p.Light1 = { lamp, lamp }
        p.Light2 = { lamp, lamp }
        p.Light3 = { lamp, lamp }
        p.Light4 = { lamp, lamp }
        p.DirLights = { lamp, lamp }
        states = tostring(p.Light1.Length)
        mpb = Engine.MaterialPropertyBlock()
        colourId = Engine.Shader.PropertyToID("_MobileLightColor1")
        max = PointLight.MaxLightNum
    )", "setup");
    Step();
    // The colour is put into shown before the intensity drops to 1, so it still holds the values
    // of intensity 2. pcall turns the refused state into a result the script can inspect, where an
    // uncaught error would end the chunk.
    lua.DoString(R"(
        p:Refresh(1, mpb, true)
        local c = mpb:GetVector(colourId)
        shown = string.format("%g %g %g %g", c.x, c.y, c.z, c.w)
        lamp.intensity = 1
        p:Tremble(lamp, mpb)
        local ok, err = pcall(function() p:Refresh(2, mpb, true) end)
        refused, message = not ok, tostring(err)
    )", "drive");
    lua_State* L = lua.L();
    // luaL_tolstring pushes the text on top of the global, hence the pop of two. The text belongs
    // to Lua, so it is copied into the std::string before it leaves the stack.
    auto global = [L](const char* n) {
        lua_getglobal(L, n);
        std::string s = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return s;
    };
    EXPECT_EQ(global("max"), "4");
    EXPECT_EQ(global("states"), "2");
    EXPECT_EQ(global("shown"), "2 1 0 2");
    EXPECT_EQ(global("refused"), "true");
    // The message has to name the refused state, so that a script's author can tell which index
    // was wrong.
    EXPECT_NE(global("message").find("lighting state 2"), std::string::npos) << global("message");
}

}  // namespace
}  // namespace kz9::test
