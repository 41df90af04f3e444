// The render step and the device API on the recording device: culling, before-render calls, draw
// order, command-list points, instanced and indirect draws, property resolution, GPU ownership.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/StaticBatching.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/VisibilityGroup.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "engine/graphics/GraphicsFixture.h"

namespace kz9::test {
namespace {

using namespace engine;
using Kind = RecordedCall::Kind;

// Counts the before-render calls made to its own object. Sitting next to a MeshRenderer, it shows
// which objects survived culling and how many frames told them so.
class WillRenderCounter : public Component {
public:
    void OnWillRenderObject() override { ++calls; }
    int calls = 0;
};

// Puts the recording device under the graphics fixture, so a test can read back what a frame or an
// executed command list asked for, without real rendering.
class RenderStepTest : public GraphicsFixture {
protected:
    void SetUp() override {
        // The base goes first because it resets the static state; the current device and the
        // submit policy are then set on top of that clean state.
        GraphicsFixture::SetUp();
        GraphicsDevice::SetCurrent(&device);
        RenderStep::SubmitEveryFrame();
    }
    void TearDown() override {
        // The base destroys the player while the recording device is still current and only then
        // clears the current device. Both happen before the `device` member is destroyed, so scene
        // objects can still release their GPU objects through it.
        GraphicsFixture::TearDown();
    }
    // Lists the material name of each recorded draw in draw order. Tests give materials distinct
    // names and use them to identify objects; a material drawn twice appears twice.
    std::vector<std::string> DrawnMaterials() const {
        std::vector<std::string> out;
        for (auto* d : device.Draws()) out.push_back(d->material);
        return out;
    }
    RecordingDevice device;
};

// The camera shows x from -1 to 1 (size 1, square screen) and a cube reaches 0.5 from its centre.
// At x = 1.2 the cube spans 0.7 to 1.7 and overlaps the view; at x = 4 it starts at 3.5 and is
// out. The camera sits at z = -10 looking along +z, so z = -20 is behind it.
TEST_F(RenderStepTest, CullsByLayerAndBoundsAndCallsBeforeRenderOnlyForDrawnObjects) {
    struct Case {
        const char* what;
        int layer;
        glm::vec3 position;
        bool drawn;
    };
    const Case cases[] = {
        {"in view, layer in the mask", 0, {0, 0, 0}, true},
        {"in view, layer outside the mask", 5, {0, 0, 0}, false},
        {"beside the view", 0, {4, 0, 0}, false},
        {"partly in view", 0, {1.2f, 0, 0}, true},
        {"behind the camera", 0, {0, 0, -20}, false},
    };
    auto cam = MakeCamera();
    // Clears bit 5 and leaves the other layers visible, so the second case differs from the first
    // by its layer alone.
    cam->cullingMask = ~(1 << 5);
    std::vector<std::shared_ptr<WillRenderCounter>> counters;
    for (const auto& c : cases) {
        // The case text doubles as the material name, which ties a recorded draw back to its case.
        auto go = MakeObject(c.what, Mesh::Cube(), Unlit(Color::red(), c.what), c.position);
        go->set_layer(c.layer);
        counters.push_back(go->AddComponent<WillRenderCounter>());
    }
    Step();
    auto drawn = DrawnMaterials();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const bool isDrawn = std::find(drawn.begin(), drawn.end(), c.what) != drawn.end();
        EXPECT_EQ(isDrawn, c.drawn) << c.what;
        EXPECT_EQ(counters[i]->calls, c.drawn ? 1 : 0) << c.what;
    }
    // The culled count covers both reasons: one object dropped by its layer and two by their
    // bounds.
    EXPECT_EQ(RenderStep::lastFrame().visible, 2);
    EXPECT_EQ(RenderStep::lastFrame().culled, 3);
}

// With no submit policy the frame still does its scene work but sends nothing to the device and
// creates no GPU objects there. Scripts relying on OnWillRenderObject therefore behave the same:
// two steps give two calls for the visible cube and none for the one at x = 9.
TEST_F(RenderStepTest, WithoutSubmittingTheFrameStillCullsAndCallsBeforeRender) {
    RenderStep::SetSubmitPolicy(nullptr);
    MakeCamera();
    auto in = MakeObject("in", Mesh::Cube(), Unlit(Color::red()))->AddComponent<WillRenderCounter>();
    auto out = MakeObject("out", Mesh::Cube(), Unlit(Color::red()), {9, 0, 0})->AddComponent<WillRenderCounter>();
    Step();
    Step();
    EXPECT_EQ(in->calls, 2);
    EXPECT_EQ(out->calls, 0);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(RenderStep::lastFrame().submitted);
    EXPECT_EQ(device.LiveCount(), 0);
}

// The camera with the higher depth is created first, so creation order would give the opposite
// result. Both see the same cube, giving one draw each; a camera without a target texture draws to
// "frame".
TEST_F(RenderStepTest, CamerasDrawInDepthOrderIntoTheirTargets) {
    auto late = MakeCamera({0, 0, -10}, true, 1, "late");
    late->depth = 5;
    auto early = MakeCamera({0, 0, -10}, true, 1, "early");
    early->depth = -1;
    early->targetTexture = std::make_shared<RenderTexture>(32, 32, 16);
    early->targetTexture->set_name("early target");
    MakeObject("cube", Mesh::Cube(), Unlit(Color::red()));
    Step();
    std::vector<std::string> targets;
    for (auto* d : device.Draws()) targets.push_back(d->target);
    EXPECT_EQ(targets, (std::vector<std::string>{"early target", "frame"}));
}

TEST_F(RenderStepTest, OpaqueThenListsAtTheirPointsThenTransparent) {
    auto cam = MakeCamera();
    auto transparent = Unlit(Color::blue(), "transparent");
    // The queue value places this material in the transparent pass. It is set before the copy
    // below is made, so the copy carries it too.
    transparent->renderQueue = 3000;
    // Nearer opaque objects first, farther transparent ones first.
    MakeObject("far opaque", Mesh::Cube(), Unlit(Color::red(), "far opaque"), {0, 0, 5});
    MakeObject("near opaque", Mesh::Cube(), Unlit(Color::red(), "near opaque"), {0, 0, 1});
    MakeObject("near transparent", Mesh::Cube(), transparent, {0, 0, 1});
    // A copy with its own name lets the two transparent draws be told apart; in the expected list
    // "transparent" is the near object.
    auto farT = std::make_shared<Material>(*transparent);
    farT->set_name("far transparent");
    MakeObject("far transparent", Mesh::Cube(), farT, {0, 0, 5});
    auto quad = Mesh::Quad();
    // The lists are attached in a different order from the one expected below, so the result must
    // come from the camera events and not from the order of attachment.
    for (auto [at, name] : {std::pair{CameraEvent::AfterEverything, "after everything"},
                            std::pair{CameraEvent::BeforeForwardAlpha, "before transparent"},
                            std::pair{CameraEvent::BeforeImageEffects, "before image effects"},
                            std::pair{CameraEvent::BeforeSkybox, "before skybox"}}) {
        auto list = std::make_shared<CommandBuffer>();
        list->DrawMesh(quad, glm::mat4(1), Unlit(Color::green(), name));
        cam->AddCommandBuffer(at, list);
    }
    Step();
    EXPECT_EQ(DrawnMaterials(),
              (std::vector<std::string>{"near opaque", "far opaque", "before skybox", "before transparent", "far transparent",
                                        "transparent", "before image effects", "after everything"}));
    // Detached lists run no more.
    cam->RemoveCommandBuffers(CameraEvent::AfterEverything);
    // Recorded calls pile up across frames. Without clearing, the second frame's 7 draws would be
    // added to the first frame's 8.
    device.ClearCalls();
    Step();
    EXPECT_EQ(device.Draws().size(), 7u);
}

// Recording checks its arguments at once and throws, so a rejected draw leaves nothing in the
// list. Of all the calls here, the 1023-instance draw and the valid indirect draw are the two that
// reach the device.
TEST_F(RenderStepTest, InstancedDrawsTakeAtMost1023AndIndirectDrawsReadTheirCount) {
    auto list = std::make_shared<CommandBuffer>();
    std::vector<glm::mat4> matrices(1024, glm::mat4(1));
    // Column 3 of a glm matrix holds the translation, so instance i sits at x = i. The check on
    // instance 1022 then proves that the last matrix arrived in its place.
    for (int i = 0; i < 1024; ++i) matrices[static_cast<std::size_t>(i)][3] = glm::vec4(static_cast<float>(i), 0, 0, 1);
    auto mesh = Mesh::Cube();
    auto mat = Unlit(Color::white());
    EXPECT_THROW(list->DrawMeshInstanced(mesh, 0, mat, 0, matrices.data(), 1024), std::invalid_argument);
    list->DrawMeshInstanced(mesh, 0, mat, 0, matrices.data(), 1023);
    list->DrawMeshInstanced(mesh, 0, mat, 0, matrices.data(), 0);  // nothing

    // One element of 20 bytes holds exactly the five 32-bit values below. The second of them, 700,
    // is what the draw reports as its instance count.
    auto args = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::IndirectArguments, 1, 20);
    const std::uint32_t values[5] = {36, 700, 0, 0, 0};
    args->SetData(std::span<const std::uint32_t>(values));
    MaterialPropertyBlock block;
    auto buffer = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Structured, 1024, 64);
    block.SetBuffer("_MatrixBuffer", buffer);
    list->DrawMeshInstancedIndirect(mesh, 0, mat, 0, args, 0, &block);
    // Same size as the argument buffer, so the rejection can only come from its target.
    auto vertexBuffer = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Vertex, 1, 20);
    EXPECT_THROW(list->DrawMeshInstancedIndirect(mesh, 0, mat, 0, vertexBuffer), std::invalid_argument);
    // Starting at 4 leaves 16 of the 20 bytes, too few for the five arguments.
    EXPECT_THROW(list->DrawMeshInstancedIndirect(mesh, 0, mat, 0, args, 4), std::invalid_argument);

    list->Execute(&device, nullptr);
    auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->kind, Kind::DrawInstanced);
    EXPECT_EQ(draws[0]->instanceCount, 1023);
    EXPECT_EQ(draws[0]->instances[1022][3].x, 1022.f);
    EXPECT_EQ(draws[1]->kind, Kind::DrawIndirect);
    EXPECT_EQ(draws[1]->instanceCount, 700);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<GraphicsBuffer>>(draws[1]->properties.at("_MatrixBuffer")));
}

