// The mirror's logic on the recording device: its plane and mirrored view, the draw list, the lists
// per camera, the reflection texture's life in the pool, and the guards around each.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/matrix.hpp>

#include "engine/core/World.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "render/mirror/MirrorFixture.h"

namespace kz9::test {
namespace {

using namespace engine;
using CB = CommandBuffer;

// isfinite rejects NaN as well as both infinities. glm indexes the column first, which makes no
// difference here since all sixteen values are visited.
bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// The renderers a list draws, by object name, in order.
std::vector<std::string> DrawnBy(const CB& list) {
    // A draw command holds its renderer weakly, so one whose renderer has been freed since the
    // recording is left out of the names.
    std::vector<std::string> out;
    for (const auto& c : list.commands())
        if (auto* d = std::get_if<CB::DrawRendererCommand>(&c))
            if (auto r = d->renderer.lock()) out.push_back(r->gameObject().name());
    return out;
}
// Gives the first target the list sets. Null can mean that the list sets none, so tests compare
// the result with a texture they know.
std::shared_ptr<RenderTexture> TargetOf(const CB& list) {
    for (const auto& c : list.commands())
        if (auto* t = std::get_if<CB::SetTarget>(&c)) return t->target;
    return nullptr;
}
// The pointer leads into the list's own commands, so it must not be used after the list is
// recorded again or freed. Null means that no view was recorded.
const CB::SetViewProjection* ViewOf(const CB& list) {
    for (const auto& c : list.commands())
        if (auto* v = std::get_if<CB::SetViewProjection>(&c)) return v;
    return nullptr;
}
// Looks at the property block on the mirror's own renderer, which is where the water's shader gets
// the reflection from. Null covers both a renderer without a block and a block without this
// texture.
std::shared_ptr<Texture> SurfaceTexture(const MirrorReflection& m) {
    auto r = m.gameObject().GetComponent<Renderer>();
    const auto* block = r->propertyBlock();
    if (!block) return nullptr;
    auto* t = block->properties().Get<std::shared_ptr<Texture>>(PropertyToID("_ReflectionTex"));
    return t ? *t : nullptr;
}

// The recording device keeps the calls made to it, so these tests check commands and draws rather
// than pixels and need no graphics context.
class MirrorReflectionTest : public MirrorFixture {
protected:
    void SetUp() override {
        MirrorFixture::SetUp();
        // Installed after the base set-up, so that this device is the current one when the test
        // body runs. It is a member, so each test starts with an empty record.
        GraphicsDevice::SetCurrent(&device);
        RenderStep::SubmitEveryFrame();
    }
    RecordingDevice device;
};

TEST_F(MirrorReflectionTest, PlaneAndMirroredViewFollowTheObject) {
    auto mirror = MakeMirror({0, 2, 0});
    // The plane is stored as its normal and an offset d with dot(n, p) + d = 0. For the up axis
    // (0, 1, 0) through y = 2, d is -2.
    EXPECT_EQ(mirror->Plane(), glm::vec4(0, 1, 0, -2));
    auto cam = LookingCamera({1, 5, -4}, {0, 2, 0});
    const MirroredView v = ComputeMirroredView(*cam, {0, 2, 0}, {0, 1, 0});
    // The mirrored view sees (x, y, z) where the camera sees (x, 4 - y, z).
    for (glm::vec3 p : {glm::vec3(0, 3, 1), glm::vec3(-2, 7, 0.5f), glm::vec3(3, -1, 2)}) {
        const glm::vec4 got = v.view * glm::vec4(p, 1);
        // A reflection in y = 2 sends y to 2 * 2 - y, which is the 4 - y used here: the point at
        // height 3 is seen where the camera sees height 1.
        const glm::vec4 want = cam->worldToCameraMatrix() * glm::vec4(p.x, 4 - p.y, p.z, 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << p.x << "," << p.y << "," << p.z;
    }
    EXPECT_TRUE(v.oblique);
    // The near plane is the mirror: a point just above it is inside the frustum's near side, a point
    // just below is outside (the planes face in; the fifth is the near plane).
    const auto& nearPlane = v.planes[4];
    // This point lies on the mirror itself, so the two small steps of 0.05 along y fall on either
    // side of it.
    const glm::vec3 at(0.2f, 2.f, 0.3f);
    EXPECT_GT(nearPlane.GetDistanceToPoint(at + glm::vec3(0, 0.05f, 0)), 0.f);
    EXPECT_LT(nearPlane.GetDistanceToPoint(at - glm::vec3(0, 0.05f, 0)), 0.f);

    // Turning the object turns the plane with its up axis.
    mirror->transform().set_eulerAngles({0, 0, 90});
    // A roll of 90 degrees turns +y into -x. The object still stands at (0, 2, 0), and dot((-1, 0,
    // 0), (0, 2, 0)) = 0, so the offset becomes 0.
    const glm::vec4 turned = mirror->Plane();
    EXPECT_NEAR(turned.x, -1.f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.f, 1e-5f);
    EXPECT_NEAR(turned.w, 0.f, 1e-5f);
}

// Moving the near plane onto the mirror needs the eye clearly in front of it. Where that fails,
// the camera's own projection is used unchanged and the result must still be finite.
TEST_F(MirrorReflectionTest, PlainProjectionWhereTheObliqueOneCannotBeMade) {
    struct Case {
        const char* what;
        glm::vec3 eye;
        glm::vec3 target;
    };
    // In the first case the distance from eye to plane is 0 and in the second only a millionth, so
    // a division by it would give infinite or huge values. In the third the eye is on the wrong
    // side.
    const Case cases[] = {
        {"eye in the mirror plane, looking along it", {0, 0, -5}, {0, 0, 0}},
        {"eye a hair above the plane", {0, 1e-6f, -5}, {0, 0, 0}},
        {"eye below the mirror", {0, -3, -5}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto cam = LookingCamera(c.eye, c.target, c.what);
        const MirroredView v = ComputeMirroredView(*cam, {0, 0, 0}, {0, 1, 0});
        EXPECT_FALSE(v.oblique) << c.what;
        // Exact equality is right here, because the fallback is the camera's matrix itself and not
        // one computed again.
        EXPECT_EQ(v.projection, cam->projectionMatrix()) << c.what;
        EXPECT_TRUE(Finite(v.view) && Finite(v.projection)) << c.what;
        cam->gameObject().SetActive(false);
    }

    // A projection without an inverse, or with infinities in it, stays as it is.
    const glm::vec4 clip(0, 1, 0, -2);
    glm::mat4 singular(1);
    // With a column of zeros the determinant is 0, so the matrix has no inverse to bring the clip
    // plane through.
    singular[2] = glm::vec4(0);  // no z column
    // ObliqueProjection works on its argument in place, so the test hands it a copy and keeps the
    // original to show that a refusal leaves the matrix untouched.
    glm::mat4 p = singular;
    EXPECT_FALSE(ObliqueProjection(p, clip));
    EXPECT_EQ(p, singular);
    glm::mat4 infinite(1);
    infinite[0][0] = INFINITY;
    p = infinite;
    EXPECT_FALSE(ObliqueProjection(p, clip));

    // A camera whose own projection is not finite (near = far) reflects nothing, with no NaN.
    auto mirror = MakeMirror();
    // Renderers is empty, but the call still creates a draw list, and without one AddCommandBuffer
    // would return before it reached the broken projection.
    mirror->UpdateCommandCache();
    auto broken = LookingCamera({0, 3, -3}, {0, 0, 0}, "broken");
    // A perspective matrix divides by far minus near, which is 0 here, so its depth terms are not
    // finite.
    broken->nearClipPlane = broken->farClipPlane = 1.f;
    mirror->AddCommandBuffer(*broken);
    auto list = mirror->ListOf(*broken);
    // The camera still gets a list. It just holds no view and no draws, so running it reflects
    // nothing.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ViewOf(*list), nullptr);
    EXPECT_TRUE(DrawnBy(*list).empty());
    for (const auto& pl : mirror->planes()) EXPECT_TRUE(std::isfinite(pl.distance) && std::isfinite(pl.normal.x));
}

TEST_F(MirrorReflectionTest, DrawListHasOneEntryPerMaterialAndRefreshesOnlyChangedShaders) {
    auto a = MakeObject("A", Mesh::Cube(), Unlit(Color::red(), "a0"), {0, 1, 0});
    auto ra = a->GetComponent<Renderer>();
    // The gap at index 1 tests the numbering: material i belongs to sub-mesh i, so the entries
    // must read 0, 2, 3. Counting only the materials present would pair a2 with the wrong
    // sub-mesh.
    ra->sharedMaterials = {Unlit(Color::red(), "a0"), nullptr, Unlit(Color::green(), "a2"), Unlit(Color::blue(), "a3")};
    ra->lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0};
    auto b = MakeObject("B", Mesh::Cube(), Unlit(Color::white(), "b0"), {1, 1, 0});
    auto mirror = MakeMirror();
    mirror->Renderers = {ra, nullptr, b->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    ASSERT_TRUE(mirror->commands());
    const auto& list = *mirror->commands();
    // An ASSERT, because the loop below indexes the expected arrays by the list's size and would
    // run past their four entries if the list were longer.
    ASSERT_EQ(list.size(), 4u);  // a's three present materials, then b's one
    const int subs[] = {0, 2, 3, 0};
    const char* mats[] = {"a0", "a2", "a3", "b0"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].subMeshIdx, subs[i]) << i;
        EXPECT_EQ(list[i].mat->name(), mats[i]) << i;
        EXPECT_EQ(list[i].shaderPass, 0);
        // Each entry remembers the shader its material had when the entry was made. A later
        // UpdateCommandCache can compare the two to find entries that are out of date.
        EXPECT_EQ(list[i].shader, list[i].mat->shader());
    }
    EXPECT_EQ(list[0].lightmapScaleOffset, glm::vec4(0.5f, 0.5f, 0.25f, 0));

    // Another shader behind one material: only that entry is made again, in its place.
    auto other = Shader::Register("Test/Other", "Other.glsl", "#pragma vertex\nvoid main(){}\n#pragma fragment\nvoid main(){}\n");
    // The material is changed in place and the list is not told, so the refresh has to notice it
    // through the remembered shader.
    list[1].mat->set_shader(other);
    mirror->Renderers = {};  // later calls do not read Renderers again
    mirror->UpdateCommandCache();
    // The list is read through the mirror again from here on, since the refresh may have replaced
    // what the earlier reference pointed to.
    ASSERT_EQ(mirror->commands()->size(), 4u);
    EXPECT_EQ((*mirror->commands())[1].shader->name(), "Test/Other");
    EXPECT_EQ((*mirror->commands())[1].subMeshIdx, 2);
    EXPECT_EQ((*mirror->commands())[0].shader->name(), "KZ9/Scene/Standard");
    EXPECT_EQ((*mirror->commands())[3].mat->name(), "b0");
}

TEST_F(MirrorReflectionTest, NothingIsRecordedBeforeTheDrawListExists) {
    auto mirror = MakeMirror();
    auto cam = LookingCamera({0, 3, -4}, {0, 0, 0});
    // Without a draw list the call must stop before it takes a texture from the pool or attaches
    // anything to the camera.
    mirror->AddCommandBuffer(*cam);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);

