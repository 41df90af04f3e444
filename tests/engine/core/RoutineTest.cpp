/*
 * Checks when coroutine routines resume, how they end and what stops them. The fixture owns one
 * object with a recorder as the routine's owner; a routine started on it runs at once to its first
 * suspension and is looked at again in each later frame, after Update. Mark stores the current
 * frame number, so most expectations are lists of frames. Routines take what they need as
 * parameters, since those are copied into the coroutine's frame and outlive the lambda that made
 * it.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/Routine.h"
#include "support/EngineTest.h"
#include "Recorder.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;
using ::testing::ElementsAre;

class Routines : public EngineTest {
public:
    Recorder::Log log;
    std::shared_ptr<GameObject> go;
    std::shared_ptr<Recorder> owner;

    // The base class comes first here and last in TearDown, so the object and its owner are held
    // only while the engine is set up.
    void SetUp() override {
        EngineTest::SetUp();
        go = GameObject::Create("owner");
        owner = go->AddComponent<Recorder>(&log, "o");
    }
    void TearDown() override {
        owner.reset();
        go.reset();
        EngineTest::TearDown();
    }

    // Frame numbers at which a routine passed each of its steps.
    std::vector<std::int64_t> marks;
    void Mark() { marks.push_back(player().time().frameCount); }
};

struct WaitCase {
    const char* name;
    double timeScale;
    // Takes the fixture as an argument because the cases are built before any fixture exists.
    std::function<Routine(Routines*)> make;
    std::int64_t resumeFrame;  // first frame after the start frame 0 in which the wait is over
};

class RoutineWaits : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeInTheFirstFrameThatSatisfiesTheWait) {
    player().set_timeScale(GetParam().timeScale);
    // No frame has been stepped yet, so the wait begins in frame 0 and resumeFrame is also the
    // number of frames waited.
    owner->StartRoutine(GetParam().make(this));
    // Goes well past the longest wait, 120 frames, so a second resumption would show up as an
    // extra mark.
    StepFrames(400);
    ASSERT_EQ(marks.size(), 1u) << "the routine resumes once";
    EXPECT_EQ(marks[0], GetParam().resumeFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RoutineWaits,
    ::testing::Values(
        WaitCase{"NextFrame", 1, [](Routines* t) -> Routine { co_await NextFrame{}; t->Mark(); }, 1},
        WaitCase{"ThreeFrames", 1, [](Routines* t) -> Routine { co_await WaitFrames{3}; t->Mark(); }, 3},
        // One game second at 60 frames per real second.
        WaitCase{"GameSeconds", 1, [](Routines* t) -> Routine { co_await WaitForSeconds{1}; t->Mark(); }, 60},
        // At half speed a game second takes two real seconds.
        WaitCase{"GameSecondsHalfSpeed", 0.5,
                 [](Routines* t) -> Routine { co_await WaitForSeconds{1}; t->Mark(); }, 120},
        // Real seconds ignore the time scale, even a stopped one.
        WaitCase{"RealSecondsStoppedTime", 0,
                 [](Routines* t) -> Routine { co_await WaitForRealSeconds{0.5}; t->Mark(); }, 30},
        WaitCase{"Until", 1,
                 [](Routines* t) -> Routine {
                     // The condition is tested once per frame, and the routine goes on in the very
                     // frame where it first holds.
                     co_await WaitUntil{[t] { return t->player().time().frameCount >= 7; }};
                     t->Mark();
                 },
                 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, ResumeAfterUpdatesAndBeforeLateUpdate) {
    owner->StartRoutine([](Recorder* r) -> Routine {
        r->Note("first");
        co_await NextFrame{};
        r->Note("second");
    }(owner.get()));
    StepFrames(2);
    // "first" comes before "o.Start" because StartRoutine runs the body at once, before any frame;
    // "second" falls between the update and the late update of frame 1.
    EXPECT_THAT(log, ElementsAre("o.Awake", "o.OnEnable", "o.first", "o.Start", "o.Update", "o.second",
                                 "o.LateUpdate", "o.Update", "o.LateUpdate"));
}

TEST_F(Routines, RealSecondsFollowTheClockNotTheFrames) {
    owner->StartRoutine([](Routines* t) -> Routine {
        co_await WaitForRealSeconds{5};
        t->Mark();
    }(this));
    StepFrames(1);
    // Moves the clock by the whole wait between two frames. The wait is over in frame 2, whereas
    // counting frames at 60 per second would take 300.
    AdvanceReal(5);
    StepFrames(1);
    EXPECT_THAT(marks, ElementsAre(2));
}

// Has no link to the engine's wait types; being able to report IsDone through a pointer is enough
// to be awaited.
struct Request {
    bool done = false;
    bool IsDone() const { return done; }
};

TEST_F(Routines, AwaitAnythingThatReportsDone) {
    auto req = std::make_shared<Request>();
    owner->StartRoutine([](Routines* t, std::shared_ptr<Request> r) -> Routine {
        co_await r;
        t->Mark();
    }(this, req));
    StepFrames(5);
    EXPECT_TRUE(marks.empty());
    // Set after frame 5 has ended, so frame 6 is the first to notice it.
    req->done = true;
    StepFrames(1);
    EXPECT_THAT(marks, ElementsAre(6));
}

TEST_F(Routines, NestedRoutinesRunToTheirEndAndPassErrorsUp) {
    auto child = [](Routines* t, bool fail) -> Routine {
        co_await WaitFrames{2};
        t->Mark();
        if (fail) throw std::runtime_error("child failed");
    };
    std::string caught;
    // The child lambda is copied in, and the text goes out through a pointer to the test's own
    // string, which outlives the stepped frames.
    owner->StartRoutine([](Routines* t, decltype(child) c, std::string* caught) -> Routine {
        co_await c(t, false);
        t->Mark();
        try {
            // The error thrown in the child comes out of this co_await in the parent, where an
            // ordinary catch takes it.
            co_await c(t, true);
        } catch (const std::exception& e) {
            *caught = e.what();
        }
        t->Mark();
    }(this, child, &caught));
    StepFrames(10);
    // Two marks from the children, the failing one marking before it throws, and two from the
    // parent.
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0], 2);
    // Leaves open whether the parent goes on in the frame its child ended or in a later one.
    EXPECT_GE(marks[1], marks[0]);
    EXPECT_EQ(caught, "child failed");
    EXPECT_TRUE(Console::Lines(LogChannel::Exception).empty()) << "a caught error is not reported";
}

TEST_F(Routines, UncaughtErrorIsReportedAndOthersGoOn) {
    owner->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    }());
    auto other = owner->StartRoutine([](Routines* t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            t->Mark();
        }
    }(this));
    StepFrames(3);
    EXPECT_TRUE(Console::Contains(LogChannel::Exception, "routine broke")) << ConsoleText(LogChannel::Exception);
    // One mark for each of the frames 1 to 3, including frame 1, in which the other routine
    // failed.
    EXPECT_EQ(marks.size(), 3u);
    EXPECT_FALSE(other->done);
}

TEST_F(Routines, RoutineWithoutSuspensionEndsInsideStart) {
    auto h = owner->StartRoutine([](Routines* t) -> Routine {
        t->Mark();
        // Makes the lambda a coroutine although it never waits; the handle is therefore already
        // done when StartRoutine returns.
        co_return;
    }(this));
    EXPECT_TRUE(h->done);
    EXPECT_THAT(marks, ElementsAre(0));
}

enum class StopBy { Handle, All, DestroyComponent, DestroyObject, Deactivate, DestroyImmediate };

class RoutineStops : public Routines, public ::testing::WithParamInterface<StopBy> {};

TEST_P(RoutineStops, StopTheRoutineAndFreeItsFrame) {
    // Serves as a probe: the coroutine's frame holds a copy, so the use count falls back to 1 only
    // when that frame has been destroyed.
    auto alive = std::make_shared<int>(0);
    auto looping = [](Routines* t, std::shared_ptr<int> held) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++*held;
            t->Mark();
        }
    };
    auto h = owner->StartRoutine(looping(this, alive));
    StepFrames(2);
    ASSERT_EQ(marks.size(), 2u);
    switch (GetParam()) {
        case StopBy::Handle: owner->StopRoutine(h); break;
        case StopBy::All: owner->StopAllRoutines(); break;
        case StopBy::DestroyComponent: Destroy(std::static_pointer_cast<Component>(owner)); break;
        case StopBy::DestroyObject: Destroy(go); break;
        // Deactivating the object ends its routines, unlike disabling just the component, which
        // leaves them running.
        case StopBy::Deactivate: go->SetActive(false); break;
        case StopBy::DestroyImmediate: DestroyImmediate(go); break;
    }
    StepFrames(1);
    StepFrames(3);
    // Deferred destruction lets the routine run once more in the frame of the call.
    std::size_t expected = GetParam() == StopBy::DestroyComponent || GetParam() == StopBy::DestroyObject ? 3u : 2u;
    EXPECT_EQ(marks.size(), expected);
    EXPECT_TRUE(h->stopped);
    EXPECT_EQ(alive.use_count(), 1) << "the routine's frame (and what it held) is gone";
}

INSTANTIATE_TEST_SUITE_P(Ways, RoutineStops,
                         ::testing::Values(StopBy::Handle, StopBy::All, StopBy::DestroyComponent,
                                           StopBy::DestroyObject, StopBy::Deactivate, StopBy::DestroyImmediate));

TEST_F(Routines, StopOneLeavesTheOthers) {
    auto loop = [](Routines* t, int id) -> Routine {
        for (;;) {
            co_await NextFrame{};
            // Stores the routine's id instead of a frame number, to show which of the two ran.
            t->marks.push_back(id);
        }
    };
    auto a = owner->StartRoutine(loop(this, 1));
    owner->StartRoutine(loop(this, 2));
    StepFrames(1);
    owner->StopRoutine(a);
    StepFrames(2);
    // Frame 1 gives 1 and 2; frames 2 and 3 give one 2 each.
    EXPECT_THAT(marks, ElementsAre(1, 2, 2, 2));
}

TEST_F(Routines, DisabledComponentKeepsItsRoutines) {
    owner->StartRoutine([](Routines* t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            t->Mark();
        }
    }(this));
    // Update calls stop, but the routine is still resumed in each of the three frames.
    owner->set_enabled(false);
    StepFrames(3);
    EXPECT_EQ(marks.size(), 3u);
}

TEST_F(Routines, RoutineThatDestroysItsOwnObjectStopsSafely) {
    owner->StartRoutine([](Routines* t) -> Routine {
        co_await NextFrame{};
        t->Mark();
        DestroyImmediate(t->go);
        t->Mark();  // still runs to the next suspension
        co_await NextFrame{};
        t->Mark();
    }(this));
    // Drops the fixture's own pointer, so it is up to the engine to keep the component alive while
    // its routine destroys the object.
    owner.reset();
    StepFrames(3);
    // Both marks are from frame 1, before and after the destruction; the wait that follows is
    // never resumed.
    EXPECT_THAT(marks, ElementsAre(1, 1));
}

TEST_F(Routines, StartOnInactiveObjectIsRefused) {
    go->SetActive(false);
    auto h = owner->StartRoutine([](Routines* t) -> Routine {
        t->Mark();
        co_return;
    }(this));
    // The caller still gets a handle, already marked as stopped, and the body has not run even to
    // its first suspension.
    EXPECT_TRUE(h->stopped);
    EXPECT_TRUE(marks.empty());
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "inactive"));
}

}  // namespace
}  // namespace kz9::test