// The first draw meets all three sources: _Fade is 0.25 from the block although the material says
// 0.5, _Both is 1 from the material although the global is 2, and _OnlyGlobal falls through to the
// global 3.
TEST_F(RenderStepTest, DrawsResolvePropertiesFromTheirSetThenMaterialThenGlobals) {
    auto mat = Unlit(Color::white());
    mat->SetFloat("_Fade", 0.5f);
    mat->SetFloat("_Both", 1.f);
    Shader::SetGlobalFloat("_Both", 2.f);
    Shader::SetGlobalFloat("_OnlyGlobal", 3.f);
    MaterialPropertyBlock block;
    block.SetFloat("_Fade", 0.25f);
    auto list = std::make_shared<CommandBuffer>();
    list->DrawMesh(Mesh::Quad(), glm::mat4(1), mat, 0, 0, &block);
    block.SetFloat("_Fade", 0.75f);  // after recording: not seen
    // Takes effect at its place in the list when the list executes, not when it is recorded. The
    // draw before it still sees 3 and the draw after it sees 4.
    list->SetGlobalFloat("_OnlyGlobal", 4.f);
    list->DrawMesh(Mesh::Quad(), glm::mat4(1), mat);
    list->Execute(&device, nullptr);
    auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Both lookups throw if the property is absent or is not a float, so a missing value fails the
    // test instead of reading as zero.
    auto f = [](const RecordedCall* c, const char* n) { return std::get<float>(c->properties.at(n)); };
    EXPECT_EQ(f(draws[0], "_Fade"), 0.25f);
    EXPECT_EQ(f(draws[0], "_Both"), 1.f);
    EXPECT_EQ(f(draws[0], "_OnlyGlobal"), 3.f);
    EXPECT_EQ(f(draws[1], "_Fade"), 0.5f);
    EXPECT_EQ(f(draws[1], "_OnlyGlobal"), 4.f);
    // The second name is put together at run time, so equal ids must come from equal text and not
    // from a shared literal.
    EXPECT_EQ(PropertyToID("_Fade"), PropertyToID(std::string("_Fa") + "de"));
}

