// What the effect shaders and camera hooks put on the screen, on the OpenGL ES device at 128 x 128;
// and the capture tool's frames. Skipped where no headless ES 3.2 context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/CommonVar.h"
#include "engine/console/Console.h"
#include "engine/graphics/GlesFixture.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Image.h"
#include "engine/gui/Mask.h"
#include "engine/gui/RectTransform.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "render/effects/CaptureScreen.h"
#include "render/effects/PostEffect.h"
#include "render/effects/TweenAlpha.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {

using namespace engine;

::testing::AssertionResult Near(Color32 got, Color32 want, int tolerance = 3) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    // Each channel must be within the tolerance on its own, alpha included, because the capture
    // tests depend on transparency. The default of 3 leaves room for rounding in blending and
    // 8-bit storage.
    if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance &&
        d(got.a, want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a) << ")";
}

// Inverts the colour and writes alpha 1. Positions are used as clip coordinates without a matrix,
// so the mesh drawn with it has to cover the target itself; depth test and culling are off so that
// nothing rejects it.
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
void main() { vec4 c = texture(_MainTex, v_uv); kz9_Out = vec4(1.0 - c.rgb, 1.0); }
)";

// Fixture for tests that render a frame and read pixels back. The camera shows 2 world units over
// 128 pixels, so one unit is 64 pixels and the centre is pixel 64; y counts upwards from the
// bottom.
class EffectPixelTest : public GlesFixture {
protected:
    void SetUp() override {
        GlesFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        CommonVar::IsQuitApp = false;
    }
    void TearDown() override {
        // The flag is global and some tests leave it set or may stop early, so it is cleared here
        // before the next test runs.
        CommonVar::IsQuitApp = false;
        GraphicsFixture::TearDown();
    }
    Color32 Pixel(int x, int y, const RenderTexture* from = nullptr) {
        // Reads the whole picture on each call, so a pixel always comes from the latest frame; a
        // null source means the screen.
        gl->ReadPixels(from, frame);
        return frame.GetPixel(x, y);
    }
    // A quad of `size` world units at `position` drawn with `material`.
    std::shared_ptr<GameObject> Quad(std::shared_ptr<Material> material, glm::vec3 position = {0, 0, 0}, float size = 2) {
        return MakeObject("quad", Mesh::Quad(size), std::move(material), position);
    }

    Texture2D frame{1, 1};
};

TEST_F(EffectPixelTest, MaskedParticlesClipOutsideTheirBound) {
    MakeCamera();
    auto m = std::make_shared<Material>("KZ9/Particles/AlphaBlend");
    m->SetColor("_TintColor", {0, 1, 0, 1});
    auto go = Quad(m);
    Step();
    EXPECT_TRUE(Near(Pixel(20, 64), {0, 255, 0, 255})) << "no bound set: nothing clipped";
    MaterialPropertyBlock b;
    // The order is xMin, xMax, yMin, yMax in world units, and the quad itself spans -1 to 1 both
    // ways.
    b.SetVector("_Bound", {0, 1, -1, 0.5f});  // right half, below y 0.5
    go->GetComponent<Renderer>()->SetPropertyBlock(b);
    Step();
    // Pixel 20 lies at x = (20 - 64) / 64, about -0.69, which is left of the bound; pixel 110
    // below is at y 0.72, above its top edge.
    EXPECT_TRUE(Near(Pixel(20, 64), {0, 0, 0, 255})) << "left of x 0";
    EXPECT_TRUE(Near(Pixel(100, 64), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(100, 110), {0, 0, 0, 255})) << "above y 0.5";
}

