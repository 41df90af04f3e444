/*
 * Exercises the single-instance base by adding components to game objects and reading the static
 * registration of their type. AddComponent leads to Awake, where the first instance registers and
 * a later one is refused with a logged exception. Destroying the registered instance frees the
 * slot for a new one, while destroying a refused one leaves it alone. Ordinary destruction waits
 * for the end of the frame, so tests step a frame before they check its effects.
 */
#include <gtest/gtest.h>

#include "engine/core/StaticState.h"
#include "scripting/SingletonBehaviour.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

// Two single-instance types, as the start-up driver and the Lua host are.
struct Driver : SingletonBehaviour<Driver> {
    int ownAwakeSteps = 0;
    // The base call comes first because it decides whether this instance may register. On a
    // refusal it leaves by an exception, so the increment is never reached and ownAwakeSteps stays
    // 0.
    void Awake() override {
        SingletonBehaviour::Awake();
        ++ownAwakeSteps;
    }
};
struct Host : SingletonBehaviour<Host> {};
struct Part : Component {};

class Singletons : public EngineTest {};

TEST_F(Singletons, FirstInstanceRegisters) {
    EXPECT_FALSE(Driver::Exists());
    EXPECT_EQ(Driver::Instance(), nullptr);
    auto d = GameObject::Create("driver")->AddComponent<Driver>();
    EXPECT_TRUE(Driver::Exists());
    EXPECT_EQ(Driver::Instance(), d);
    EXPECT_TRUE(Driver::Active());
    EXPECT_EQ(d->ownAwakeSteps, 1);
    EXPECT_FALSE(Host::Exists()) << "each type has its own registration";
    auto h = GameObject::Create("host")->AddComponent<Host>();
    EXPECT_EQ(Host::Instance(), h);
    EXPECT_EQ(Driver::Instance(), d);
}

TEST_F(Singletons, SecondInstanceIsRefusedAndTheFirstKeepsWorking) {
    auto first = GameObject::Create("a")->AddComponent<Driver>();
    auto second = GameObject::Create("b")->AddComponent<Driver>();
    auto lines = Console::Lines(LogChannel::Exception);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& text = lines[0].text;
    EXPECT_NE(text.find("not allowed"), std::string::npos) << text;
    const std::string tail = "kz9::test::(anonymous namespace)::Driver.";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "ends with the full type name and a full stop";
    EXPECT_EQ(second->ownAwakeSteps, 0) << "the derived creation steps are skipped";
    EXPECT_FALSE(second->enabled());
    EXPECT_EQ(Driver::Instance(), first);
    // The refused one can be destroyed without unregistering the first.
    Destroy(std::static_pointer_cast<Component>(second));
    StepFrames(1);
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_EQ(Driver::Instance(), first);
    EXPECT_TRUE(Driver::Exists());
}

TEST_F(Singletons, ActiveNeedsAnActiveObject) {
    auto go = GameObject::Create("a");
    go->AddComponent<Driver>();
    // Deactivating the object keeps the registration: Exists stays true and only Active follows
    // the object's state.
    go->SetActive(false);
    EXPECT_TRUE(Driver::Exists());
    EXPECT_FALSE(Driver::Active());
    go->SetActive(true);
    EXPECT_TRUE(Driver::Active());
}

TEST_F(Singletons, DestructionUnregistersAndAllowsANewInstance) {
    auto go = GameObject::Create("a");
    auto d = go->AddComponent<Driver>();
    Destroy(go);
    // Destroy only schedules the removal, so the slot is still taken here, and a new instance can
    // register only after the step below.
    EXPECT_TRUE(Driver::Exists()) << "until the end of the frame";
    StepFrames(1);
    EXPECT_FALSE(Driver::Exists());
    EXPECT_EQ(Driver::Instance(), nullptr);
    auto again = GameObject::Create("b")->AddComponent<Driver>();
    EXPECT_EQ(Driver::Instance(), again);
    EXPECT_TRUE(Console::Lines(LogChannel::Exception).empty());
}

TEST_F(Singletons, DestroyImmediateUnregistersAtOnceButDestroysAtTheEndOfTheFrame) {
    auto d = GameObject::Create("a")->AddComponent<Driver>();
    // This is the component's own member, not the engine's free function of that name. It gives up
    // the registration now and leaves the object to the normal end-of-frame destruction.
    d->DestroyImmediate();
    EXPECT_FALSE(Driver::Exists());
    EXPECT_EQ(Driver::Instance(), nullptr);
    EXPECT_FALSE(d->IsDestroyed()) << "the engine's ordinary deferred destruction";
    StepFrames(1);
    EXPECT_TRUE(d->IsDestroyed());
}

TEST_F(Singletons, DestroyImmediateOfAnotherInstanceLeavesTheRegistration) {
    auto first = GameObject::Create("a")->AddComponent<Driver>();
    auto second = GameObject::Create("b")->AddComponent<Driver>();
    // The early unregistering applies only when the caller is the registered instance; otherwise
    // this call would clear the slot held by first.
    second->DestroyImmediate();
    StepFrames(1);
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_EQ(Driver::Instance(), first);
    EXPECT_TRUE(Driver::Exists());
}

TEST_F(Singletons, LookupsOnTheObject) {
    auto go = GameObject::Create("root");
    auto d = go->AddComponent<Driver>();
    // Built from the inside out: UI goes under root and Panel under UI, so the path "UI/Panel" is
    // relative to the object that holds the Driver.
    auto panel = GameObject::Create("Panel", GameObject::Create("UI", go));
    auto part = panel->AddComponent<Part>();
    EXPECT_EQ(d->GetComponent<Part>("UI/Panel"), part);
    EXPECT_EQ(d->GetComponent<Part>("UI/Missing"), nullptr);
    EXPECT_EQ(d->GetComponent<Part>("UI"), nullptr) << "a descendant without the component";
    auto added = d->AddComponent<Part>();
    EXPECT_EQ(d->AddComponent<Part>(), added) << "the second call returns the same component";
    // Counts components on root itself; the Part on Panel is not included.
    EXPECT_EQ(go->GetComponents<Part>().size(), 1u);
    EXPECT_EQ(&d->CachedTransform(), &go->transform());
}

TEST_F(Singletons, ResetAllClearsTheRegistration) {
    GameObject::Create("a")->AddComponent<Driver>();
    // No destruction is requested and no frame is stepped here, so the cleared registration is the
    // work of the reset alone.
    StaticState::ResetAll();
    EXPECT_FALSE(Driver::Exists());
    EXPECT_EQ(Driver::Instance(), nullptr);
}

}  // namespace
}  // namespace kz9::test