// Keywords come from the material and from the global set, and those the shader does not declare
// are dropped. Disabling one inside the list works in sequence, so the first draw keeps the global
// keyword and the second loses it.
TEST_F(RenderStepTest, VariantsUseOnlyTheKeywordsTheShaderDeclares) {
    auto mat = Unlit(Color::white());
    mat->EnableKeyword("KZ9_NOT_DECLARED");
    Shader::EnableKeyword("KZ9_INSTANCE_BUFFER");
    auto list = std::make_shared<CommandBuffer>();
    list->DrawMesh(Mesh::Quad(), glm::mat4(1), mat);
    list->DisableShaderKeyword("KZ9_INSTANCE_BUFFER");
    list->DrawMesh(Mesh::Quad(), glm::mat4(1), mat);
    list->Execute(&device, nullptr);
    auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->keywords, (std::vector<std::string>{"KZ9_INSTANCE_BUFFER", "KZ9_UNLIT"}));
    EXPECT_EQ(draws[1]->keywords, (std::vector<std::string>{"KZ9_UNLIT"}));
    EXPECT_EQ(draws[0]->shader, "KZ9/Scene/Standard");
}

// An unknown name yields a usable material with the error shader, not a null shader. A name
// without the "KZ9/" prefix still finds the prefixed shader.
TEST_F(RenderStepTest, UnknownShadersDrawWithTheErrorShader) {
    auto mat = std::make_shared<Material>("KZ9/No/Such");
    EXPECT_EQ(mat->shader()->name(), "KZ9/Internal/Error");
    auto stock = std::make_shared<Material>("Scene/Standard");
    EXPECT_EQ(stock->shader()->name(), "KZ9/Scene/Standard");
    EXPECT_EQ(stock->renderQueue, 2000);
    EXPECT_EQ(Material::DefaultUI()->renderQueue, 3000);
}