TEST_F(EffectPixelTest, UiMasksClipTheGraphicsBelowThem) {
    auto canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto clip = GameObject::CreateWith<RectTransform>("clip", canvasGo);
    // Centred on pixel 64, the mask covers 44 to 84, while the image inside it is 100 wide and
    // reaches from 14 to 114. Pixel 80 is therefore in both and pixel 90 in the image alone.
    RectOf(*clip)->set_sizeDelta({40, 40});
    clip->AddComponent<RectMask2D>();
    auto inner = GameObject::CreateWith<RectTransform>("inner", clip);
    RectOf(*inner)->set_sizeDelta({100, 20});
    inner->AddComponent<Image>();
    // A stencil mask that hides its own graphic, further down.
    auto hidden = GameObject::CreateWith<RectTransform>("hidden", canvasGo);
    RectOf(*hidden)->set_sizeDelta({20, 20});
    // Moves the stencil mask down to pixels 14 to 34 in y and 54 to 74 in x. Its child covers 19
    // to 29 in y, so row 30 is inside the mask but above the child and would show the mask's blue
    // if that were drawn.
    RectOf(*hidden)->set_anchoredPosition({0, -40});
    hidden->AddComponent<Image>()->set_color({0, 0, 1, 1});
    hidden->AddComponent<Mask>()->showMaskGraphic = false;
    auto under = GameObject::CreateWith<RectTransform>("under", hidden);
    RectOf(*under)->set_sizeDelta({60, 10});
    under->AddComponent<Image>()->set_color({0, 1, 0, 1});
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(80, 64), {255, 255, 255, 255})) << "inside the mask";
    EXPECT_TRUE(Near(Pixel(90, 64), {0, 0, 0, 255})) << "outside the mask, inside the image";
    EXPECT_TRUE(Near(Pixel(64, 24), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(64, 30), {0, 0, 0, 255})) << "the mask's own graphic is not shown";
    EXPECT_TRUE(Near(Pixel(80, 24), {0, 0, 0, 255})) << "clipped to the 20-pixel mask";
    clip->GetComponent<RectMask2D>()->set_enabled(false);
    Step();
    EXPECT_TRUE(Near(Pixel(90, 64), {255, 255, 255, 255})) << "a disabled mask clips nothing";
}

TEST_F(EffectPixelTest, AFadeHalfwayBlendsTheSceneColourHalfOverTheBackground) {
    auto cam = MakeCamera();
    cam->backgroundColor = {0, 0, 1, 1};
    auto m = Unlit({1, 0, 0, 1});
    auto go = Quad(m);
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 0, 0, 255}));
    TweenAlpha tween;
    tween.Init(go);
    // A frame here lasts 0.02 s, so a speed of 25 per second takes alpha from 1 to 0.5 in one
    // update.
    tween.SetData(0.5f / 0.02f, 0.5f);  // one frame to halfway
    // The first step lets time pass, Update then writes the new alpha, and the second step draws
    // it.
    Step();
    EXPECT_TRUE(tween.Update());
    Step();
    // Half red over half blue: 255 * 0.5 is about 128 in each.
    EXPECT_TRUE(Near(Pixel(64, 64), {128, 0, 127, 255}, 4));
    tween.Dispose();
    Step();
    // Opaque again with its own shader (the colour keeps the alpha it faded to).
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 0, 0, 128}));
}

TEST_F(EffectPixelTest, PostEffectCopiesOrHandsThePictureToAScript) {
    Shader::Register("Test/Invert", "test", kInvert);
    auto cam = MakeCamera();
    Quad(Unlit({1, 0.5f, 0, 1}), {0, 0, 0}, 1);
    Quad(Unlit({0, 1, 0, 1}), {-0.5f, 0.5f, 0}, 0.5f);  // top left: the copy keeps the picture upright
    auto post = cam->gameObject().AddComponent<PostEffect>();
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 128, 0, 255})) << "no function: a plain copy";
    EXPECT_TRUE(Near(Pixel(5, 5), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(24, 104), {0, 255, 0, 255}));
    // The mirror image of the pixel above. A copy turned upside down would show green here and
    // black there.
    EXPECT_TRUE(Near(Pixel(24, 24), {0, 0, 0, 255}));

    LuaState lua;
    lua.DoString(R"(
        calls = 0
        invert = Engine.Material('Test/Invert')
        function fx(source, destination)
            calls = calls + 1
            sourceWidth = source.width
            Engine.Graphics.Blit(source, destination, invert)
        end)");
    post->SetCallback(lua.GetFunction("fx"));
    Step();
    // One minus the picture before: orange 255, 128, 0 becomes 0, 127, 255, and the black
    // background turns white.
    EXPECT_TRUE(Near(Pixel(64, 64), {0, 127, 255, 255}));
    EXPECT_TRUE(Near(Pixel(5, 5), {255, 255, 255, 255}));
    // While quitting, the frame is still stepped but the script must not be entered, so its
    // counter stays at 1.
    CommonVar::IsQuitApp = true;
    Step();
    CommonVar::IsQuitApp = false;
    // The check runs in Lua and leaves one boolean, which is read from the stack and popped again.
    lua.DoString("ok = calls == 1 and sourceWidth == 128");
    lua_getglobal(lua.L(), "ok");
    EXPECT_TRUE(lua_toboolean(lua.L(), -1)) << "called once per frame, never while quitting";
    lua_pop(lua.L(), 1);
    // The cast selects the component, so the camera and its object survive and can draw the final
    // frame.
    engine::Destroy(std::static_pointer_cast<Component>(post));
    Step();  // destroyed at the end of this frame
    Step();
    EXPECT_TRUE(Near(Pixel(64, 64), {255, 128, 0, 255})) << "the camera draws straight to the frame again";
}

