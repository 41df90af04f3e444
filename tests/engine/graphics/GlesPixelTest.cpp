// Pixel tests on the OpenGL ES device at 128 x 128: what each feature puts on the screen. Skipped
// where no headless ES 3.2 context can be made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/GlesFixture.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/VisibilityGroup.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"

namespace kz9::test {
namespace {

using namespace engine;

::testing::AssertionResult Near(Color32 got, Color32 want, int tolerance = 3) {
    // Channels are compared as ints, so a difference can go below zero before abs. The default
    // allows 3 of 255 levels for rounding in the shader and the target.
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance &&
        d(got.a, want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts print numbers; a byte-sized channel would be streamed as a character.
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a) << ")";
}

// A blit shader that draws one colour from a 3D texture at _Coord, and one that inverts _MainTex.
const char* kVolume = R"(#pragma ztest always
#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
void main() { gl_Position = vec4(kz9_Position.xy, 0.0, 1.0); }
#pragma fragment
precision mediump float;
precision mediump sampler3D;
uniform sampler3D _Volume;
uniform vec4 _Coord;
out vec4 kz9_Out;
void main() { kz9_Out = texture(_Volume, _Coord.xyz); }
)";
// Alpha passes through unchanged, so an opaque source stays opaque. Positions are used directly as
// clip coordinates, without a camera matrix.
const char* kInvert = R"(#pragma ztest always
#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 4) in vec2 kz9_UV0;
out vec2 v_uv;
void main() { v_uv = kz9_UV0; gl_Position = vec4(kz9_Position.xy, 0.0, 1.0); }
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 kz9_Out;
void main() { vec4 c = texture(_MainTex, v_uv); kz9_Out = vec4(1.0 - c.rgb, c.a); }
)";
// Red from _MainTex and green from _Second: each sampler reads its own texture unit.
const char* kTwoTextures = R"(#pragma ztest always
#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
void main() { gl_Position = vec4(kz9_Position.xy, 0.0, 1.0); }
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _Second;
out vec4 kz9_Out;
void main() { kz9_Out = vec4(texture(_MainTex, vec2(0.5)).r, texture(_Second, vec2(0.5)).g, 0.0, 1.0); }
)";
// Two passes over one shared vertex part: red, then green added to what is there.
const char* kTwoPasses = R"(#pragma ztest always
#pragma cull off
precision mediump float;
#pragma pass
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
void main() { gl_Position = vec4(kz9_Position.xy, 0.0, 1.0); }
#pragma fragment
out vec4 kz9_Out;
void main() { kz9_Out = vec4(0.8, 0.0, 0.0, 1.0); }
#pragma pass
#pragma blend add
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
void main() { gl_Position = vec4(kz9_Position.xy, 0.0, 1.0); }
#pragma fragment
out vec4 kz9_Out;
void main() { kz9_Out = vec4(0.0, 0.6, 0.0, 1.0); }
)";
// Line 9 of this file does not compile.
const char* kBroken = R"(#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
void main() { gl_Position = kz9_MatrixVP * kz9_Instance * vec4(kz9_Position, 1.0); }
#pragma fragment
precision mediump float;
out vec4 kz9_Out;
void main() { kz9_Out = vec4(1.0) +* 2.0; }
)";

// Tests build a scene, call Step to render a frame and read single pixels back. Px turns a world
// coordinate into a pixel for the default camera: -1 gives 0, 0 gives 64 and 0.5 gives 96. It
// works for x and y alike because the frame is square and y counts from the bottom.
class PixelTest : public GlesFixture {
protected:
    // The frame's pixel at (x, y), y from the bottom.
    Color32 Pixel(int x, int y, const RenderTexture* from = nullptr) {
        // A null source reads the frame itself. Each call fetches the picture again, so a value is
        // never left over from an earlier Step.
        gl->ReadPixels(from, frame);
        return frame.GetPixel(x, y);
    }
    // The frame pixel of a world point under an orthographic camera of size 1 at the origin.
    static int Px(float world) { return static_cast<int>((world + 1.f) * 64.f); }

    // Scratch space for Pixel, overwritten by each read; its starting size does not matter.
    Texture2D frame{1, 1};
};

