#pragma once
// The start-up's SDK calls, checked against either client: the cut-out request when the start-up
// component wakes, the telemetry context from the SDK's records, and leaving through "release".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "sdk/QvRelease.h"
#include "sdk/QvSDK.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "support/EngineTest.h"

namespace kz9::test {

// The APIs the host invoked, in order.
inline std::vector<std::string>& InvokedApis() {
    static std::vector<std::string> apis;
    return apis;
}

inline void WatchInvokes() {
    InvokedApis().clear();
    QvInvoker::ObserveOnInvoke += [](QvText api, std::shared_ptr<QvParam> p) {
        InvokedApis().push_back(api.value_or("(null)") + (p ? " " + p->toJson() : ""));
    };
}

inline void ExpectCutOutAskedWhenTheStartUpWakes() {
    WatchInvokes();
    engine::GameObject::Create("UpdateWork")->AddComponent<UpdateWork>();
    ASSERT_FALSE(InvokedApis().empty());
    EXPECT_EQ(InvokedApis().front(), "adaptCutout");  // no parameters
    EXPECT_FALSE(QvSDK::hasInit) << "the host's own call set up the answer route";
}

// Leaves through ReleaseAndExit and steps frames, with real time advancing `step` seconds between
// them, until the run ends: the real seconds that took, or -1 after `seconds`.
// `settle` runs before each frame (the Java side's answers are sent by then).
inline double SecondsUntilExit(EngineTest& t, double seconds, double step = 0.25,
                               const std::function<void()>& settle = {}) {
    t.StepFrames(1);
    const double start = t.player().time().realtimeSinceStartup;
    FirstUtil::ReleaseAndExit(false);
    if (t.player().quitRequested()) return 0;
    while (t.player().time().realtimeSinceStartup - start <= seconds) {
        t.AdvanceReal(step);
        if (settle) settle();
        t.StepFrames(1);
        if (t.player().quitRequested()) return t.player().time().realtimeSinceStartup - start;
    }
    return -1;
}

}  // namespace kz9::test
