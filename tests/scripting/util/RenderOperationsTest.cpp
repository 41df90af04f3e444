// The render operations of the script utility surface: the noise volume loader, the offset
// view-projection, target buffers of cameras and command lists, blits and texture encoding, from
// scripts (recording device) and as pixels (OpenGL ES, skipped without a headless context).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>

#include "engine/assets/Asset.h"
#include "engine/console/Console.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GlesFixture.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "scripting/util/LuaCallHostUtil.h"

namespace kz9::test {
namespace {

using namespace engine;
using U = LuaCallHostUtil;

// Tests the render helpers by direct calls on plain data, by scripts whose draw calls a recording
// device logs, and by pixels read back from an OpenGL ES device. Tests of drawing first set
// targets or fill a command list, then step a frame, and only then look at the recorded calls or
// the pixels, because the step is what draws. The recording test and the first pixel test go on to
// clear the camera's targets and step again, to see the drawing return to the screen. Two small
// helpers supply patterned bytes and the console's error text.
std::shared_ptr<TextAsset> Asset(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    // The factor 7 alone would repeat every 256 bytes, so i / 256 is added to shift each block:
    // byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in a byte. Exchanged blocks therefore
    // show up in the comparison.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return std::make_shared<TextAsset>("noise", std::move(b));
}

// Joins all error lines the console holds, old ones included. A test that looks for a new message
// has to call Console::Clear before the step it checks.
std::string Errors() {
    std::string s;
    for (const auto& l : Console::Lines(LogChannel::Error)) s += l.text + "\n";
    return s;
}

class RenderOperationsTest : public GraphicsFixture {};

TEST_F(RenderOperationsTest, NoiseFileToBytesChecksTheSizeIn64BitsAndKeepsVoxelOrder) {
    // Sizes are picked for where their cube leaves an integer type. 1625 cubed is 4291015625, past
    // a signed 32-bit integer but still inside an unsigned one, and 2147483647 cubed is near 2 to
    // the 93rd, past 64 bits as well. Each of these must be refused with its message and no
    // volume.
    const struct { std::size_t bytes; int size; bool made; const char* error; } cases[] = {
        {32767, 32, false, "Noise 3D Data file has not the proper size 32x32x32"},
        {32768, 32, true, nullptr},
        {8, 2, true, nullptr},
        {0, 2048, false, "proper size 2048x2048x2048"},  // 2048 cubed wraps to 0 in 32 bits
        {0, 1625, false, "proper size 1625x1625x1625"},
        {0, 0, false, "proper size 0x0x0"},              // matches an empty file, but no volume
        {0, -3, false, "proper size -3x-3x-3"},
        {0, 2147483647, false, "proper size 2147483647x"},
    };
    for (const auto& c : cases) {
        // Without this, a message from an earlier row could satisfy the search below.
        Console::Clear();
        auto asset = Asset(c.bytes);
        auto v = U::NoiseFileToBytes(asset.get(), c.size);
        // An assertion, not an expectation, because the lines below use v according to what the
        // row says.
        ASSERT_EQ(v != nullptr, c.made) << c.bytes << " bytes, size " << c.size;
        if (c.error) {
            EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        }
        if (!v) continue;
        EXPECT_EQ(v->width(), c.size);
        EXPECT_EQ(v->height(), c.size);
        EXPECT_EQ(v->depth(), c.size);
        EXPECT_EQ(v->format(), Texture3D::Format::Alpha8);
        EXPECT_EQ(v->data(), asset->bytes()) << "voxel i is byte i, x fastest";
    }
    Console::Clear();
    EXPECT_EQ(U::NoiseFileToBytes(nullptr, 32), nullptr);
    EXPECT_NE(Errors().find("Fail to open Noise 3D Data"), std::string::npos);
}

TEST_F(RenderOperationsTest, OffsetVPMatrixWritesOffsetTimesProjectionTimesViewAtItsIndex) {
    auto cam = MakeCamera({1, 2, -5}, false);
    cam->transform().set_eulerAngles({10, 20, 0});
    glm::mat4 offset(0.5f);
    // glm matrices are indexed by column, so this replaces the translation and restores the last
    // diagonal entry to 1, which the constructor had set to 0.5. The result maps -1..1 to 0..1:
    // 0.5 * -1 + 0.5 = 0 and 0.5 * 1 + 0.5 = 1.
    offset[3] = {0.5f, 0.5f, 0.5f, 1};
    std::vector<glm::mat4> out(3, glm::mat4(0));
    U::OffsetVPMatrix(*cam, true, offset, out, 2);
    const glm::mat4 want = offset * cam->projectionMatrix() * cam->worldToCameraMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(out[2][c][r], want[c][r], 1e-5f) << c << "," << r;
    EXPECT_EQ(out[0], glm::mat4(0)) << "other entries untouched";
    // These are the two indexes just outside an array of three. The negative one has to be refused
    // as well.
    for (int bad : {-1, 3}) EXPECT_THROW(U::OffsetVPMatrix(*cam, true, offset, out, bad), std::out_of_range);
}

TEST_F(RenderOperationsTest, ScriptsSetTargetBuffersOnCamerasAndCommandLists) {
    RecordingDevice device;
    GraphicsDevice::SetCurrent(&device);
    RenderStep::SubmitEveryFrame();
    MakeCamera();
    LuaState lua;
    // The array made by GetMatrixArray(2) is indexed from 0, so 1 is its last entry and 2 is
    // refused; pcall turns that error into a value the test can read. The noise text has 27 bytes
    // because the size is 3 and 3 * 3 * 3 = 27. cam stays global for the later script.
    lua.DoString(R"(
        local U = LuaCallHostUtil
        cam = Engine.GameObject.Find("Camera"):GetComponent(Engine.Camera)
        local function rt(name, depth) local t = Engine.RenderTexture(8, 8, depth) t.name = name return t end
        albedo, normals, depth = rt("albedo", 0), rt("normals", 0), rt("depth", 24)
        U.SetTargetBuffers(cam, { albedo, normals }, depth)
        width = cam.pixelWidth
        list = Engine.Rendering.CommandBuffer()
        U.SetCmdTargetBuffers(list, { normals, albedo }, depth)
        U.Blit(list, albedo, normals, nil, 0)
        cam:AddCommandBuffer(Engine.Rendering.CameraEvent.AfterEverything, list)
        matrices = LuaCallHostUtil.GetMatrixArray(2)
        U.OffsetVPMatrix(cam, false, Engine.Matrix4x4.identity, matrices, 1)
        local ok, err = pcall(U.OffsetVPMatrix, cam, false, Engine.Matrix4x4.identity, matrices, 2)
        refused = not ok
        png = U.Texture2DEncodeToPNG(Engine.Texture2D(4, 4))
        noise = U.NoiseFileToBytes(Engine.TextAsset(string.rep("x", 27)), 3)
    )", "setup");
    Step();
    std::vector<std::string> targets;
    for (const auto& c : device.calls)
        if (c.kind == RecordedCall::Kind::SetRenderTarget) targets.push_back(c.target);
    // The recorded name joins the colour targets with a plus sign and then adds the word depth and
    // the depth target's name, which here is also depth. The camera and the list take the two
    // colours in opposite order, so each can be told from the other.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "albedo+normals depth depth"), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "normals+albedo depth depth"), targets.end());
    int blits = 0;
    for (const auto& c : device.calls) blits += c.kind == RecordedCall::Kind::Blit && c.target == "normals";
    EXPECT_EQ(blits, 1);
    lua_State* L = lua.L();
    auto global = [L](const char* n) {
        lua_getglobal(L, n);
        std::string s = luaL_tolstring(L, -1, nullptr);
        // luaL_tolstring pushes the text above the global, so two values have to go. The text is
        // copied into s first, since Lua may free it once it is popped.
        lua_pop(L, 2);
        return s;
    };
    EXPECT_EQ(global("width"), "8") << "the camera draws at its buffers' size";
    EXPECT_EQ(global("refused"), "true");
    // A PNG file starts with one byte outside ASCII, followed by the letters PNG, so the check
    // begins at index 1.
    EXPECT_EQ(global("png").substr(1, 3), "PNG");
    EXPECT_NE(global("noise"), "nil");

    lua.DoString("LuaCallHostUtil.ClearTargetBuffers(cam); width = cam.pixelWidth", "clear");
    // Drops the calls of the first frame, so that what is found below belongs to the frame drawn
    // after the targets were cleared.
    device.ClearCalls();
    Step();
    EXPECT_EQ(global("width"), "128");
    ASSERT_FALSE(device.calls.empty());
    bool toFrame = false;
    for (const auto& c : device.calls) toFrame |= c.kind == RecordedCall::Kind::SetRenderTarget && c.target == "frame";
    EXPECT_TRUE(toFrame) << "back on the screen's buffers";
}

TEST_F(RenderOperationsTest, EncodedPicturesDecodeToTheirPixels) {
    // A smooth picture, wider than high (rows kept bottom-up), as JPEG keeps smooth pictures well.
    Texture2D t(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            t.SetPixel(x, y, {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 16), 90, 255});
    // The margin is per channel, and the check below allows three times as much for the sum of
    // three channels: 0 for PNG, which loses nothing, and 36 for JPEG.
    const struct { const char* kind; std::vector<std::uint8_t> bytes; int tolerance; } cases[] = {
        {"png", U::Texture2DEncodeToPNG(t), 0},
        {"jpg", U::Texture2DEncodeToJPG(t), 12},
    };
    for (const auto& c : cases) {
        Texture2D back(1, 1);
        ASSERT_TRUE(back.LoadImage(c.bytes.data(), c.bytes.size())) << c.kind;
        ASSERT_EQ(back.width(), 32);
        ASSERT_EQ(back.height(), 16);
        // The points lie off the middle so that a flipped picture fails. Turned upside down, (2,
        // 2) would show row 13, with green 208 in place of 32, far more than the 36 allowed.
        for (auto [x, y] : {std::pair{2, 2}, std::pair{29, 13}, std::pair{16, 3}}) {
            const Color32 a = t.GetPixel(x, y), b = back.GetPixel(x, y);
            EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), c.tolerance * 3)
                << c.kind << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(cases[1].bytes[0], 0xFF);
    EXPECT_EQ(cases[1].bytes[1], 0xD8) << "a JPEG start-of-image marker";
}

// Red into the first target, green into the second.
const char* kTwoOutputs = R"(#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
void main() { gl_Position = kz9_MatrixVP * kz9_Instance * vec4(kz9_Position, 1.0); }
#pragma fragment
precision mediump float;
layout(location = 0) out vec4 kz9_Out;
layout(location = 1) out vec4 kz9_Out1;
void main() { kz9_Out = vec4(1.0, 0.0, 0.0, 1.0); kz9_Out1 = vec4(0.0, 1.0, 0.0, 1.0); }
)";

class RenderTargetsPixelTest : public GlesFixture {
protected:
    void SetUp() override {
        GlesFixture::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to check for itself
        // before going on.
        if (IsSkipped()) return;
        Shader::Register("Test/TwoOutputs", "TwoOutputs.glsl", kTwoOutputs);
    }
    // A null target reads the screen. A failed read is reported, but the function still returns a
    // pixel, so the comparison in the caller runs as well.
    Color32 At(const RenderTexture* t, int x, int y) {
        Texture2D out(1, 1);
        EXPECT_TRUE(gl->ReadPixels(t, out));
        return out.GetPixel(x, y);
    }
};

TEST_F(RenderTargetsPixelTest, ACameraDrawsEachOutputIntoItsOwnBufferWithTheDepthOfAThird) {
    auto cam = MakeCamera();
    // The two colour targets are made without a depth argument, and only the third asks for 24
    // bits, so hiding the farther quad depends on the depth buffer passed separately.
    auto a = std::make_shared<RenderTexture>(32, 32), b = std::make_shared<RenderTexture>(32, 32);
    auto depth = std::make_shared<RenderTexture>(32, 32, 24);
    U::SetTargetBuffers(*cam, {a, b}, depth);
    MakeObject("quad", Mesh::Quad(), std::make_shared<Material>("Test/TwoOutputs"));
    // Behind the quad: hidden by the shared depth buffer in both targets.
    MakeObject("behind", Mesh::Quad(2), Unlit(Color(0, 0, 1, 1)), {0, 0, 1});
    Step();
    EXPECT_EQ(At(a.get(), 16, 16), (Color32{255, 0, 0, 255})) << "output 0";
    EXPECT_EQ(At(b.get(), 16, 16), (Color32{0, 255, 0, 255})) << "output 1";
    // This corner is outside the front quad but inside the one twice as wide, so blue proves that
    // the farther quad was drawn and that depth hid it at the centre.
    EXPECT_EQ(At(a.get(), 1, 1).b, 255) << "the wider quad behind, outside the front one";
    EXPECT_EQ(At(nullptr, 64, 64), (Color32{0, 0, 0, 255})) << "nothing on the screen";
    U::ClearTargetBuffers(*cam);
    Step();
    EXPECT_EQ(At(nullptr, 64, 64), (Color32{255, 0, 0, 255})) << "back on the screen";
}

TEST_F(RenderTargetsPixelTest, ACommandListSetsSeveralTargetsAndBlitsThroughAMaterial) {
    auto cam = MakeCamera();
    auto a = std::make_shared<RenderTexture>(16, 16), b = std::make_shared<RenderTexture>(16, 16);
    auto copy = std::make_shared<RenderTexture>(16, 16);
    auto list = std::make_shared<CommandBuffer>();
    // The targets are given as b, then a, so the shader's first output, red, goes to b. An
    // implementation that ignored the order would swap the two colours checked below.
    U::SetCmdTargetBuffers(*list, {b, a}, nullptr);
    // The grey differs from both shader outputs, so a draw that did nothing would leave grey and
    // fail.
    list->ClearRenderTarget(true, true, Color(0.2f, 0.2f, 0.2f, 1));
    list->DrawMesh(Mesh::Quad(4), glm::mat4(1), std::make_shared<Material>("Test/TwoOutputs"));
    // Comes after the draw in the list, because the copy has to take the finished green of a and
    // not the grey.
    U::Blit(*list, a, copy, nullptr, 0);
    cam->AddCommandBuffer(CameraEvent::AfterEverything, list);
    Step();
    EXPECT_EQ(At(b.get(), 8, 8), (Color32{255, 0, 0, 255})) << "b is output 0 here";
    EXPECT_EQ(At(a.get(), 8, 8), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(At(copy.get(), 8, 8), (Color32{0, 255, 0, 255})) << "the blit copied a";
}

}  // namespace
}  // namespace kz9::test