TEST_F(PixelTest, DescribesItselfAsOpenGlEs32) {
    EXPECT_NE(gl->description().find("OpenGL ES 3.2"), std::string::npos) << gl->description();
}

TEST_F(PixelTest, ClearsToTheCameraColour) {
    auto cam = MakeCamera();
    cam->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1.f);
    Step();
    // Two opposite corners and the middle, so a clear that covers just part of the frame would
    // show. The channels are 0.2, 0.4 and 0.6 times 255: 51, 102 and 153.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{64, 64}, std::pair{127, 127}})
        EXPECT_TRUE(Near(Pixel(x, y), {51, 102, 153, 255})) << x << "," << y;
}

TEST_F(PixelTest, LitCubeShowsEachFaceByItsAngleToTheLight) {
    auto cam = MakeCamera({0, 0, -3}, false);
    auto mat = std::make_shared<Material>("KZ9/Scene/Standard");
    auto cube = MakeObject("cube", Mesh::Cube(), mat);
    // The turn points one vertical edge at the camera, so two faces share the picture, one left
    // and one right of the middle column.
    cube->transform().set_eulerAngles({0, 45, 0});
    // Light travelling along (1, 0, 1): full on the face turned to -x-z, grazing on the other.
    auto light = GameObject::Create("sun")->AddComponent<Light>();
    light->transform().set_eulerAngles({0, 45, 0});
    Step();
    EXPECT_TRUE(Near(Pixel(52, 64), {255, 255, 255, 255})) << "the face towards the light";
    // This face's normal is at a right angle to the light, so the direct part is zero and 51, a
    // fifth of full brightness, is left.
    EXPECT_TRUE(Near(Pixel(76, 64), {51, 51, 51, 255})) << "the face away from the light: ambient only";
    EXPECT_TRUE(Near(Pixel(64, 120), {0, 0, 0, 255})) << "above the cube";
    // Half the light gives 127.5, and the ambient 51 brings it to 178.5, rounded to 179. At full
    // intensity the sum passes 255 and is cut off there, so this second frame is what shows the
    // two parts being added.
    light->intensity = 0.5f;
    Step();
    EXPECT_TRUE(Near(Pixel(52, 64), {179, 179, 179, 255})) << "half the light plus ambient";
}

TEST_F(PixelTest, InstancedDrawsPutEachInstanceWhereItsMatrixSays) {
    auto cam = MakeCamera();
    const float xs[] = {-0.8f, -0.4f, 0.f, 0.4f, 0.8f};
    std::vector<glm::mat4> m;
    for (float x : xs) {
        glm::mat4 t(1);
        // A quad of side 1 shrinks to 0.2, while the centres are 0.4 apart, so gaps as wide as the
        // quads stay between neighbours.
        t[0][0] = t[1][1] = 0.2f;
        // In glm the first index picks a column, and column 3 holds the translation.
        t[3] = {x, 0.5f, 0, 1};
        m.push_back(t);
    }
    auto list = std::make_shared<CommandBuffer>();
    list->DrawMeshInstanced(Mesh::Quad(), 0, Unlit(Color::green()), 0, m.data(), 5);
    cam->AddCommandBuffer(CameraEvent::AfterEverything, list);
    Step();
    for (float x : xs) {
        EXPECT_TRUE(Near(Pixel(Px(x), Px(0.5f)), {0, 255, 0, 255})) << "instance at " << x;
        EXPECT_TRUE(Near(Pixel(Px(x + 0.2f), Px(0.5f)), {0, 0, 0, 255})) << "between instances at " << x + 0.2f;
        EXPECT_TRUE(Near(Pixel(Px(x), Px(-0.5f)), {0, 0, 0, 255})) << "below instance " << x;
    }
}

