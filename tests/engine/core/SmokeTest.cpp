// Temporary smoke test, replaced by the life-moment tests.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

using namespace kz9::engine;

namespace {
// Callbacks append their own names to a log the test owns, so one vector shows which ran and in
// what order. The component keeps a bare pointer, so the log must outlive it.
struct Counter : Component {
    std::vector<std::string>* log;
    explicit Counter(std::vector<std::string>* l) : log(l) {}
    void Awake() override { log->push_back("Awake"); }
    void Start() override { log->push_back("Start"); }
    void Update() override { log->push_back("Update"); }
    void OnDestroy() override { log->push_back("OnDestroy"); }
};
}  // namespace

TEST(CoreSmoke, StepsFrames) {
    auto clock = std::make_shared<ManualClock>();
    Player p(clock);
    p.set_fixedFrameTime(1.0 / 60);
    std::vector<std::string> log;
    auto go = GameObject::Create("a");
    go->AddComponent<Counter>(&log);
    p.Step();
    p.Step();
    // The object stays in the loop until the next Step, which still runs its Update before
    // OnDestroy: three steps give three Updates.
    Destroy(go);
    p.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "Start", "Update", "Update", "Update", "OnDestroy"}));
    EXPECT_TRUE(go->IsDestroyed());
}