TEST_F(EffectPixelTest, PostEffectOpCallsAroundItsCameraOnly) {
    auto cam = MakeCamera();
    auto other = MakeCamera({0, 0, -10}, true, 1, "other");
    // A second camera that renders in the same frames. If the hooks ran for it as well, the log
    // would hold twice as many marks.
    other->depth = 1;
    auto op = cam->gameObject().AddComponent<PostEffectOp>();
    LuaState lua;
    lua.DoString(R"(
        log = ''
        function pre() log = log .. '<' end
        function post() log = log .. '>' end
        function post2() log = log .. ']' end)");
    op->SetCallback(lua.GetFunction("pre"), lua.GetFunction("post"));
    Step();
    Step();
    // Replaces the second function and leaves the first in place, so the next frame logs "<]".
    op->SetPostRender(lua.GetFunction("post2"));
    Step();
    // An empty function clears the hook, and from here a frame logs just "]".
    op->SetPreRender(LuaFunction{});
    Step();
    GraphicsDevice::SetCurrent(nullptr);  // frames without a device still call them
    Step();
    GraphicsDevice::SetCurrent(gl);
    CommonVar::IsQuitApp = true;
    Step();
    lua.DoString("result = log");
    lua_getglobal(lua.L(), "result");
    // Two frames of "<>", one of "<]", then "]" with the first hook cleared and "]" without a
    // device; the quitting frame adds nothing.
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "<><><]]]");
    lua_pop(lua.L(), 1);
}