TEST_F(PixelTest, IndirectDrawDrawsTheInstanceCountOfItsArguments) {
    auto cam = MakeCamera();
    const float xs[] = {-0.8f, -0.4f, 0.f, 0.4f, 0.8f};
    std::vector<glm::mat4> m;
    for (float x : xs) {
        glm::mat4 t(1);
        t[0][0] = t[1][1] = 0.2f;
        t[3] = {x, 0, 0, 1};
        m.push_back(t);
    }
    // Five elements of 64 bytes: one 4 x 4 float matrix per instance.
    auto matrices = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Structured, 5, 64);
    matrices->SetData(m);
    // One record of 20 bytes holds the five 32-bit values of an indexed indirect draw.
    auto args = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::IndirectArguments, 1, 20);
    // Six indexes make the quad's two triangles, and the second value asks for three instances
    // although the matrix buffer holds five.
    const std::uint32_t values[5] = {6, 3, 0, 0, 0};
    args->SetData(std::span<const std::uint32_t>(values));
    MaterialPropertyBlock block;
    block.SetBuffer("_MatrixBuffer", matrices);
    auto mat = Unlit(Color::blue());
    // The draw call is given no matrices. The shader takes them from the buffer bound as
    // _MatrixBuffer, and this keyword selects that path.
    mat->EnableKeyword("KZ9_INSTANCE_BUFFER");
    auto list = std::make_shared<CommandBuffer>();
    list->DrawMeshInstancedIndirect(Mesh::Quad(), 0, mat, 0, args, 0, &block);
    cam->AddCommandBuffer(CameraEvent::BeforeSkybox, list);
    Step();
    // The first three places are blue and the last two stay black, so the count came from the
    // argument buffer and not from the size of the matrix buffer.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Near(Pixel(Px(xs[i]), 64), i < 3 ? Color32{0, 0, 255, 255} : Color32{0, 0, 0, 255})) << "instance " << i;
    // The count is read on the GPU: changing it redraws with no new command.
    const std::uint32_t five[5] = {6, 5, 0, 0, 0};
    args->SetData(std::span<const std::uint32_t>(five));
    Step();
    EXPECT_TRUE(Near(Pixel(Px(xs[4]), 64), {0, 0, 255, 255}));
}

TEST_F(PixelTest, RenderTextureDrawnByOneCameraIsTheTextureOfAnother) {
    auto rtCam = MakeCamera({0, 0, -10}, true, 1, "rt camera");
    // The lower depth makes this camera draw first, so its texture is already filled when the
    // other camera samples it in the same frame.
    rtCam->depth = -1;
    rtCam->cullingMask = 1 << 3;  // draws nothing but its clear
    rtCam->targetTexture = std::make_shared<RenderTexture>(32, 32, 16);
    rtCam->backgroundColor = Color(1, 0.5f, 0, 1);
    auto cam = MakeCamera();
    auto mat = Unlit(Color::white());
    mat->SetTexture("_MainTex", rtCam->targetTexture);
    MakeObject("screen", Mesh::Quad(), mat, {0, 0, 0}, {1, 1, 1});
    Step();
    // Half of 255 is 127.5, which rounds to 128.
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 128, 0, 255}, 2));
    // The quad of side 1 covers pixels 32 to 96 of the frame, so this corner shows the main
    // camera's own clear.
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(5, 5, rtCam->targetTexture.get()), {255, 128, 0, 255}, 2));
}

TEST_F(PixelTest, BlitGoesThroughTheMaterialsShader) {
    Shader::Register("KZ9/Test/Invert", "tests/Invert.glsl", kInvert);
    auto source = std::make_shared<Texture2D>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) source->SetPixel(x, y, {10, 20, 30, 255});
    auto target = std::make_shared<RenderTexture>(16, 16);
    auto cam = MakeCamera();
    auto list = std::make_shared<CommandBuffer>();
    // Inverting (10, 20, 30) gives (245, 235, 225). The target and the frame it is copied to are
    // both checked, so a failure shows which of the two blits went wrong.
    list->BlitTexture(source, target, std::make_shared<Material>("KZ9/Test/Invert"));
    list->BlitTexture(target, nullptr);  // a plain copy onto the camera's target, the frame
    cam->AddCommandBuffer(CameraEvent::AfterEverything, list);
    Step();
    EXPECT_TRUE(Near(Pixel(8, 8, target.get()), {245, 235, 225, 255}));
    EXPECT_TRUE(Near(Pixel(100, 30), {245, 235, 225, 255}));
    // A texture through a material onto itself reads what it held (not the target drawn last).
    auto other = std::make_shared<RenderTexture>(16, 16);
    CommandBuffer again;
    // Making another target current and red sets up the mix-up to be caught: if the next blit read
    // this one, the inverted result would be cyan.
    again.SetRenderTarget(other);
    again.ClearRenderTarget(false, true, Color::red());
    // Sampling a texture while drawing into it is undefined in OpenGL ES, so the old content has
    // to be read from elsewhere. Inverting a second time brings back the first colour, 255 - 245 =
    // 10.
    again.BlitTexture(target, target, std::make_shared<Material>("KZ9/Test/Invert"));
    again.Execute(gl, nullptr);
    EXPECT_TRUE(Near(Pixel(8, 8, target.get()), {10, 20, 30, 255}));
}

