/*
 * Checks the callbacks tied to an object's life, and apart from them the numbered argument slots
 * of UIAction. The life tests attach listeners to a plain object, change its state and read back
 * what was called; CommonVar::IsQuitApp is shared global state that silences disable and destroy
 * callbacks, so it has to be set before the object goes away. The UIAction test needs no scene and
 * reads refused slot numbers from the console log.
 */
#include <gtest/gtest.h>

#include "engine/gui/GuiFixture.h"
#include "scripting/input/GoEventListener.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"
#include "scripting/input/UIAction.h"
#include "scripting/input/UILifeEventListener.h"

namespace kz9::test {
namespace {

using namespace engine;

using LifeListenersTest = GuiFixture;

TEST_F(LifeListenersTest, DestroyListenerIsSilentWhileQuitting) {
    for (bool quitting : {false, true}) {
        SCOPED_TRACE(quitting);
        CommonVar::IsQuitApp = quitting;
        auto go = GameObject::Create("Thing");
        int calls = 0;
        GoEventListener::Get(*go)->AddCallback(GoEventListener::Handler([&] { ++calls; }));
        GoEventListener::GetOne(*go)->onDestroy = GoEventListener::Handler([&] { ++calls; });
        // One Get and one GetOne leave two listener components on the object, and both callbacks
        // count: 2 calls normally, 0 while quitting.
        EXPECT_EQ(go->GetComponents<GoEventListener>().size(), 2u);
        Destroy(go);
        // Destroy takes effect when the frame ends, so counting before this step would be too
        // early.
        Step();
        EXPECT_EQ(calls, quitting ? 0 : 2);
    }
}

TEST_F(LifeListenersTest, LifeMomentsReachTheHandlersUntilDestroyed) {
    auto go = GameObject::Create("Panel");
    auto l = UILifeEventListener::Get(*go);
    std::vector<std::string> log;
    auto rec = [&](const char* what) {
        // The log is captured by reference, but the text pointer by value, since the parameter is
        // gone when the handler runs; the literals it points to last for the whole program.
        return UILifeEventListener::Handler([&log, what](std::shared_ptr<GameObject> g) { log.push_back(std::string(what) + " " + g->name()); });
    };
    l->onStart = rec("start");
    l->onEnable = rec("enable");
    l->onDisable = rec("disable");
    l->onDestroy = rec("destroy");
    // The handlers are set before this first frame so that start is seen. The listener was enabled
    // when it was added, before onEnable had a value, so no enable entry comes first.
    Step();
    go->SetActive(false);
    go->SetActive(true);
    Destroy(go);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"start Panel", "disable Panel", "enable Panel", "disable Panel", "destroy Panel"}));
    // Destroying the object also empties the handler fields, which drops whatever the handlers had
    // captured.
    EXPECT_FALSE(l->onEnable);
    EXPECT_FALSE(l->onStart);

    // While quitting, disable and destroy stay silent.
    CommonVar::IsQuitApp = true;
    auto go2 = GameObject::Create("Late");
    auto l2 = UILifeEventListener::Get(*go2);
    log.clear();
    l2->onDisable = rec("disable");
    l2->onDestroy = rec("destroy");
    DestroyImmediate(go2);
    EXPECT_TRUE(log.empty());
}

TEST(UIActionTest, NumberedArgumentsAndClone) {
    Console::SetEcho(false);
    // Emptied first so that the message checks below can match nothing logged earlier.
    Console::Clear();
    UIAction a;
    EXPECT_EQ(a.last_exec_time, -1);
    a.Init(3);
    EXPECT_EQ(a.action_type, 3);
    EXPECT_EQ(a.last_time, 1);
    // Float slots run from 1 to 6 and string slots from 11 to 14. Slot 4 gets 4 * 1.5 = 6 and slot
    // 6 gets 9.
    for (int i = 1; i <= 6; ++i) a.SetFArg(i, i * 1.5f);
    for (int i = 11; i <= 14; ++i) a.SetSArg(i, "s" + std::to_string(i));
    EXPECT_EQ(a.f_arg4, 6.f);
    EXPECT_EQ(a.GetFArg(6), 9.f);
    EXPECT_EQ(a.s_arg13, "s13");

    struct Bad { int i; const char* msg; };
    for (auto [i, msg] : {Bad{0, "getfarg err:0"}, Bad{7, "getfarg err:7"}}) {
        EXPECT_EQ(a.GetFArg(i), 0.f);
        EXPECT_TRUE(Console::Contains(LogChannel::Error, msg)) << msg;
    }
    // Slot 5 exists for floats but not for strings; a refused read logs an error and returns a
    // fallback, "err" here and 0 for floats.
    EXPECT_EQ(a.GetSArg(5), "err");
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "getsarg err:5"));
    a.SetFArg(9, 1);
    a.SetSArg(10, "x");
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "setfarg err:9"));
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "setsarg err:10"));

    a.curve = std::make_shared<AnimationCurve>(AnimationCurve::Linear(0, 0, 1, 2));
    a.last_exec_time = 0.7f;
    auto b = a.Clone();
    // Clone copies the arguments but not the run state: the time goes back to its initial -1
    // instead of 0.7.
    EXPECT_EQ(b->last_exec_time, -1);
    EXPECT_EQ(b->f_arg2, 3.f);
    EXPECT_EQ(b->s_arg14, "s14");
    ASSERT_NE(b->curve, a.curve);  // its own curve with the same keys
    EXPECT_FLOAT_EQ(b->curve->Evaluate(0.5f), 1.f);
    // Puts a key of value 10 in the middle of the original curve; the clone still gives 2 * 0.5 =
    // 1 there.
    a.curve->AddKey({0.5f, 10, 0, 0});
    EXPECT_FLOAT_EQ(b->curve->Evaluate(0.5f), 1.f);
}

}  // namespace
}  // namespace kz9::test
