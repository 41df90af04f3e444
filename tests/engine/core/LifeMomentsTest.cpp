/*
 * Pins down the order in which the engine calls components within a frame and across creation,
 * activation, destruction, scene changes and quitting. Recorders write each call to the fixture's
 * log, a test steps frames or acts on objects, and Take hands over the entries since the previous
 * Take for an exact comparison. The frame order these tests agree on is pollers, Start, Update,
 * routines, LateUpdate, render passes, deferred destruction, then end-of-frame hooks. Awake,
 * OnEnable and OnDisable run outside that order, directly inside the call that causes them, unless
 * the object is inactive or its destruction is deferred.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "support/EngineTest.h"
#include "Recorder.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives the recorders of a test one shared log, so that the order of its entries is the order of
// calls across objects.
class LifeMoments : public EngineTest {
protected:
    Recorder::Log log;
    std::shared_ptr<Recorder> Add(const std::shared_ptr<GameObject>& go, const std::string& label) {
        return go->AddComponent<Recorder>(&log, label);
    }
    // The log since the last call.
    Recorder::Log Take() { return std::exchange(log, {}); }
};

TEST_F(LifeMoments, FollowTheEngineOrderAcrossFrames) {
    auto go = GameObject::Create("a");
    auto a = Add(go, "a");
    a->onStart = [&] {
        // The recorder is passed as a parameter because a coroutine copies its parameters into its
        // frame but not the captures of its lambda, and this lambda is gone once the statement
        // ends.
        a->StartRoutine([](Recorder* self) -> Routine {
            for (;;) {
                co_await NextFrame{};
                self->Note("routine");
            }
        }(a.get()));
    };
    EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable"));
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("a.Start", "a.Update", "a.LateUpdate"));
    StepFrames(1);
    // The routine began inside Start in the first frame and ran up to its first co_await, so its
    // first note falls in the second frame.
    EXPECT_THAT(Take(), ElementsAre("a.Update", "a.routine", "a.LateUpdate"));
    Destroy(go);
    EXPECT_THAT(Take(), IsEmpty()) << "destruction waits for the end of the frame";
    StepFrames(1);
    // Destroy only marks the object. It still gets its whole frame, routine included, and the two
    // closing calls come after LateUpdate.
    EXPECT_THAT(Take(), ElementsAre("a.Update", "a.routine", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"));
    EXPECT_TRUE(go->IsDestroyed());
    EXPECT_TRUE(a->IsDestroyed());
    EXPECT_TRUE(IsNil(go));
    EXPECT_EQ(go->name(), "a") << "a destroyed object stays addressable";
    StepFrames(2);
    EXPECT_THAT(Take(), IsEmpty()) << "no routine or update after destruction";
}

TEST_F(LifeMoments, ObjectCreatedAndDestroyedInTheSameFrameNeverStartsOrUpdates) {
    auto spawner = Add(GameObject::Create("spawner"), "s");
    std::shared_ptr<GameObject> made;
    spawner->onUpdate = [&] {
        if (made) return;
        made = GameObject::Create("made");
        Add(made, "m");
        Destroy(made);
    };
    StepFrames(1);
    // AddComponent runs Awake and OnEnable at once, in the middle of the spawner's update. Start
    // would wait for the next frame, but the object is destroyed at the end of this one.
    EXPECT_THAT(Take(), ElementsAre("s.Awake", "s.OnEnable", "s.Start", "s.Update", "m.Awake", "m.OnEnable",
                                    "s.LateUpdate", "m.OnDisable", "m.OnDestroy"));
    EXPECT_TRUE(made->IsDestroyed());
    EXPECT_EQ(GameObject::Find("made"), nullptr);
}

TEST_F(LifeMoments, ComponentDisabledDuringAnothersUpdateSkipsThatFrame) {
    auto go = GameObject::Create("o");
    auto a = Add(go, "a");
    auto b = Add(go, "b");
    StepFrames(1);
    Take();
    // a was added first and updates first, so b is switched off before its own turn and misses
    // both Update and LateUpdate.
    a->onUpdate = [&] { b->set_enabled(false); };
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("a.Update", "b.OnDisable", "a.LateUpdate"));
    // Otherwise a would disable b again in the next frame, just before b's update.
    a->onUpdate = nullptr;
    b->set_enabled(true);
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("b.OnEnable", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"))
        << "re-enabling does not start it again";
}

TEST_F(LifeMoments, DestroyingAParentTakesItsChildren) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c", parent);
    auto grandchild = GameObject::Create("g", child);
    Add(parent, "p");
    Add(child, "c");
    auto g = Add(grandchild, "g");
    StepFrames(1);
    Take();
    Destroy(parent);
    StepFrames(1);
    // Destruction makes two passes over the tree, each from the parent down: every OnDisable comes
    // before the first OnDestroy, so no object is told of its end while a relative is still
    // enabled.
    EXPECT_THAT(Take(), ElementsAre("p.Update", "c.Update", "g.Update", "p.LateUpdate", "c.LateUpdate",
                                    "g.LateUpdate", "p.OnDisable", "c.OnDisable", "g.OnDisable", "p.OnDestroy",
                                    "c.OnDestroy", "g.OnDestroy"));
    for (auto& o : {parent, child, grandchild}) EXPECT_TRUE(o->IsDestroyed()) << o->name();
    EXPECT_TRUE(g->IsDestroyed());
    EXPECT_TRUE(world().roots().empty());
    // The links within the destroyed tree are cut as well, so a held grandchild no longer leads
    // back to its parent.
    EXPECT_EQ(grandchild->transform().parent(), nullptr);
    EXPECT_EQ(&g->gameObject(), grandchild.get()) << "a held component still reaches its object";
}

TEST_F(LifeMoments, NoComponentJoinsAnObjectBeingDestroyed) {
    auto go = GameObject::Create("o");
    // Tries to add a component when the destruction of its object has already begun. The refusal
    // must end up as an Exception line in the console and not escape from DestroyImmediate.
    struct Adder : Component {
        void OnDisable() override { gameObject().AddComponent<Component>(); }
    };
    struct Spawner : Component {
        std::shared_ptr<GameObject> made;
        // Here the parent is already on its way out, yet creating the child still returns an
        // object, which the next frame then removes.
        void OnDestroy() override { made = GameObject::Create("late child", gameObjectPtr()); }
    };
    go->AddComponent<Adder>();
    auto spawner = go->AddComponent<Spawner>();
    // Runs OnDisable and OnDestroy before it returns, which is why the checks below need no frame
    // in between.
    DestroyImmediate(go);
    EXPECT_TRUE(Console::Contains(LogChannel::Exception, "is destroyed")) << ConsoleText(LogChannel::Exception);
    ASSERT_TRUE(spawner->made);
    StepFrames(1);
    EXPECT_TRUE(spawner->made->IsDestroyed()) << "a child made while its parent goes, goes too";
    EXPECT_TRUE(world().roots().empty());
}

TEST_F(LifeMoments, ComponentAddedDuringUpdateStartsNextFrame) {
    auto go = GameObject::Create("o");
    auto a = Add(go, "a");
    StepFrames(1);
    Take();
    bool added = false;
    a->onUpdate = [&] {
        // exchange returns the old value, so only the first update adds a component; a plain add
        // would make a new one in each frame.
        if (!std::exchange(added, true)) Add(go, "late");
    };
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate"));
    StepFrames(1);
    // The start pass comes before all updates, so "late" starts ahead of a.Update although it was
    // added after a and updates after it.
    EXPECT_THAT(Take(), ElementsAre("late.Start", "a.Update", "late.Update", "a.LateUpdate", "late.LateUpdate"));
}

TEST_F(LifeMoments, InactiveObjectsWaitForActivation) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c", parent);
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the object's own flag and is untouched by the parent; activeInHierarchy also
    // needs every ancestor to be active.
    EXPECT_TRUE(child->activeSelf());
    Add(child, "c");
    StepFrames(1);
    EXPECT_THAT(Take(), IsEmpty()) << "no Awake on an inactive object";
    parent->SetActive(true);
    StepFrames(1);
    // Activating the parent makes up for the Awake that was held back, followed by OnEnable, and
    // Start comes with the next frame.
    EXPECT_THAT(Take(), ElementsAre("c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"));
    parent->SetActive(false);
    StepFrames(1);
    parent->SetActive(true);
    // The frame stepped between the two SetActive calls adds no entry, since the child was
    // inactive throughout it.
    EXPECT_THAT(Take(), ElementsAre("c.OnDisable", "c.OnEnable")) << "Awake and Start run once";
}

TEST_F(LifeMoments, ReparentingUnderAnInactiveObjectDisables) {
    auto off = GameObject::Create("off");
    off->SetActive(false);
    auto go = GameObject::Create("o");
    Add(go, "o");
    Take();
    // Moving under an inactive parent changes activeInHierarchy at once, so OnDisable runs inside
    // SetParent, without a frame being stepped.
    go->transform().SetParent(&off->transform());
    EXPECT_FALSE(go->activeInHierarchy());
    EXPECT_THAT(Take(), ElementsAre("o.OnDisable"));
    go->transform().SetParent(nullptr);
    EXPECT_TRUE(go->activeInHierarchy());
    EXPECT_THAT(Take(), ElementsAre("o.OnEnable"));
    // With its parent cleared the object is a root again, next to "off".
    EXPECT_EQ(world().roots().size(), 2u);
}

TEST_F(LifeMoments, DestroyImmediateInsideOwnUpdateIsSafe) {
    auto go = GameObject::Create("o");
    auto a = Add(go, "a");
    auto b = Add(go, "b");
    // The component whose Update is running destroys the object it belongs to. The engine has to
    // keep that component alive until the call returns, as the test gives up its own pointers
    // below.
    a->onUpdate = [&] { DestroyImmediate(go); };
    a.reset();
    b.reset();  // only the world holds them now
    StepFrames(1);
    // b has started but gets no Update, because it was destroyed before its turn; neither of them
    // reaches LateUpdate.
    EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                                    "a.Update", "a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"));
    StepFrames(1);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(LifeMoments, RemovedComponentLeavesTheObject) {
    auto go = GameObject::Create("o");
    auto a = Add(go, "a");
    auto b = Add(go, "b");
    go->RemoveComponent(a);
    EXPECT_EQ(go->GetComponent<Recorder>(), a) << "removal is deferred";
    StepFrames(1);
    // With a gone, the lookup moves on to the next component of that type, so both were present
    // until the frame ended.
    EXPECT_EQ(go->GetComponent<Recorder>(), b);
    EXPECT_TRUE(a->IsDestroyed());
    EXPECT_FALSE(go->IsDestroyed());
    // The transform is the exception: the request is logged as an error and the object keeps it,
    // since code calls transform() without checking.
    go->RemoveComponent(go->transformPtr());
    StepFrames(1);
    EXPECT_FALSE(go->transform().IsDestroyed());
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "cannot be removed"));
}

TEST_F(LifeMoments, ErrorInOneUpdateIsReportedAndTheFrameGoesOn) {
    auto go = GameObject::Create("o");
    auto a = Add(go, "a");
    Add(go, "b");
    a->onUpdate = [] { throw std::runtime_error("boom\nstack line 1"); };
    StepFrames(2);
    auto lines = Console::Lines(LogChannel::Exception);
    ASSERT_EQ(lines.size(), 2u);
    // The first line of the exception's message follows the name of the moment; what comes after
    // the line break is stored as the stack.
    EXPECT_EQ(lines[0].text, "Update: boom");
    EXPECT_EQ(lines[0].stack, "stack line 1");
    // One failing update stops neither the other component nor the later calls to the failing one,
    // in both of the frames.
    EXPECT_EQ(std::count(log.begin(), log.end(), "b.Update"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.LateUpdate"), 2);
}

TEST_F(LifeMoments, SceneChangeKeepsOnlyPersistentObjects) {
    auto keep = GameObject::Create("keep");
    auto keptChild = GameObject::Create("kc", keep);
    auto gone = GameObject::Create("gone");
    Add(keptChild, "kc");
    Add(gone, "gone");
    keptChild->DontDestroyOnLoad();  // marks its root
    EXPECT_TRUE(keep->persistent());
    std::vector<std::string> loaded;
    world().AddSceneLoadedHook([&](const std::string& n) { loaded.push_back(n); });
    Take();
    world().LoadScene("Battle");
    // The old scene goes at once, inside LoadScene, with no frame stepped. The child "kc" logs
    // nothing because persistence is held by its root and covers the tree.
    EXPECT_THAT(Take(), ElementsAre("gone.OnDisable", "gone.OnDestroy"));
    EXPECT_TRUE(gone->IsDestroyed());
    EXPECT_FALSE(keep->IsDestroyed());
    EXPECT_FALSE(keptChild->IsDestroyed());
    EXPECT_EQ(world().activeSceneName(), "Battle");
    EXPECT_THAT(loaded, ElementsAre("Battle"));
    EXPECT_EQ(GameObject::Find("keep/kc"), keptChild);
}

TEST_F(LifeMoments, SceneChangeFromInsideAnUpdate) {
    auto keep = GameObject::Create("keep");
    keep->DontDestroyOnLoad();
    auto k = Add(keep, "k");
    auto loader = Add(GameObject::Create("loader"), "l");
    auto after = Add(GameObject::Create("after"), "a");
    // Destroys the loader while its own Update is on the stack, and "after" before its turn in the
    // same pass.
    loader->onUpdate = [&] { world().LoadScene("Next"); };
    loader.reset();
    after.reset();  // only the world holds these two
    StepFrames(1);
    // "a" has started but never updates. The persistent "k" is untouched by the change and still
    // gets its LateUpdate in this frame.
    EXPECT_THAT(Take(), ElementsAre("k.Awake", "k.OnEnable", "l.Awake", "l.OnEnable", "a.Awake", "a.OnEnable",
                                    "k.Start", "l.Start", "a.Start", "k.Update", "l.Update", "l.OnDisable",
                                    "l.OnDestroy", "a.OnDisable", "a.OnDestroy", "k.LateUpdate"));
    EXPECT_EQ(world().roots().size(), 1u);
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("k.Update", "k.LateUpdate"));
}

TEST_F(LifeMoments, AppMomentsReachActiveComponents) {
    auto on = GameObject::Create("on");
    auto off = GameObject::Create("off");
    Add(on, "on");
    Add(off, "off");
    off->SetActive(false);
    Take();
    player().Pause(true);
    player().Pause(true);  // no change, no call
    player().Pause(false);
    // Pause and Resume are the recorder's labels for OnApplicationPause with true and false. The
    // inactive object gets neither.
    EXPECT_THAT(Take(), ElementsAre("on.Pause", "on.Resume"));

    int calls = 0;
    int t1 = player().AddLowMemoryHandler([&] { ++calls; });
    player().AddLowMemoryHandler([&] { ++calls; });
    player().LowMemory();
    EXPECT_EQ(calls, 2);
    player().RemoveLowMemoryHandler(t1);
    player().LowMemory();
    // The first call reached both handlers; with t1 removed, only the second one runs, so 2 + 1 =
    // 3.
    EXPECT_EQ(calls, 3);

    bool hookRan = false;
    // Take has just emptied the log, so a size of 1 means that "on.Quit" is already written when
    // the hook runs.
    player().AddQuitHook([&] { hookRan = log.size() == 1; });
    player().Quit(7);
    EXPECT_THAT(Take(), ElementsAre("on.Quit"));
    EXPECT_TRUE(hookRan) << "quit hooks run after the components";
    player().Run(100);
    EXPECT_EQ(player().time().frameCount, 0) << "a quit player runs no more frames";
    EXPECT_EQ(player().exitCode(), 7);
}

TEST_F(LifeMoments, RunStopsAtItsLimitsOrAtQuit) {
    player().Run(5);
    EXPECT_EQ(player().time().frameCount, 5);
    // A frame limit of 0 does not stop the run. The seconds are measured against total game time:
    // 5 frames are done, and 25 more make 30 / 60 = 0.5.
    player().Run(0, 0.5);  // game seconds of fixed frames
    EXPECT_EQ(player().time().frameCount, 30);
    auto q = Add(GameObject::Create("q"), "q");
    q->onUpdate = [&] {
        // Quitting from inside frame 33 keeps the count at 33, far below the limit of 1000.
        if (player().time().frameCount == 33) player().Quit(3);
    };
    player().Run(1000);
    EXPECT_EQ(player().time().frameCount, 33);
    EXPECT_EQ(player().exitCode(), 3);
}

TEST_F(LifeMoments, StepInsideAFrameIsRefused) {
    auto a = Add(GameObject::Create("a"), "a");
    // The nested Step throws, and the error is caught and reported like any other from an Update.
    // Each outer step therefore counts one frame and leaves one Exception line.
    a->onUpdate = [&] { player().Step(); };
    StepFrames(2);
    EXPECT_EQ(player().time().frameCount, 2);
    EXPECT_EQ(Console::Lines(LogChannel::Exception).size(), 2u);
    EXPECT_TRUE(Console::Contains(LogChannel::Exception, "inside a frame"));
}

TEST_F(LifeMoments, TimeScaleScalesGameTimeOnly) {
    StepFrames(60);
    player().set_timeScale(0.5);
    StepFrames(60);
    const FrameTime& t = player().time();
    EXPECT_EQ(t.frameCount, 120);
    // 60 frames at full speed give 1 second and 60 at half speed give 0.5, while unscaled time
    // adds up to 2.
    EXPECT_NEAR(t.time, 1.5, 1e-9);
    EXPECT_NEAR(t.unscaledTime, 2.0, 1e-9);
    EXPECT_NEAR(t.realtimeSinceStartup, 2.0, 1e-9);
    EXPECT_NEAR(t.deltaTime, kFrameTime / 2, 1e-12);
    EXPECT_NEAR(t.unscaledDeltaTime, kFrameTime, 1e-12);
    AdvanceReal(10);
    StepFrames(1);
    // The 2 seconds stepped so far, the 10 added by hand and one more frame.
    EXPECT_NEAR(player().time().realtimeSinceStartup, 12.0 + kFrameTime, 1e-9)
        << "real time follows the clock, frame time stays fixed";
    EXPECT_NEAR(player().time().unscaledDeltaTime, kFrameTime, 1e-12);
}

TEST_F(LifeMoments, HooksRunAtTheirPlaceInTheFrame) {
    auto a = Add(GameObject::Create("a"), "a");
    int poll = player().AddPoller([&] { log.push_back("poll"); });
    player().AddRenderPass([&] { log.push_back("render"); });
    player().AddEndOfFrame([&] { log.push_back("end"); });
    // Only the component is destroyed, and only after the render pass, so it still starts and
    // updates once. The end-of-frame hook runs after it is gone.
    Destroy(a);
    Take();
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("poll", "a.Start", "a.Update", "a.LateUpdate", "render", "a.OnDisable",
                                    "a.OnDestroy", "end"));
    player().RemovePoller(poll);
    StepFrames(1);
    EXPECT_THAT(Take(), ElementsAre("render", "end"));
}

TEST_F(LifeMoments, ComponentLookupsHonourTheHierarchy) {
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid", root);
    auto leaf = GameObject::Create("leaf", mid);
    auto inLeaf = Add(leaf, "leaf");
    auto inMid = Add(mid, "mid");
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
    // The search goes down from the root and meets mid before leaf, although leaf got its recorder
    // first.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), inMid);
    // The search upwards begins with the object itself, so leaf finds its own recorder before the
    // one in mid.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), inLeaf);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
    mid->SetActive(false);
    // Inactive objects are left out unless true is passed, and switching off mid hides leaf along
    // with it.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), inMid);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    // Each of the three objects has a Transform, and the searched root counts too.
    EXPECT_EQ(root->GetComponentsInChildren<Transform>(true).size(), 3u);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr) << "Find skips inactive objects";
    mid->SetActive(true);
    EXPECT_EQ(GameObject::Find("leaf"), leaf);
    // A plain name matches at any depth, but a path must name each level: "root/leaf" finds
    // nothing because it leaves out mid.
    EXPECT_EQ(GameObject::Find("root/mid/leaf"), leaf);
    EXPECT_EQ(GameObject::Find("root/leaf"), nullptr);
}

}  // namespace
}  // namespace kz9::test