// A released texture goes to a pool and is handed out again for a matching request; a different
// depth value is enough to miss. Pooled textures left unused are dropped as frames pass.
TEST_F(RenderStepTest, TemporaryRenderTexturesAreReusedThenFreed) {
    auto a = RenderTexture::GetTemporary(64, 64, 16);
    RenderTexture::ReleaseTemporary(a);
    auto b = RenderTexture::GetTemporary(64, 64, 16);
    EXPECT_EQ(a, b);
    auto other = RenderTexture::GetTemporary(64, 64, 0);
    EXPECT_NE(other, b);
    // `a` and `b` are the same texture, so the two counted are `b` and `other`.
    EXPECT_EQ(RenderTexture::temporaryCount(), 2);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(b);  // twice: ignored
    EXPECT_EQ(RenderTexture::pooledCount(), 1);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(RenderTexture::pooledCount(), 0);
    // `a` still holds the old texture, so a new one cannot land at the same address and pass for
    // it by chance.
    EXPECT_NE(RenderTexture::GetTemporary(64, 64, 16), a);
}

// Changes are reported in index order and only when a sphere's state flips. Spheres start as not
// visible, so the first frame reports 0 and 1 but says nothing about sphere 2, which is outside
// and stays there.
TEST_F(RenderStepTest, VisibilityGroupReportsSpheresLeavingAndEnteringTheView) {
    auto cam = MakeCamera();
    VisibilityGroup group;
    group.set_targetCamera(cam);
    group.SetBoundingSpheres({{{0, 0, 0}, 0.1f}, {{0.5f, 0, 0}, 0.1f}, {{5, 0, 0}, 0.1f}});
    std::vector<std::tuple<int, bool, bool>> changes;
    group.onStateChanged = [&](const VisibilityChange& c) { changes.emplace_back(c.index, c.isVisible, c.wasVisible); };
    Step();
    EXPECT_EQ(changes, (std::vector<std::tuple<int, bool, bool>>{{0, true, false}, {1, true, false}}));
    changes.clear();
    Step();
    EXPECT_TRUE(changes.empty());
    // The view now spans x from 3.5 to 5.5, while sphere 2 covers 4.9 to 5.1.
    cam->transform().set_position({4.5f, 0, -10});  // sphere 2 in view, 0 and 1 out
    Step();
    EXPECT_EQ(changes, (std::vector<std::tuple<int, bool, bool>>{{0, false, true}, {1, false, true}, {2, true, false}}));
    EXPECT_TRUE(group.IsVisible(2));
    // Moving the camera back would flip all three spheres, so silence afterwards shows that the
    // group no longer reports.
    group.Dispose();
    changes.clear();
    cam->transform().set_position({0, 0, -10});
    Step();
    EXPECT_TRUE(changes.empty());
}

// Three red cubes share one material object and are merged; the single blue cube has nothing to
// merge with and keeps its own draw. That takes the frame from four draws to two, so the merged
// originals must stop drawing themselves.
TEST_F(RenderStepTest, StaticBatchingDrawsSharedMaterialsAsOneMesh) {
    MakeCamera({0, 0, -10}, true, 5);
    auto root = GameObject::Create("root");
    auto red = Unlit(Color::red(), "red"), blue = Unlit(Color::blue(), "blue");
    for (int i = 0; i < 3; ++i)
        MakeObject("red", Mesh::Cube(), red, {static_cast<float>(i), 0, 0})->transform().SetParent(&root->transform());
    MakeObject("blue", Mesh::Cube(), blue)->transform().SetParent(&root->transform());
    Step();
    EXPECT_EQ(device.Draws().size(), 4u);
    auto made = StaticBatching::Combine(*root);
    ASSERT_EQ(made.size(), 1u);
    auto combined = made[0]->GetComponent<MeshFilter>()->sharedMesh;
    // Three cubes of 24 vertices each. The last one is centred at x = 2, so the combined bounds
    // end at 2.5, which shows that the positions were carried into the merged mesh.
    EXPECT_EQ(combined->vertexCount(), 72);
    EXPECT_FLOAT_EQ(combined->bounds().max().x, 2.5f);
    device.ClearCalls();
    Step();
    EXPECT_EQ(DrawnMaterials(), (std::vector<std::string>{"blue", "red"}));
}

