#pragma once
// Fixture of the tests that run through the embedded JVM: the engine fixture plus the JVM on the
// stand-ins' jar and the test probe's (started once per process, on first use), with the stand-ins'
// static state reset and a fresh game activity as the current one.
#include <gtest/gtest.h>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaVm.h"
#include "support/EngineTest.h"

namespace kz9::test {

class JvmTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::java::JavaVm::Enable(KZ9_JVM_TEST_CLASS_PATH, {"-Xmx128m"});
        using engine::java::JavaClass;
        JavaClass::Find("android.provider.Settings$System").CallStatic("reset");
        JavaClass::Find("android.os.Build$VERSION").SetStatic("SDK_INT", 33);
        activity = JavaClass::Find("kz9.game.GameActivity").New();
        JavaClass::Find(engine::java::JavaVm::kPlayerClass).SetStatic("currentActivity", activity);
    }
    void TearDown() override {
        engine::java::JavaClass::Find(engine::java::JavaVm::kPlayerClass).SetStatic("currentActivity", nullptr);
        activity = {};
        EngineTest::TearDown();
    }
    // Everything posted to the activity's UI thread so far has run.
    void AwaitUi() { activity.Call("awaitUiIdle"); }

    engine::java::JavaObject activity;
};

}  // namespace kz9::test
