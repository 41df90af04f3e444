// The small grass components: PushGrass and CustomPigmentMap feed the shaders' globals, Batch
// counts and static-batches its tiles.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsFixture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "render/grass/Batch.h"
#include "render/grass/PushGrass.h"

namespace kz9::test {
namespace {

using engine::Shader;

// Runs the grass components for a frame or two, or calls them directly, and looks at what they
// leave behind. PushGrass and CustomPigmentMap are judged by the global shader properties they
// write, which GlobalFloat and HasGlobal look up by name. Those globals are shared between
// objects, so the pusher test resets them before each case. Batch is judged by its tile counts and
// by the combined meshes it builds at its start.
float GlobalFloat(const char* name, float absent = -1) {
    auto* v = Shader::Globals().Get<float>(engine::PropertyToID(name));
    // A property that was never set gives -1 by default, which keeps it apart from one that was
    // set to 0.
    return v ? *v : absent;
}
bool HasGlobal(const char* name) { return Shader::Globals().Has(engine::PropertyToID(name)); }

class GrassHelpersTest : public GraphicsFixture {};

TEST_F(GrassHelpersTest, PushersWriteTheirOwnSetAndZeroOnlyItsStrengthWhenDisabled) {
    struct Case {
        bool character;
        const char *strength, *radius, *pos, *other;
    };
    for (const Case& c : {Case{true, "_PushStrength", "_PushRadius", "_CharacterPos", "_PushStrength2"},
                         Case{false, "_PushStrength2", "_PushRadius2", "_PushPos2", "_PushStrength"}}) {
        SCOPED_TRACE(c.strength);
        // Clears what the previous case wrote; otherwise the check that the other set is absent
        // would find its leftovers.
        Shader::ResetGlobals();
        auto go = engine::GameObject::Create("Pusher");
        go->transform().set_position({1, 2, 3});
        auto push = go->AddComponent<PushGrass>();
        push->useForCharacter = c.character;
        push->pushStrength = 0.7f;
        push->pushRadius = 2.5f;
        Step();
        EXPECT_EQ(GlobalFloat(c.strength), 0.7f);
        EXPECT_EQ(GlobalFloat(c.radius), 2.5f);
        auto* pos = Shader::Globals().Get<glm::vec4>(engine::PropertyToID(c.pos));
        ASSERT_TRUE(pos);
        EXPECT_EQ(*pos, glm::vec4(1, 2, 3, 0));
        EXPECT_FALSE(HasGlobal(c.other));
        go->transform().set_position({4, 5, 6});
        Step();
        EXPECT_EQ(*Shader::Globals().Get<glm::vec4>(engine::PropertyToID(c.pos)), glm::vec4(4, 5, 6, 0));
        // No frame is stepped after this, so the strength must drop to 0 as part of disabling. The
        // radius stays as it was.
        push->set_enabled(false);
        EXPECT_EQ(GlobalFloat(c.strength), 0.f);
        EXPECT_EQ(GlobalFloat(c.radius), 2.5f);
        EXPECT_FALSE(HasGlobal(c.other));
        engine::DestroyImmediate(go);
    }
}

TEST_F(GrassHelpersTest, PigmentMapGoesToTheShadersOnlyWithATexture) {
    auto go = engine::GameObject::Create("Terrain");
    go->SetActive(false);
    auto pigment = go->AddComponent<CustomPigmentMap>();
    pigment->terrainsCorner = {-10, 3, -20};
    pigment->terrainsWidth = 40;
    pigment->terrainsLength = 60;
    go->SetActive(true);
    EXPECT_FALSE(HasGlobal("_PigmentTrans"));
    auto tex = std::make_shared<engine::Texture2D>(4, 4);
    pigment->pigmentMap = tex;
    // The map is handed over on enabling, so a texture assigned later takes effect after switching
    // off and on.
    pigment->set_enabled(false);
    pigment->set_enabled(true);
    // Packs corner x, corner z, width and length; the corner's height of 3 is left out.
    EXPECT_EQ(*Shader::Globals().Get<glm::vec4>(engine::PropertyToID("_PigmentTrans")), glm::vec4(-10, -20, 40, 60));
    EXPECT_EQ(*Shader::Globals().Get<std::shared_ptr<engine::Texture>>(engine::PropertyToID("_PigmentMap")), tex);
}

TEST_F(GrassHelpersTest, BatchCountsTilesAndRefusesATileSizeOfZero) {
    struct Case {
        float size, tile;
        int num;
    };
    // A part of a tile counts as a whole one: 310 / 20 = 15.5 gives 16 and 19.5 / 20 gives 1,
    // while 300 / 20 stays at exactly 15.
    for (const Case& c : {Case{300, 20, 15}, Case{310, 20, 16}, Case{0, 20, 0}, Case{19.5f, 20, 1}, Case{1, 0.25f, 4}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Batch::GetNum(c.size, c.tile), c.num);
    }
    // NaN is neither above nor below 0, so a plain test for values at or below 0 would let it
    // through.
    for (float bad : {0.f, -5.f, std::nanf("")}) EXPECT_THROW(Batch::GetNum(300, bad), std::invalid_argument);
    // The tile size is valid here, but the count would not fit in an int.
    EXPECT_THROW(Batch::GetNum(3e30f, 1), std::invalid_argument);

    auto b = engine::GameObject::Create("Batch")->AddComponent<Batch>();
    b->SizeX = 310;
    b->Init(false);
    EXPECT_EQ(b->_numX, 16);
    EXPECT_EQ(b->_numZ, 15);
    // 16 tiles along x times 15 along z.
    EXPECT_EQ(b->AllTile, 240);
    b->TileSizeZ = 0;
    // Emptied so that an error found below must come from the second Init, which logs and sets the
    // count to 0 instead of throwing.
    engine::Console::Clear();
    b->Init(false);
    EXPECT_EQ(b->AllTile, 0);
    EXPECT_FALSE(engine::Console::Lines(engine::LogChannel::Error).empty());
}

TEST_F(GrassHelpersTest, BatchCombinesEachGroupWhenPlayStarts) {
    auto green = Unlit(engine::Color::green());
    auto red = Unlit(engine::Color::red());
    auto root = engine::GameObject::Create("Scenery");
    auto b = root->AddComponent<Batch>();
    BatchTile tile;
    BatchDC stones, flowers;
    for (int i = 0; i < 3; ++i) stones.gos.push_back(MakeObject("stone", engine::Mesh::Cube(), green, {float(i), 0, 0}));
    for (int i = 0; i < 2; ++i) flowers.gos.push_back(MakeObject("flower", engine::Mesh::Cube(), red, {0, float(i), 0}));
    // The groups are copied but the copies refer to the same objects, so stones can still be used
    // for the checks below.
    tile.dcs = {stones, flowers};
    b->Tiles = {tile};
    Step();  // Start
    ASSERT_EQ(b->batches().size(), 2u);
    // The single stones stop being drawn, since the combined mesh now shows them.
    for (auto& go : stones.gos) EXPECT_TRUE(go->GetComponent<engine::MeshRenderer>()->forceRenderingOff);
    auto combined = b->batches()[0]->GetComponent<engine::MeshFilter>()->sharedMesh;
    EXPECT_EQ(combined->vertexCount(), 3 * engine::Mesh::Cube()->vertexCount());
}

}  // namespace
}  // namespace kz9::test