// GPU objects appear when the scene is drawn and go when their owners do. The cube and the quad
// give two meshes, and the texture shared by both objects is created once.
TEST_F(RenderStepTest, NoGpuObjectIsLeftAfterTheSceneIsUnloaded) {
    MakeCamera();
    auto tex = std::make_shared<Texture2D>(4, 4);
    auto mat = Unlit(Color::white());
    mat->SetTexture("_MainTex", tex);
    MakeObject("a", Mesh::Cube(), mat);
    auto holder = GameObject::Create("holder");
    MakeObject("b", Mesh::Quad(), mat)->transform().SetParent(&holder->transform());
    // These local references would keep the objects alive past the unload, so they are dropped
    // first and the scene is left to hold them.
    tex.reset();
    mat.reset();
    holder.reset();
    Step();
    EXPECT_EQ(device.LiveCount(GpuKind::Mesh), 2);
    EXPECT_EQ(device.LiveCount(GpuKind::Texture2D), 1);
    device.ClearCalls();  // recorded draws hold their properties
    player->world().LoadScene("Empty");
    Step();
    EXPECT_EQ(device.LiveCount(), 0);
}

// Sub-meshes share one index array, each taking a consecutive range. Indices are checked against
// the vertices, so with four vertices 0 to 3 are accepted and 4 is refused.
TEST(MeshTest, BuildsSubMeshesBoundsAndNormals) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 2}});
    EXPECT_EQ(m.bounds().min(), glm::vec3(0));
    EXPECT_EQ(m.bounds().max(), glm::vec3(1, 1, 2));
    EXPECT_FALSE(m.SetTriangles({0, 1, 4}, 0));  // outside the vertices
    EXPECT_FALSE(m.SetTriangles({0, 1}, 0));     // not whole triangles
    EXPECT_TRUE(m.SetTriangles({0, 1, 2}, 0));
    EXPECT_TRUE(m.SetTriangles({0, 2, 3}, 1));
    // Sub-mesh 0 grows from 3 to 6 indices, so the start of sub-mesh 1 moves from 3 to 6 and its
    // indices 0, 2, 3 end up at positions 6 to 8.
    EXPECT_TRUE(m.SetTriangles({0, 1, 2, 0, 2, 1}, 0));  // grows sub-mesh 0, keeps 1 behind it
    ASSERT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.GetSubMesh(1).indexStart, 6);
    EXPECT_EQ(m.indices()[6], 0u);
    EXPECT_EQ(m.indices()[8], 3u);
    // Back to one triangle before computing normals: the two opposite windings set above would
    // cancel out at vertex 1. Vertices 0 and 2 belong to both remaining triangles, so the checks
    // use 1 and 3, which each have one.
    m.SetTriangles({0, 1, 2}, 0);
    m.RecalculateNormals();
    // Vertex 1 only in triangle (0,1,2), clockwise seen from -z: normal -z.
    EXPECT_NEAR(m.normals()[1].z, -1.f, 1e-6);
    // Vertex 3 only in (0,2,3): normal -y... (x to z).
    EXPECT_NEAR(m.normals()[3].y, -1.f, 1e-6);
}

// Two opposite corners of a non-square image are marked, so swapped axes or a flip on one side of
// the round trip would show. PNG is lossless, so the colours must match exactly, even under
// partial alpha.
TEST(TextureTest, DecodesThroughThePictureDecoderAndRejectsWhatIsNoPicture) {
    Texture2D src(3, 2);
    src.SetPixel(0, 0, {10, 20, 30, 255});  // bottom-left
    src.SetPixel(2, 1, {200, 100, 50, 128});  // top-right
    const std::string png = src.EncodeToPNG();
    Texture2D t;
    // The target starts at its default size and takes its dimensions from the picture.
    ASSERT_TRUE(t.LoadImage(png));
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.GetPixel(0, 0), Color32(10, 20, 30, 255));
    EXPECT_EQ(t.GetPixel(2, 1), Color32(200, 100, 50, 128));
    // A failed load returns false and leaves the width from the earlier picture in place.
    EXPECT_FALSE(t.LoadImage(std::string("not a picture")));
    EXPECT_EQ(t.width(), 3);
}

}  // namespace
}  // namespace kz9::test