TEST_F(PixelTest, EachTextureOfAMaterialIsReadFromItsOwnUnit) {
    Shader::Register("KZ9/Test/TwoTextures", "tests/TwoTextures.glsl", kTwoTextures);
    auto solid = [](Color32 c) {
        auto t = std::make_shared<Texture2D>(1, 1);
        t->SetPixel(0, 0, c);
        return t;
    };
    // Each texture has a value in one channel only. If both samplers read the same unit, either
    // red or green would come out as 0 in place of the mixed (200, 100, 0).
    auto red = solid({200, 0, 0, 255}), green = solid({0, 100, 0, 255});
    auto mat = std::make_shared<Material>("KZ9/Test/TwoTextures");
    mat->SetTexture("_Second", green);
    auto target = std::make_shared<RenderTexture>(4, 4);
    CommandBuffer list;
    // The blit source becomes _MainTex, so only _Second had to be set on the material.
    list.BlitTexture(red, target, mat);
    list.Execute(gl, nullptr);
    EXPECT_TRUE(Near(Pixel(1, 1, target.get()), {200, 100, 0, 255}, 1));
    // Both textures uploaded and bound now: the second frame binds from the device's cache.
    list.Execute(gl, nullptr);
    EXPECT_TRUE(Near(Pixel(1, 1, target.get()), {200, 100, 0, 255}, 1));
}

TEST_F(PixelTest, BlitDrawsTheMaterialsPassWithThatPassesState) {
    Shader::Register("KZ9/Test/TwoPasses", "tests/TwoPasses.glsl", kTwoPasses);
    auto mat = std::make_shared<Material>("KZ9/Test/TwoPasses");
    auto target = std::make_shared<RenderTexture>(4, 4);
    struct Case {
        std::vector<int> passes;
        Color32 want;
    };
    // Pass 0 does not blend and covers the whole target, so each case starts from a known red and
    // nothing carries over from the one before. Red is 0.8 * 255 = 204. One green pass adds 153,
    // and two would reach 306, which is cut off at 255.
    const Case cases[] = {
        {{0}, {204, 0, 0, 255}},
        {{0, 1}, {204, 153, 0, 255}},      // the second pass adds its green
        {{0, 1, 1}, {204, 255, 0, 255}},   // and again, up to full
        {{0, 2}, {204, 0, 0, 255}},        // a pass the shader does not have draws nothing
    };
    for (const auto& c : cases) {
        CommandBuffer list;
        // The source is a placeholder, as neither pass samples a texture.
        for (int pass : c.passes) list.BlitTexture(Texture2D::White(), target, mat, pass);
        list.Execute(gl, nullptr);
        EXPECT_TRUE(Near(Pixel(1, 1, target.get()), c.want, 2)) << c.passes.size() << " blits";
    }
}

