// The loading screen drawn on the OpenGL ES device and compared with its reference picture
// (tests/startup/reference/loading-screen.png), within a tolerance that survives the rasterizer's
// rounding. KZ9_UPDATE_REFERENCE=1 writes the reference anew; every run writes what it drew into
// the build folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Template.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Text.h"
#include "startup/FirstLang.h"
#include "startup/FirstLoadingView.h"
#include "startup/FirstUtil.h"

namespace kz9::test {
namespace {

using namespace engine;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LoadingScreenPictureTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        try {
            device = GlesDevice::CreateHeadless();
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no OpenGL ES device: " << e.what();
        }
        // A quarter of the phone's screen keeps the picture small.
        Device::Profile().screenWidth = 270;
        Device::Profile().screenHeight = 480;
        canvas->set_scaleFactor(0.25f);
        FirstLang::Apply("FIRST_MSG_30=Checking==for updates\nFIRST_MSG_31=Please wait\nFIRST_MSG_32=Clear\n");
        FirstUtil::PackVersion = "1.0.0";
        FirstUtil::OutVersion = "1.0.1";
        FirstUtil::ReleaseInvoker = [](std::function<void()>) {};
        auto uiRoot = Ui("UIParent", {0, 0}, {0, 0});
        RectOf(*uiRoot)->Stretch();
        screen = Template::Parse(ReadText(std::string(KZ9_SOURCE_DIR) + "/examples/demo/loading/FirstLoadingView.tmpl"),
                                 "FirstLoadingView")->Instantiate(uiRoot);
        RectOf(*screen)->Stretch();
        // The game font the start-up gives the screen's texts (the demo packs this one).
        auto font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        for (auto& text : screen->GetComponentsInChildren<Text>(true)) text->set_font(font);
        view = screen->AddComponent<FirstLoadingView>();
    }
    void TearDown() override {
        GraphicsDevice::SetCurrent(nullptr);
        GuiFixture::TearDown();
        device.reset();
    }
    std::unique_ptr<GlesDevice> device;
    std::shared_ptr<GameObject> screen;
    std::shared_ptr<FirstLoadingView> view;
};

TEST_F(LoadingScreenPictureTest, MatchesItsReferencePicture) {
    view->SetUiVisble(true);
    view->SetLoadInfo("Downloading lua_first.ab");
    view->SetOutVersion("1.0.1");
    view->SetLoadPercent(40);
    Step();
    GraphicsDevice::SetCurrent(device.get());
    RenderStep::SubmitEveryFrame();
    Step();
    Texture2D drawn(1, 1);
    ASSERT_TRUE(device->ReadPixels(nullptr, drawn));
    ASSERT_EQ(drawn.width(), 270);
    const std::filesystem::path out = std::filesystem::path(KZ9_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(FrameCapture::WritePng(*device, nullptr, out / "loading-screen.png"));

    const std::string reference = std::string(KZ9_SOURCE_DIR) + "/tests/startup/reference/loading-screen.png";
    if (const char* update = std::getenv("KZ9_UPDATE_REFERENCE"); update && *update == '1') {
        ASSERT_TRUE(FrameCapture::WritePng(*device, nullptr, reference));
        GTEST_SKIP() << "reference written: " << reference;
    }
    Texture2D want(1, 1);
    ASSERT_TRUE(want.LoadImage(ReadText(reference))) << "no reference picture at " << reference;
    ASSERT_EQ(want.width(), drawn.width());
    ASSERT_EQ(want.height(), drawn.height());
    // Rounding moves a channel by a step or two and an edge pixel by more; a changed screen moves
    // whole areas (the texts drawn as boxes instead of glyphs differ in about 1% of the pixels).
    int off = 0, lit = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            Color32 a = drawn.GetPixel(x, y), b = want.GetPixel(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            off += d > 24;
            lit += (b.r | b.g | b.b) > 16;
        }
    const int pixels = drawn.width() * drawn.height();
    EXPECT_LE(off, pixels / 500) << off << " of " << pixels << " pixels differ";
    EXPECT_GT(lit, pixels / 50) << "the reference is nearly black: it shows no screen";
}

}  // namespace
}  // namespace kz9::test
