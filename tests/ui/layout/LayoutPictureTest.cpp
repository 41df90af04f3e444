// The layout widgets drawn on the OpenGL ES device: an auto-size grid of coloured rows beside an
// open multi-select dropdown, compared with tests/ui/reference/layout-widgets.png within the
// rasterizer's rounding, and probed where the layout puts each cell. KZ9_UPDATE_REFERENCE=1 writes
// the reference anew; every run writes what it drew into the build folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/graphics/Font.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"
#include "ui/layout/MultiFuncDropdown.h"

namespace kz9::test {
namespace {

using namespace engine;

// Binary mode keeps the PNG bytes free of newline translation. A file that cannot be opened yields
// an empty string and no error, so the caller has to check what it got; the test does so by
// asserting the result of LoadImage.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Indexed by cell number, both when BuildGrid paints the cells and when the probes look up the
// expected colour. A sixth cell would need a sixth entry here.
const Color kCellColours[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.25f, 0.4f, 0.95f, 1},
                              {0.95f, 0.85f, 0.2f, 1}, {0.85f, 0.3f, 0.85f, 1}};

class LayoutPictureTest : public GuiFixture {
protected:
    // Without a device the skip returns from SetUp at once, so the font, grid and dropdown stay
    // null and the test body does not run. GoogleTest still calls TearDown, which therefore has to
    // work with an empty device pointer.
    void SetUp() override {
        GuiFixture::SetUp();
        try {
            device = GlesDevice::CreateHeadless();
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no OpenGL ES device: " << e.what();
        }
        // The reference picture, the width check and the pixel allowance at the end of the test
        // all depend on this 320 x 240 screen.
        Device::Profile().screenWidth = 320;
        Device::Profile().screenHeight = 240;
        font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        BuildGrid();
        BuildDropdown();
    }
    // The order matters: the device stops being current first, the GUI fixture is torn down while
    // the device object still exists, and the device is destroyed last. Resetting it earlier would
    // leave the current-device pointer dangling.
    void TearDown() override {
        GraphicsDevice::SetCurrent(nullptr);
        GuiFixture::TearDown();
        device.reset();
    }
    std::shared_ptr<GameObject> Box(const std::string& name, glm::vec2 pos, glm::vec2 size, Color c,
                                    const std::shared_ptr<GameObject>& parent = nullptr) {
        auto go = Ui(name, pos, size, parent);
        go->AddComponent<Image>()->set_color(c);
        return go;
    }
    std::shared_ptr<Text> Label(const std::string& text, const std::shared_ptr<GameObject>& parent, glm::vec2 size) {
        auto t = Ui("Label", {0, 0}, size, parent)->AddComponent<Text>();
        t->set_font(font);
        t->set_fontSize(14);
        t->set_color(Color::white());
        t->set_alignment(TextAnchor::MiddleLeft);
        t->set_text(text);
        return t;
    }
    // Left: rows of individual heights in two columns; the grid still decides x.
    void BuildGrid() {
        // The two columns fill the width of 140 exactly: 5 padding + 60 cell + 10 spacing + 60
        // cell + 5 padding.
        grid = Box("Grid", {-80, 0}, {140, 220}, {0.15f, 0.15f, 0.18f, 1});
        for (int i = 0; i < 5; ++i) Box("Cell " + std::to_string(i), {0, 0}, {10, 10}, kCellColours[i], grid);
        auto g = grid->AddComponent<AutoSizeGridLayoutGroup>();
        g->cellSize = {60, 20};
        g->spacing = {10, 6};
        g->padding = {5, 5, 5, 5};
        g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = 2;
        // One length per cell in child order, used in place of the height of 20 in cellSize. The
        // cells stack down the y axis even though they alternate between two columns, so cell 1
        // starts below cell 0 and not beside it.
        g->CellValueArray = {20, 40, 30, 10, 50};
        layout = g;
    }
    // Right: an open dropdown with options 1 and 3 selected.
    void BuildDropdown() {
        auto dd = Box("Dropdown", {80, 90}, {140, 24}, {0.3f, 0.3f, 0.35f, 1});
        auto caption = Label("", dd, {120, 24});
        auto tmpl = Box("Template", {0, -70}, {140, 110}, {0.2f, 0.2f, 0.24f, 1}, dd);
        auto content = Ui("Content", {0, 0}, {140, 110}, Ui("Viewport", {0, 0}, {140, 110}, tmpl));
        auto item = Ui("Item", {0, 40}, {140, 24}, content);
        auto check = Box("Check", {-55, 0}, {14, 14}, {0.3f, 0.9f, 0.4f, 1}, item);
        auto label = Label("", item, {90, 24});
        RectOf(label->gameObject())->set_anchoredPosition({15, 0});
        item->AddComponent<Toggle>()->graphic = check->GetComponent<Image>();
        // The template is complete and hidden before the dropdown component is added, so the
        // picture shows the opened list and not the template behind it.
        tmpl->SetActive(false);
        dropdown = dd->AddComponent<MultiFuncDropdown>();
        dropdown->templateRect = RectOf(*tmpl);
        dropdown->captionText = caption;
        dropdown->AddOptions({"Sword", "Shield", "Bow", "Staff"});
        // Sets bits 1 and 3, a mask of 2 + 8 = 10. It comes before Show(), so the list opens with
        // those two check marks already on.
        dropdown->SelectIndexList("1_3");
        dropdown->Show();
    }
    // The drawn pixel at a point given from the grid's top-left corner (screen pixels, y down).
    Color32 GridPixel(const Texture2D& t, float x, float y) const {
        // Corner 1 is the top-left one. World y grows upwards, so a distance down from the corner
        // is subtracted: a probe at y 15 reads the row 15 below tl.y. The casts cut the result to
        // a whole pixel.
        auto tl = RectOf(*grid)->GetWorldCorners()[1];
        return t.GetPixel(static_cast<int>(tl.x + x), static_cast<int>(tl.y - y));
    }

