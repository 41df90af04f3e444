/*
 * Parses templates from JSON text and builds object trees from them in the world of the fixture's
 * Player. The fixture registers two component kinds, one that records what it sees on waking and
 * one whose factory throws, and the tests name these kinds in their JSON. They check that a tree
 * is complete before its components wake, that malformed text is refused while parsing, and that a
 * failure while building leaves no trace of what was already made.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace kz9::engine {
namespace {

// Records what it saw when it woke: its settings and whether its object's children already existed.
class Probe : public Component {
public:
    std::string label;
    // -1 means that Awake has not run, which 0 could not tell from an object without children.
    int childrenAtAwake = -1;
    void Awake() override { childrenAtAwake = transform().childCount(); }
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        TemplateRegistry::Register("TestProbe", [](GameObject& go, const boost::json::object& s) {
            auto p = go.AddComponent<Probe>();
            // The label is optional and stays empty when left out. It is set after AddComponent
            // has returned, so a wake during that call would not see it.
            if (auto* l = s.if_contains("label")) p->label = std::string(l->as_string());
        });
        TemplateRegistry::Register("TestFails", [](GameObject&, const boost::json::object&) {
            throw std::runtime_error("bad colour");
        });
    }
    Player player{std::make_shared<ManualClock>()};
};

TEST_F(TemplateTest, BuildsTheTreeThenWakesIt) {
    auto t = Template::Parse(R"({
        "name": "Panel", "layer": 5,
        "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
        "components": [ { "kind": "TestProbe", "settings": { "label": "root" } } ],
        "children": [
            { "name": "A", "components": [ { "kind": "TestProbe" } ] },
            { "name": "B", "active": false, "children": [ { "name": "Deep" } ] }
        ] })", "panel");
    auto root = t->Instantiate();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "Panel");
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(root->layer(), 5);
    EXPECT_FLOAT_EQ(root->transform().localPosition().y, 2.f);
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 2.f);
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.f, 1e-3);
    ASSERT_EQ(root->transform().childCount(), 2);
    EXPECT_EQ(root->transform().GetChild(0).gameObject().name(), "A");
    auto& b = root->transform().GetChild(1).gameObject();
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(b.transform().GetChild(0).gameObject().name(), "Deep");
    auto probe = root->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->label, "root");
    EXPECT_EQ(probe->childrenAtAwake, 2) << "Awake ran before the children were made";

    // A second instance is a separate tree under a given parent.
    auto parent = GameObject::Create("Holder");
    // The parsed template serves a second time here, so Instantiate must not use it up.
    auto copy = t->Instantiate(parent);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    EXPECT_NE(copy, root);
}

TEST_F(TemplateTest, MalformedTemplatesAreRefusedWithTheNodePath) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // Each text has one fault, and the fragment must occur in the message. The last case is about
    // the node path: the fault sits in child C of P, and the message has to hold P/C[0].
    for (auto& c : std::vector<Case>{
             {"not json", "not JSON"},
             {"[1]", "must be an object"},
             {R"({"name": 3})", "\"name\""},
             {R"({"layer": 40})", "\"layer\""},
             {R"({"transform": {"position": [1, 2]}})", "position"},
             {R"({"transform": {}, "rect": {}})", "not both"},
             {R"({"components": [{"settings": {}}]})", "\"kind\""},
             {R"({"colour": 1})", "unknown key"},
             {R"({"name": "P", "children": [{"name": "C", "active": "yes"}]})", "P/C[0]"},
         }) {
        try {
            Template::Parse(c.json, "t");
            // This records the failure without throwing, so the other cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.json << " -> " << e.what();
        }
    }
}

TEST_F(TemplateTest, FailedInstantiationLeavesNothingInTheScene) {
    auto rootsBefore = player.world().roots().size();
    struct Case {
        const char* json;
        const char* fragment;
    };
    for (auto& c : std::vector<Case>{
             {R"({"name": "P", "children": [{"name": "C", "components": [{"kind": "NoSuchKind"}]}]})", "NoSuchKind"},
             {R"({"name": "P", "children": [{"name": "C", "components": [{"kind": "TestFails"}]}]})", "bad colour"},
         }) {
        // Parsing stands outside the try block because both texts are well formed: an unknown kind
        // and a throwing factory only come up in Instantiate.
        auto t = Template::Parse(c.json, "t");
        try {
            t->Instantiate();
            ADD_FAILURE() << "instantiated: " << c.json;
        } catch (const std::runtime_error& e) {
            // The failing component sits on C, below P, so the message must carry both the cause
            // and the path to the node.
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("P/C"), std::string::npos) << e.what();
        }
        // Nothing half-built may stay: neither an extra root nor an object that can still be found
        // by name.
        EXPECT_EQ(player.world().roots().size(), rootsBefore) << c.json;
        EXPECT_FALSE(GameObject::Find("P"));
    }
}

}  // namespace
}  // namespace kz9::engine