TEST_F(PixelTest, ThreeDTextureIsSampledAtTheChosenVoxels) {
    Shader::Register("KZ9/Test/Volume", "tests/Volume.glsl", kVolume);
    auto rgba = std::make_shared<Texture3D>(4, 4, 4);
    auto alpha = std::make_shared<Texture3D>(4, 4, 4, Texture3D::Format::Alpha8);
    // Point filtering returns one voxel's value unmixed, so exact colours can be expected.
    rgba->filterMode = alpha->filterMode = FilterMode::Point;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Coordinates run from 0 to 3, so the largest channel is 240 and still fits a
                // byte. Each axis has its own channel, which shows swapped axes.
                rgba->SetPixel(x, y, z, Color32(static_cast<std::uint8_t>(x * 80), static_cast<std::uint8_t>(y * 80),
                                                static_cast<std::uint8_t>(z * 80), 255));
                // Gives each of the 64 voxels its own alpha, from 10 to 73. Voxel (2, 1, 3) gets
                // 10 + 2 + 4 + 48 = 64.
                alpha->SetPixel(x, y, z, Color32(0, 0, 0, static_cast<std::uint8_t>(10 + x + 4 * y + 16 * z)));
            }
    auto target = std::make_shared<RenderTexture>(4, 4);
    auto mat = std::make_shared<Material>("KZ9/Test/Volume");
    struct Case {
        int x, y, z;
    };
    const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 1}, {2, 1, 3}, {3, 3, 3}};
    for (const auto& c : cases) {
        // Adding a half aims at the middle of the voxel, away from the borders where rounding
        // could pick a neighbour: x = 3 becomes 3.5 / 4 = 0.875.
        mat->SetVector("_Coord", glm::vec4((c.x + 0.5f) / 4, (c.y + 0.5f) / 4, (c.z + 0.5f) / 4, 0));
        CommandBuffer list;
        mat->SetTexture("_Volume", rgba);
        list.BlitTexture(Texture2D::White(), target, mat);
        list.Execute(gl, nullptr);
        EXPECT_TRUE(Near(Pixel(1, 1, target.get()), Color32(static_cast<std::uint8_t>(c.x * 80),
                                                           static_cast<std::uint8_t>(c.y * 80),
                                                           static_cast<std::uint8_t>(c.z * 80), 255), 1))
            << c.x << "," << c.y << "," << c.z;
        mat->SetTexture("_Volume", alpha);
        // Runs the same recorded list again without a new blit. The alpha texture shows up because
        // the material's textures are read when the list is executed, not when it is recorded.
        list.Execute(gl, nullptr);
        EXPECT_TRUE(Near(Pixel(1, 1, target.get()), Color32(0, 0, 0, static_cast<std::uint8_t>(10 + c.x + 4 * c.y + 16 * c.z)), 1))
            << "alpha only at " << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(PixelTest, CommandListsRunAtTheirCameraPoints) {
    auto cam = MakeCamera();
    // Makes a plain coloured material whose queue can be chosen; 3000 places an object among the
    // transparent ones, after the BeforeForwardAlpha point.
    auto flat = [&](Color c, int queue) {
        auto m = std::make_shared<Material>("KZ9/UI/Default");
        m->SetColor("_Color", c);
        m->renderQueue = queue;
        return m;
    };
    glm::mat4 centre(1), left(1);
    centre[0][0] = centre[1][1] = 0.2f;
    left = centre;
    left[3] = {-0.6f, 0, 0, 1};
    // Along x the opaque quad covers -0.9 to 0.3 and the transparent one 0.3 to 0.9. The command
    // lists draw over parts of these: a yellow square at 0, a green band from -0.3 to 0.9 and a
    // white square at -0.6.
    MakeObject("opaque", Mesh::Quad(), Unlit(Color::red()), {-0.3f, 0, 0}, {1.2f, 0.4f, 1});
    MakeObject("transparent", Mesh::Quad(), flat(Color::blue(), 3000), {0.6f, 0, 0}, {0.6f, 0.4f, 1});
    auto skybox = std::make_shared<CommandBuffer>(), alpha = std::make_shared<CommandBuffer>(),
         after = std::make_shared<CommandBuffer>();
    skybox->DrawMesh(Mesh::Quad(), centre, flat(Color(1, 1, 0), 2000));  // covered by the next
    glm::mat4 band(1);
    band[0][0] = 1.2f;
    band[1][1] = 0.4f;
    band[3] = {0.3f, 0, 0, 1};
    alpha->DrawMesh(Mesh::Quad(), band, flat(Color::green(), 2000));
    after->DrawMesh(Mesh::Quad(), left, flat(Color::white(), 2000));
    // The lists are added in the reverse of the order they run in, so the picture depends on their
    // camera events and not on when they were added.
    cam->AddCommandBuffer(CameraEvent::AfterEverything, after);
    cam->AddCommandBuffer(CameraEvent::BeforeForwardAlpha, alpha);
    cam->AddCommandBuffer(CameraEvent::BeforeSkybox, skybox);
    Step();
    EXPECT_TRUE(Near(Pixel(Px(-0.75f), 64), {255, 0, 0, 255})) << "opaque, first";
    EXPECT_TRUE(Near(Pixel(Px(-0.6f), 64), {255, 255, 255, 255})) << "after everything, over the opaque";
    // Three layers meet here: opaque red, then yellow, then green. Green wins only if the
    // BeforeSkybox list runs ahead of the BeforeForwardAlpha list.
    EXPECT_TRUE(Near(Pixel(Px(0.f), 64), {0, 255, 0, 255})) << "before transparent, over before skybox";
    EXPECT_TRUE(Near(Pixel(Px(0.6f), 64), {0, 0, 255, 255})) << "transparent, over before transparent";
}

TEST_F(PixelTest, VisibilityGroupReportsTheSpheresWhoseObjectsComeIntoAndOutOfThePicture) {
    auto cam = MakeCamera();
    // A small quad inside each sphere: a sphere reported visible is one whose quad is in the frame.
    const glm::vec3 at[] = {{0, 0, 0}, {3, 0, 0}, {0.9f, 0.9f, 0}};
    for (const auto& p : at) MakeObject("quad", Mesh::Quad(), Unlit(Color::green()), p, {0.2f, 0.2f, 1});
    VisibilityGroup group;
    group.set_targetCamera(cam);
    // The spheres are slightly larger than the quads inside them, with radius 0.15 against a half
    // side of 0.1. Their order here gives the index reported in each change.
    group.SetBoundingSpheres({{at[0], 0.15f}, {at[1], 0.15f}, {at[2], 0.15f}});
    std::vector<std::tuple<int, bool, bool>> changes;
    group.onStateChanged = [&](const VisibilityChange& c) { changes.emplace_back(c.index, c.isVisible, c.wasVisible); };
    Step();
    // Spheres start out as not visible. Sphere 1 lies at x = 3, outside the view from -1 to 1, so
    // its state does not change and it is not reported.
    EXPECT_EQ(changes, (std::vector<std::tuple<int, bool, bool>>{{0, true, false}, {2, true, false}}));
    EXPECT_TRUE(Near(Pixel(64, 64), {0, 255, 0, 255})) << "sphere 0's quad";
    EXPECT_TRUE(Near(Pixel(Px(0.9f), Px(0.9f)), {0, 255, 0, 255})) << "sphere 2's quad, in a corner";
    changes.clear();
    // The view now spans 2 to 4 along x, which brings sphere 1 to the middle and leaves the other
    // two outside.
    cam->transform().set_position({3, 0, -10});
    Step();
    EXPECT_EQ(changes, (std::vector<std::tuple<int, bool, bool>>{{0, false, true}, {1, true, false}, {2, false, true}}));
    EXPECT_TRUE(Near(Pixel(64, 64), {0, 255, 0, 255})) << "sphere 1's quad, now in the middle";
    // Px counts from the middle of the picture, so with the moved camera -0.9 stands for world x =
    // 2.1.
    EXPECT_TRUE(Near(Pixel(Px(-0.9f), 64), {0, 0, 0, 255})) << "nothing left of it";
    changes.clear();
    // A frame without movement must stay silent: the callback reports changes, not the current
    // state.
    Step();
    EXPECT_TRUE(changes.empty()) << "nothing changed";
}

TEST_F(PixelTest, UiTextIsDrawnWhereTheGeneratorLaidItOut) {
    auto canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto go = GameObject::CreateWith<RectTransform>("Label", canvasGo);
    RectOf(*go)->set_sizeDelta({120, 60});
    auto text = go->AddComponent<Text>();
    text->set_font(Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    text->set_fontSize(48);
    text->set_alignment(TextAnchor::MiddleCenter);
    text->set_text("I");
    Step();
    const auto& v = text->cachedTextGenerator().verts();
    // One letter makes one quad of four corners.
    ASSERT_EQ(v.size(), 4u);
    // The generator's corners are in the label's own space. The matrix takes them to canvas
    // coordinates, which are used below directly as pixel positions.
    const glm::mat4 toWorld = go->transform().localToWorldMatrix();
    // Corners 0 and 2 lie diagonally opposite each other, so their average is the middle of the
    // quad whichever corner comes first.
    glm::vec3 a = toWorld * glm::vec4(v[0].position, 1), b = toWorld * glm::vec4(v[2].position, 1);
    const int cx = static_cast<int>((a.x + b.x) / 2), cy = static_cast<int>((a.y + b.y) / 2);
    // A threshold replaces an exact colour because glyph edges are smoothed. The middle of an "I"
    // falls on its solid stem.
    EXPECT_GT(Pixel(cx, cy).r, 200) << "the middle of the glyph";
    // Four pixels past the larger corner clears the smoothed edge; max avoids assuming which of
    // the two corners is on the right.
    EXPECT_LT(Pixel(static_cast<int>(std::max(a.x, b.x)) + 4, cy).r, 20) << "right of the glyph";
    EXPECT_LT(Pixel(cx, static_cast<int>(std::max(a.y, b.y)) + 4).r, 20) << "above the glyph";
}

TEST_F(PixelTest, UiImageIsRedrawnAtItsNewSizeWhenItsRectChanges) {
    auto canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto go = GameObject::CreateWith<RectTransform>("Bar", canvasGo);
    RectOf(*go)->set_sizeDelta({20, 20});
    go->AddComponent<Image>();
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 255, 255, 255}));
    // Centred on 64, the bar of width 20 ends at 74. At width 100 it reaches 114, so the same
    // pixel turns from black to white once the new size is drawn.
    EXPECT_TRUE(Near(Pixel(94, 64), {0, 0, 0, 255})) << "outside the small bar";
    RectOf(*go)->set_sizeDelta({100, 20});  // as a slider's fill grows
    Step();
    EXPECT_TRUE(Near(Pixel(94, 64), {255, 255, 255, 255})) << "inside the grown bar";
}