    std::unique_ptr<GlesDevice> device;
    std::shared_ptr<Font> font;
    std::shared_ptr<GameObject> grid;
    std::shared_ptr<AutoSizeGridLayoutGroup> layout;
    std::shared_ptr<MultiFuncDropdown> dropdown;
};

TEST_F(LayoutPictureTest, GridRowsAndOpenDropdownMatchTheirPicture) {
    // The first step runs before the device is made current. The second runs with the device
    // current and frame submission requested, and its output is what ReadPixels fetches.
    Step();
    GraphicsDevice::SetCurrent(device.get());
    RenderStep::SubmitEveryFrame();
    Step();
    // Five lengths add up to 20 + 40 + 30 + 10 + 50 = 150, and the four gaps of 6 between them
    // make 174. The padding of 5 at either end is not part of AllLen.
    EXPECT_FLOAT_EQ(layout->AllLen, 150 + 4 * 6);
    EXPECT_EQ(dropdown->GetSelectIndexList(), "1_3_");
    // The 1 x 1 size is a placeholder that ReadPixels replaces with the frame's size, as the width
    // check confirms.
    Texture2D drawn(1, 1);
    ASSERT_TRUE(device->ReadPixels(nullptr, drawn));
    ASSERT_EQ(drawn.width(), 320);
    const std::filesystem::path out = std::filesystem::path(KZ9_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(FrameCapture::WritePng(*device, nullptr, out / "layout-widgets.png"));

    // Each cell's colour where the layout put it: x by column, y stacked by the cell lengths.
    struct Probe {
        float x, y;
        int cell;
    };
    // Column centres are 5 + 30 = 35 and 5 + 60 + 10 + 30 = 105. Down the y axis the cells cover
    // 5-25, 31-71, 77-107, 113-123 and 129-179, each starting 6 below the end of the one before,
    // so every probe lies well inside its cell.
    const Probe probes[] = {{35, 15, 0}, {105, 50, 1}, {35, 92, 2}, {105, 118, 3}, {35, 150, 4}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.cell);
        Color32 got = GridPixel(drawn, p.x, p.y);
        Color32 want = kCellColours[p.cell].ToColor32();
        EXPECT_NEAR(got.r, want.r, 3);
        EXPECT_NEAR(got.g, want.g, 3);
        EXPECT_NEAR(got.b, want.b, 3);
    }

    const std::string reference = std::string(KZ9_SOURCE_DIR) + "/tests/ui/reference/layout-widgets.png";
    // A value starting with '1' selects this branch; unset or '0' goes on to the comparison. The
    // skip leaves the test here, because comparing the frame with a file just written from it
    // would prove nothing.
    if (const char* update = std::getenv("KZ9_UPDATE_REFERENCE"); update && *update == '1') {
        ASSERT_TRUE(FrameCapture::WritePng(*device, nullptr, reference));
        GTEST_SKIP() << "reference written: " << reference;
    }
    Texture2D want(1, 1);
    ASSERT_TRUE(want.LoadImage(ReadFile(reference))) << "no reference picture at " << reference;
    ASSERT_EQ(want.width(), drawn.width());
    ASSERT_EQ(want.height(), drawn.height());
    int off = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            Color32 a = drawn.GetPixel(x, y), b = want.GetPixel(x, y);
            // A pixel counts once when its worst colour channel differs by more than 24 of 255,
            // which lets small rounding differences at edges and glyphs pass. Alpha is not
            // compared.
            off += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 24;
        }
    // Integer division allows 320 * 240 / 500 = 153 differing pixels, about 0.2 percent of the
    // picture.
    EXPECT_LE(off, drawn.width() * drawn.height() / 500) << off << " pixels differ";
}

}  // namespace
}  // namespace kz9::test