    // A list given by the scripts counts as a draw list.
    mirror->SetCommandCache(std::vector<CommandCache>{});
    mirror->AddCommandBuffer(*cam);
    EXPECT_EQ(cam->commandBufferCount(), 1);
    ASSERT_NE(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(SurfaceTexture(*mirror), mirror->reflectionTexture());
}

TEST_F(MirrorReflectionTest, RemoveBeforeAnyListBindsBlackAndDoesNothingElse) {
    auto mirror = MakeMirror();
    mirror->RemoveCommandBuffers();
    // Black is bound even though nothing was recorded, so the water has a defined texture to
    // sample. The pool counts of 0 show that no texture was taken just to be given back.
    EXPECT_EQ(SurfaceTexture(*mirror), Texture2D::Black());
    EXPECT_EQ(mirror->listCount(), 0);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
    EXPECT_EQ(RenderTexture::pooledCount(), 0);
}

TEST_F(MirrorReflectionTest, EachCameraGetsItsOwnListAndTeardownDetachesAll) {
    auto red = MakeObject("Red", Mesh::Cube(), Unlit(Color::red()), {0, 1, 0});
    auto mirror = MakeMirror();
    mirror->Renderers = {red->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    auto left = LookingCamera({-3, 3, -4}, {0, 0, 0}, "left");
    auto right = LookingCamera({3, 3, -4}, {0, 0, 0}, "right");
    mirror->AddCommandBuffer(*left);
    mirror->AddCommandBuffer(*right);
    // The camera already has a list, so this call must fill the same one again. A second
    // attachment would make the count checked below 2 and draw the reflection twice.
    mirror->AddCommandBuffer(*left);  // recorded again in place
    auto l = mirror->ListOf(*left), r = mirror->ListOf(*right);
    ASSERT_TRUE(l && r);
    EXPECT_NE(l, r);
    EXPECT_EQ(mirror->listCount(), 2);
    ASSERT_EQ(left->GetCommandBuffers(CameraEvent::BeforeForwardAlpha).size(), 1u);
    EXPECT_EQ(left->GetCommandBuffers(CameraEvent::BeforeForwardAlpha)[0], l);
    EXPECT_EQ(right->GetCommandBuffers(CameraEvent::BeforeForwardAlpha)[0], r);
    // The eyes stand at x = -3 and x = 3, so their mirrored views differ. One list for both
    // cameras would show one of them the other's reflection.
    EXPECT_NE(ViewOf(*l)->view, ViewOf(*r)->view);
    EXPECT_EQ(TargetOf(*l), mirror->reflectionTexture());
    EXPECT_EQ(TargetOf(*r), mirror->reflectionTexture());
    EXPECT_EQ(RenderTexture::temporaryCount(), 1);  // one texture shared by the lists

    // The test's own strong pointers are dropped before the teardown, so the weak ones expire only
    // if both the cameras and the mirror have let go of the lists.
    std::weak_ptr<CB> lw = l, rw = r;
    l.reset();
    r.reset();
    mirror->RemoveCommandBuffers();
    EXPECT_EQ(left->commandBufferCount(), 0);
    EXPECT_EQ(right->commandBufferCount(), 0);
    EXPECT_TRUE(lw.expired() && rw.expired()) << "nothing holds the lists after the teardown";
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
    // The texture went back to the pool and was not freed at once, so it moves from the temporary
    // count to the pooled one.
    EXPECT_EQ(RenderTexture::pooledCount(), 1);
    EXPECT_EQ(SurfaceTexture(*mirror), Texture2D::Black());
}

TEST_F(MirrorReflectionTest, ListOrderAndCullingAgainstTheMirroredView) {
    // Of the four objects, one is cut by the near plane on the mirror and one lies far to the
    // side. The other two are drawn in the order in which Renderers names them.
    auto above = MakeObject("Above", Mesh::Cube(), Unlit(Color::red()), {0, 1, 0});
    auto below = MakeObject("Below", Mesh::Cube(), Unlit(Color::green()), {0, -2, 0});  // under the mirror
    auto aside = MakeObject("Aside", Mesh::Cube(), Unlit(Color::blue()), {40, 1, 0});   // out of view
    auto second = MakeObject("Second", Mesh::Cube(), Unlit(Color::white()), {1, 1, 1});
    auto mirror = MakeMirror();
    mirror->Renderers = {above->GetComponent<Renderer>(), below->GetComponent<Renderer>(),
                         aside->GetComponent<Renderer>(), second->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    auto cam = LookingCamera({0, 3, -5}, {0, 0, 0});
    mirror->AddCommandBuffer(*cam);
    auto list = mirror->ListOf(*cam);
    EXPECT_EQ(DrawnBy(*list), (std::vector<std::string>{"Above", "Second"}));

    // The recorded order: view, target (nothing loaded, result stored), clear to transparent black,
    // inverted culling, the keyword, then per draw the lightmap vector and the draw; culling and
    // the keyword come back at the end.
    const auto& cmds = list->commands();
    // The checks below index the first five commands directly, so the test must stop here if the
    // list is shorter.
    ASSERT_GE(cmds.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<CB::SetViewProjection>(cmds[0]));
    auto* target = std::get_if<CB::SetTarget>(&cmds[1]);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->load, RenderBufferLoadAction::DontCare);
    EXPECT_EQ(target->store, RenderBufferStoreAction::Store);
    auto* clear = std::get_if<CB::ClearTarget>(&cmds[2]);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->depth && clear->color);
    EXPECT_EQ(clear->background, Color(0, 0, 0, 0));
    EXPECT_TRUE(std::get<CB::InvertCulling>(cmds[3]).invert);
    EXPECT_EQ(std::get<CB::SetKeyword>(cmds[4]).keyword, "LIGHTMAP_ON");
    // A reflection reverses the winding of triangles, which is why culling is inverted for the
    // pass. Left inverted, it would spoil whatever the camera draws after the list.
    EXPECT_FALSE(std::get<CB::InvertCulling>(cmds[cmds.size() - 2]).invert);
    EXPECT_TRUE(std::get<CB::SetKeyword>(cmds.back()).restore);
}

TEST_F(MirrorReflectionTest, DestroyedRenderersAreSkippedWhenRecordedAndWhenRun) {
    auto keep = MakeObject("Keep", Mesh::Cube(), Unlit(Color::red()), {0, 1, 0});
    auto gone = MakeObject("Gone", Mesh::Cube(), Unlit(Color::green()), {1, 1, 0});
    auto later = MakeObject("Later", Mesh::Cube(), Unlit(Color::blue()), {-1, 1, 0});
    auto mirror = MakeMirror();
    mirror->Renderers = {keep->GetComponent<Renderer>(), gone->GetComponent<Renderer>(), later->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    auto cam = LookingCamera({0, 3, -5}, {0, 0, 0});
    // Destroyed after the draw list was built and before the camera's list is recorded: the cached
    // entry still exists, and AddCommandBuffer has to skip it.
    World::Current().DestroyImmediate(gone);
    mirror->AddCommandBuffer(*cam);
    EXPECT_EQ(DrawnBy(*mirror->ListOf(*cam)), (std::vector<std::string>{"Keep", "Later"}));

    // Destroyed after recording: the list still runs and draws only what is alive.
    World::Current().DestroyImmediate(later);
    // Clearing the record leaves only the calls of the next frame, in which the list runs as
    // recorded before the second destruction.
    device.ClearCalls();
    Step();
    std::vector<std::string> drawnInMirror;
    for (auto* d : device.Draws())
        if (d->target == mirror->reflectionTexture()->name()) drawnInMirror.push_back(d->material);
    EXPECT_EQ(drawnInMirror.size(), 1u);
}

TEST_F(MirrorReflectionTest, LightmapKeywordIsOnForTheMirrorPassOnlyAndRestoredAfter) {
    // The shader declares LIGHTMAP_ON as a variant, so the recorded draws can show whether the
    // keyword was in force.
    Shader::Register("Test/Lightmapped", "Lightmapped.glsl",
                     "#pragma multi_compile LIGHTMAP_ON\n#pragma vertex\nvoid main(){}\n#pragma fragment\nvoid main(){}\n");
    auto lit = std::make_shared<Material>("Test/Lightmapped");
    lit->set_name("Lightmapped");
    lit->renderQueue = 2000;
    auto obj = MakeObject("Obj", Mesh::Cube(), lit, {0, 1, 0});
    obj->GetComponent<Renderer>()->lightmapScaleOffset = {2, 3, 0.5f, 0.25f};
    auto mirror = MakeMirror();
    mirror->Renderers = {obj->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    auto cam = LookingCamera({0, 3, -5}, {0, 0, 0});
    mirror->AddCommandBuffer(*cam);

    // Both starting states are needed: simply switching the keyword off at the end would pass with
    // false and fail with true. The list is not recorded again between the passes, so the old
    // state must be read when the list runs, not when it is recorded.
    for (bool before : {false, true}) {
        before ? Shader::EnableKeyword("LIGHTMAP_ON") : Shader::DisableKeyword("LIGHTMAP_ON");
        device.ClearCalls();
        Step();
        int inMirror = 0, own = 0;
        for (auto* d : device.Draws()) {
            if (d->material != "Lightmapped") continue;
            const bool lm = std::find(d->keywords.begin(), d->keywords.end(), "LIGHTMAP_ON") != d->keywords.end();
            if (d->target == mirror->reflectionTexture()->name()) {
                ++inMirror;
                EXPECT_TRUE(lm);
                EXPECT_TRUE(d->invertCulling);
                // The renderer's lightmap scale and offset travel with each mirrored draw, so
                // objects with different places in the lightmap can share one list.
                EXPECT_EQ(std::get<glm::vec4>(d->properties.at("kz9_LightmapST")), glm::vec4(2, 3, 0.5f, 0.25f));
            } else {
                ++own;
                // The camera's own draw must see the keyword as the test set it, which shows that
                // the mirror's change does not leak out of its pass.
                EXPECT_EQ(lm, before) << "the camera's own draw of the object";
                EXPECT_FALSE(d->invertCulling);
            }
        }
        EXPECT_EQ(inMirror, 1);
        EXPECT_EQ(own, 1);
        EXPECT_EQ(Shader::IsKeywordEnabled("LIGHTMAP_ON"), before) << "after the frame";
    }
}

TEST_F(MirrorReflectionTest, TextureSizeIsKeptWithinOneTo4096) {
    // The cases lie on both limits and beyond them. 1 << 30 would be a hopeless allocation if it
    // were not limited before the texture is requested.
    const std::pair<int, int> cases[] = {{256, 256}, {0, 1}, {-40, 1}, {4096, 4096}, {5000, 4096}, {1 << 30, 4096}};
    auto mirror = MakeMirror();
    for (auto [asked, got] : cases) {
        mirror->TextureSize = asked;
        mirror->Resize();
        EXPECT_EQ(mirror->reflectionTexture()->width(), got) << asked;
        EXPECT_EQ(mirror->reflectionTexture()->height(), got) << asked;
        // The limited value is written back to the field, so scripts that read TextureSize see the
        // size really in use.
        EXPECT_EQ(mirror->TextureSize, got) << asked;
        EXPECT_EQ(mirror->reflectionTexture()->depthBits(), 16);
        EXPECT_EQ(mirror->reflectionTexture()->filterMode, FilterMode::Point);
    }
    // Six resizes have each taken a texture, and a count of 1 means that the five earlier ones
    // went back to the pool.
    EXPECT_EQ(RenderTexture::temporaryCount(), 1) << "each resize returned the texture before";
}

// The order inside Resize matters: it takes the new texture, records each list again with it, and
// only then returns the old one. Otherwise a list could draw into a texture that the pool has
// already handed to someone else.
TEST_F(MirrorReflectionTest, ResizeRecordsTheListsAgainBeforeTheOldTextureGoesBack) {
    auto red = MakeObject("Red", Mesh::Cube(), Unlit(Color::red()), {0, 1, 0});
    auto mirror = MakeMirror();
    mirror->Renderers = {red->GetComponent<Renderer>()};
    mirror->UpdateCommandCache();
    auto cam = LookingCamera({0, 3, -5}, {0, 0, 0});
    mirror->AddCommandBuffer(*cam);
    auto old = mirror->reflectionTexture();
    mirror->TextureSize = 128;
    mirror->Resize();
    auto fresh = mirror->reflectionTexture();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(TargetOf(*mirror->ListOf(*cam)), fresh);
    EXPECT_EQ(DrawnBy(*mirror->ListOf(*cam)), std::vector<std::string>{"Red"});
    // Whoever takes the old texture from the pool now takes one no list draws into.
    auto taken = RenderTexture::GetTemporary(256, 256, 16);
    EXPECT_EQ(taken, old);
    EXPECT_NE(TargetOf(*mirror->ListOf(*cam)), taken);

    // Same size again: a different texture from the pool while the first is still in use.
    mirror->Resize();
    // The new texture is taken while the old one is still held, so the pool cannot hand back the
    // same one even though size and depth match.
    EXPECT_NE(mirror->reflectionTexture(), fresh);
    EXPECT_EQ(TargetOf(*mirror->ListOf(*cam)), mirror->reflectionTexture());
}

TEST_F(MirrorReflectionTest, GetModifiedMatrixFillsSixPlanesAndRefusesFewer) {
    auto mirror = MakeMirror({0, 1, 0});
    auto cam = LookingCamera({0, 4, -5}, {0, 1, 0});
    CB cmd;
    std::vector<Plane> five(5);
    // The size must be checked before anything is written, as the command buffer has to be still
    // empty after the exception.
    EXPECT_THROW(mirror->GetModifiedMatrix(*cam, five, cmd), std::invalid_argument);
    EXPECT_EQ(cmd.sizeInCommands(), 0);
    std::vector<Plane> six(6);
    mirror->GetModifiedMatrix(*cam, six, cmd);
    const MirroredView want = ComputeMirroredView(*cam, {0, 1, 0}, {0, 1, 0});
    // The planes are compared in order, since position carries meaning: index 4 is the near plane.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(six[static_cast<std::size_t>(i)], want.planes[static_cast<std::size_t>(i)]);
    ASSERT_EQ(cmd.sizeInCommands(), 1);
    const auto& vp = std::get<CB::SetViewProjection>(cmd.commands()[0]);
    EXPECT_EQ(vp.view, want.view);
    EXPECT_EQ(vp.projection, want.projection);
}

TEST_F(MirrorReflectionTest, DestroyedMirrorAndCamerasLeaveNothingBehind) {
    auto mirror = MakeMirror();
    mirror->UpdateCommandCache();
    auto a = LookingCamera({0, 3, -5}, {0, 0, 0}, "a");
    auto b = LookingCamera({1, 3, -5}, {0, 0, 0}, "b");
    mirror->AddCommandBuffer(*a);
    mirror->AddCommandBuffer(*b);
    World::Current().DestroyImmediate(b->gameObjectPtr());
    mirror->RemoveCommandBuffers();  // skips the destroyed camera
    EXPECT_EQ(a->commandBufferCount(), 0);

    // The draw list outlives RemoveCommandBuffers, so the mirror can be used again without another
    // UpdateCommandCache.
    mirror->AddCommandBuffer(*a);
    ASSERT_EQ(a->commandBufferCount(), 1);
    // No RemoveCommandBuffers comes first here: destroying the mirror must itself detach the list
    // from the living camera and give the texture back.
    World::Current().DestroyImmediate(mirror->gameObjectPtr());
    EXPECT_EQ(a->commandBufferCount(), 0);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

}  // namespace
}  // namespace kz9::test
