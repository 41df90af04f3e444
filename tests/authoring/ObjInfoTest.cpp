// Placed objects: the record found for type and id, the object's name and the model shown under it.
#include <gtest/gtest.h>

#include "authoring/AuthoringPaths.h"
#include "authoring/ObjInfo.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using engine::LogChannel;

// Checks how a placed object turns its Type and TypeId into a record, a name and a model. Init
// looks the id up in the table of that type, names the game object, and builds the model from the
// template file that the record's Prefab names, as a child of the object. One ObjInfo is reused
// through a test, so each Init must also remove what the previous one left. The tables and the
// wolf template live in a temporary folder, which SetUp makes the data folder before the object is
// created.
class ObjInfoTest : public test::EngineTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so the engine set-up has to be called by hand,
        // and before any game object is created.
        EngineTest::SetUp();
        dir_.Write("p/GameLua/Config/Excel/dt_monster.lua",
                   "LC={\"id\",\"name\",\"Prefab\"}\n"
                   "L1={1010203,\"狼\",\"Monster/wolf\"}\n"
                   "L1={1010204,\"熊\",\"Monster/missing\"}\n"
                   "L1={1010205,\"影\"}\n");
        // These tables have columns but no rows, so a lookup in them finds nothing although the
        // file can be read.
        for (const char* t : {"dt_npc.lua", "dt_collect.lua", "dt_transport.lua"})
            dir_.Write(std::string("p/GameLua/Config/Excel/") + t, "LC={\"id\",\"name\",\"Prefab\"}\n");
        dir_.Write("p/client/Assets/Resources/Monster/wolf.tmpl",
                   R"({"name": "wolf", "children": [{"name": "head"}]})");
        AuthoringPaths::DataFolder = (dir_ / "p/client/Assets").string();
        obj_ = engine::GameObject::Create("obj")->AddComponent<ObjInfo>();
    }

    test::TempDir dir_;
    std::shared_ptr<ObjInfo> obj_;
};

TEST_F(ObjInfoTest, NamesAndModelsByRecord) {
    // The name comes from the record, or from the type when there is no record: monster 999 is
    // called "怪物". A record can exist without a model, and only a model path that cannot be loaded
    // is logged.
    struct Case {
        ObjType type;
        std::int32_t id;
        const char* name;
        bool record, model, logged;
    } cases[] = {
        {ObjType::怪物, 1010203, "狼", true, true, false},
        {ObjType::怪物, 1010204, "熊", true, false, true},   // the template file is missing
        {ObjType::怪物, 1010205, "影", true, false, false},  // no model path
        {ObjType::怪物, 999, "怪物", false, false, false},
        {ObjType::出生点, 0, "出生点", false, false, false},
        {ObjType::Npc, 1010203, "Npc", false, false, false},  // the id is a monster's, not an NPC's
    };
    // The order matters: the second case starts with the wolf from the first still attached, and
    // Init has to take it away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is checked for each case, so the missing model's message must not carry over
        // into the next one.
        engine::Console::Clear();
        obj_->Type = c.type;
        obj_->TypeId = c.id;
        obj_->Init();
        EXPECT_EQ(obj_->gameObject().name(), c.name);
        EXPECT_EQ(obj_->config.has_value(), c.record);
        EXPECT_EQ(obj_->CachedGo != nullptr, c.model);
        EXPECT_EQ(obj_->Prefab != nullptr, c.model);
        // Every Init starts from an empty object: one model at most.
        EXPECT_EQ(obj_->transform().childCount(), c.model ? 1 : 0);
        EXPECT_EQ(engine::Console::Contains(LogChannel::Error, "Monster/missing"), c.logged);
    }
}

TEST_F(ObjInfoTest, ModelTurnsAboutTheVerticalAxis) {
    obj_->Type = ObjType::怪物;
    obj_->TypeId = 1010203;
    // Init applies this angle to the model it makes, so it has to be set first.
    obj_->YRotation = 90;
    obj_->Init();
    ASSERT_TRUE(obj_->CachedGo);
    EXPECT_EQ(obj_->CachedGo->name(), "wolf");
    EXPECT_EQ(obj_->CachedGo->transform().localPosition(), glm::vec3(0));
    // The angle is read back from a floating-point rotation, hence the tolerance.
    EXPECT_NEAR(obj_->CachedGo->transform().localEulerAngles().y, 90, 1e-3);
    // Turns the existing model directly, without another Init. The value is the new angle, not an
    // addition: 90 becomes 270, not 360.
    obj_->UpdateYRotation(270);
    EXPECT_NEAR(obj_->CachedGo->transform().localEulerAngles().y, 270, 1e-3);
    EXPECT_EQ(obj_->config->Prefab, "Monster/wolf");

    // Without a model there is nothing to turn.
    obj_->Type = ObjType::出生点;
    obj_->Init();
    obj_->UpdateYRotation(10);
    EXPECT_EQ(obj_->transform().childCount(), 0);
}

TEST_F(ObjInfoTest, ModelPathsStayInsideTheDataFolder) {
    // Replaces the table from SetUp with one path that climbs out through "../" parts and one
    // absolute path. The Clear below makes the next Init read this version.
    dir_.Write("p/GameLua/Config/Excel/dt_monster.lua",
               "LC={\"id\",\"name\",\"Prefab\"}\nL1={1010206,\"越\",\"../../../escape\"}\nL1={1010207,\"根\",\"/etc/x\"}\n");
    dir_.Write("escape.tmpl", R"({"name": "escape"})");
    MonsterTypeAttribute::Clear();
    for (std::int32_t id : {1010206, 1010207}) {
        obj_->Type = ObjType::怪物;
        obj_->TypeId = id;
        obj_->Init();
        EXPECT_FALSE(obj_->CachedGo) << id;
    }
}

}  // namespace
}  // namespace kz9