TEST_F(PixelTest, ShaderThatDoesNotCompileLogsFileAndLineOnceAndDrawsMagenta) {
    Shader::Register("KZ9/Test/Broken", "shaders/KZ9/Test/Broken.glsl", kBroken);
    MakeCamera();
    MakeObject("broken", Mesh::Quad(), std::make_shared<Material>("KZ9/Test/Broken"));
    // Two frames use the broken shader, yet one error line is expected: the failure is remembered
    // and not logged again for each draw.
    Step();
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 0, 255, 255}));
    auto lines = Console::Lines(LogChannel::Error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("KZ9/Test/Broken"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("shaders/KZ9/Test/Broken.glsl:9"), std::string::npos) << lines[0].text;
    // The log entry has to stay on a single line.
    EXPECT_EQ(lines[0].text.find('\n'), std::string::npos);
    EXPECT_NE(gl->lastShaderLog().find("shaders/KZ9/Test/Broken.glsl:9"), std::string::npos);
}

TEST_F(PixelTest, NoGpuObjectIsLeftAfterTheSceneIsUnloaded) {
    // The device is shared by the whole suite, so the totals are measured against what was alive
    // before this test.
    const int before = gl->LiveCount();
    MakeCamera()->targetTexture = std::make_shared<RenderTexture>(16, 16, 16);
    MakeCamera({0, 0, -10}, true, 1, "second");
    auto tex = std::make_shared<Texture2D>(8, 8);
    auto mat = Unlit(Color::white());
    mat->SetTexture("_MainTex", tex);
    MakeObject("cube", Mesh::Cube(), mat);
    auto list = std::make_shared<CommandBuffer>();
    auto args = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::IndirectArguments, 1, 20);
    list->DrawMeshInstancedIndirect(Mesh::Quad(), 0, mat, 0, args);
    Camera::AllCameras()[0]->AddCommandBuffer(CameraEvent::AfterEverything, list);
    // Dropping the local references leaves the scene as the only owner. A pointer still held here
    // would keep its GPU object alive past the unload and fail the last check.
    tex.reset();
    mat.reset();
    list.reset();
    args.reset();
    Step();
    EXPECT_EQ(gl->LiveCount(GpuKind::RenderTexture), 1);
    // The cube from the object and the quad from the indirect draw.
    EXPECT_EQ(gl->LiveCount(GpuKind::Mesh), 2);
    EXPECT_EQ(gl->LiveCount(GpuKind::Buffer), 1);
    // One render texture, two meshes and one buffer make four; the fifth is the 8 x 8 texture.
    EXPECT_EQ(gl->LiveCount() - before, 5);
    player->world().LoadScene("Empty");
    // The count is read after one more frame, so objects given up during the unload have had a
    // Step in which to be released.
    Step();
    EXPECT_EQ(gl->LiveCount(), before);
}

}  // namespace
}  // namespace kz9::test