// Adds a temporary folder and a capturing camera. Capture sets the fields while the object is
// inactive because capturing starts with activation, and each frame step after that can write a
// picture.
class CaptureScreenTest : public EffectPixelTest {
protected:
    std::shared_ptr<CaptureScreen> Capture(const std::filesystem::path& folder, float lastTime, int frameRate = 20) {
        auto cam = MakeCamera();
        // A clear background has alpha 0, so what stays empty comes out transparent in the files.
        cam->backgroundColor = Color::clear();
        cam->gameObject().SetActive(false);
        auto c = cam->gameObject().AddComponent<CaptureScreen>();
        c->savePath = folder.string();
        c->lastTime = lastTime;
        c->frameRate = frameRate;
        cam->gameObject().SetActive(true);
        return c;
    }
    static std::vector<std::string> Files(const std::filesystem::path& folder) {
        std::vector<std::string> out;
        // A folder that was never created counts as empty, so a test fails on the comparison and
        // not on an exception.
        if (!std::filesystem::exists(folder)) return out;
        for (auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so names are sorted; the zero-padded numbers
        // then sort as numbers.
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir tmp;
};

TEST_F(CaptureScreenTest, WritesTransparentFramesNumberedFromZeroForItsLength) {
    auto additive = std::make_shared<Material>("KZ9/Particles/Additive");
    additive->SetColor("_TintColor", {1, 0.5f, 0, 0.5f});
    auto glow = Quad(additive, {0.5f, 0, 0}, 1);
    auto solid = Quad(Unlit({0, 0, 1, 1}), {-0.5f, 0, 1}, 1);
    const auto folder = tmp.path() / "frames";
    auto capture = Capture(folder, 0.12f);
    // Six steps for three expected files, so a capture that ran past its length would leave extra
    // ones.
    for (int i = 0; i < 6; ++i) Step();
    // 20 frames a second for 0.12 s: the frames at 0, 0.05 and 0.1 s.
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"frame0000.png", "frame0001.png", "frame0002.png"}));
    EXPECT_DOUBLE_EQ(player->time().deltaTime, 0.05) << "time runs at the capture's frame rate";
    // Swapping the shader on the shared material would change every object that uses it, so the
    // renderer gets its own copy.
    EXPECT_NE(glow->GetComponent<Renderer>()->sharedMaterial(), additive) << "an instance with the capture shader";
    EXPECT_EQ(glow->GetComponent<Renderer>()->sharedMaterial()->shaderName(), "Hidden/KZ9/ParticlesCapture/Additive");
    EXPECT_EQ(additive->shaderName(), "KZ9/Particles/Additive") << "the shared material stays";

    std::ifstream in(folder / "frame0001.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), {});
    // The size is a placeholder; loading the picture replaces it with 128 x 128.
    Texture2D picture(1, 1);
    ASSERT_TRUE(picture.LoadImage(png));
    EXPECT_EQ(picture.width(), 128);
    EXPECT_TRUE(Near(picture.GetPixel(5, 5), {0, 0, 0, 0})) << "the background stays transparent";
    EXPECT_TRUE(Near(picture.GetPixel(32, 64), {0, 0, 255, 255}));
    const Color32 light = picture.GetPixel(96, 64);
    // The tint's colour is scaled by its alpha of 0.5: red 1 * 0.5 gives 128 and green 0.5 * 0.5
    // gives 64.
    EXPECT_TRUE(Near(light, {128, 64, 0, 128}, 4)) << "the additive light, its strength as alpha";
    // Set to a file path, this variable keeps a copy of the frame for viewing, since the temporary
    // folder does not outlast the test.
    if (const char* keep = std::getenv("KZ9_KEEP_CAPTURE")) std::filesystem::copy_file(folder / "frame0001.png", keep,
                                                                                         std::filesystem::copy_options::overwrite_existing);
}

TEST_F(CaptureScreenTest, ALengthOfZeroWritesTheFirstFrameOnly) {
    const auto folder = tmp.path() / "one";
    Capture(folder, 0);
    // The frame at time 0 still lies within a length of 0, while the next one, 0.05 s later, is
    // past it.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(Files(folder), std::vector<std::string>{"frame0000.png"});
}

TEST_F(CaptureScreenTest, AFrameThatCannotBeWrittenIsLoggedAndCaptureGoesOn) {
    const auto folder = tmp.path() / "later";
    // The unnamed stream closes at the end of the statement, leaving an ordinary file where the
    // folder would have to be created.
    std::ofstream(folder) << "a file where the folder should be";
    // One second at 20 frames a second leaves capture running through all four steps of this test.
    auto capture = Capture(folder, 1);
    Step();
    Step();
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "frame0000.png"));
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "frame0001.png"));
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    Step();
    Step();
    // Numbers follow the frames and not the files written: the two failures used up 0 and 1, so
    // the next files are 2 and 3.
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"frame0002.png", "frame0003.png"}));
    EXPECT_EQ(capture->nextFrame(), 4);
}

TEST_F(CaptureScreenTest, TheDefaultFolderIsBesideTheProject) {
    auto project = tmp.path() / "project" / "Assets";
    std::filesystem::create_directories(project);
    Device::Profile().dataPath = project.string();
    // Made without a game object, since SavePath needs only the data path and the field.
    CaptureScreen c;
    // The data path is the Assets folder inside the project, so the default is two levels up from
    // it, and asking for the path also creates the folder.
    EXPECT_EQ(c.SavePath(), std::filesystem::absolute(tmp.path() / "EffectCaptures"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "EffectCaptures"));
    c.savePath = (tmp.path() / "mine").string();
    EXPECT_EQ(c.SavePath(), tmp.path() / "mine");
}

}  // namespace
}  // namespace kz9::test
