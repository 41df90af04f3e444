/*
 * Asks the SDK to release and runs the given action once, on the SDK's answer or when the time-out
 * passes, whichever comes first. Run shares one Pending between the SDK callback and a timer
 * component, and the first Fire wins.
 */
#include "sdk/QvRelease.h"

#include <memory>

#include "engine/core/BuildSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "sdk/QvSDK.h"
#include "sdk/QvUtil.h"

namespace kz9 {

namespace {
struct Pending {
    std::function<void()> done;
    bool fired = false;
    void Fire() {
        if (fired) return;
        // Set before done runs, so a Fire made from inside done returns at once.
        fired = true;
        if (done) done();
    }
};

// Counts real time on its own persistent object and fires the time-out.
class ReleaseTimeout : public engine::Component {
public:
    std::shared_ptr<Pending> pending;
    double deadline = 0;
    std::string TypeName() const override { return "QvReleaseTimeout"; }
    void Update() override {
        // Checked ahead of the deadline: after an answer the timer only removes its object,
        // without logging a time-out.
        if (pending->fired) {
            engine::Player::Current().world().Destroy(gameObjectPtr());
            return;
        }
        if (engine::Player::Current().time().realtimeSinceStartup < deadline) return;
        QvUtil::LogError("release: no answer from the SDK within " + std::to_string(QvRelease::TimeoutSeconds()) +
                         " s, leaving without it");
        engine::Player::Current().world().Destroy(gameObjectPtr());
        pending->Fire();
    }
};
}  // namespace

double QvRelease::TimeoutSeconds() {
    return engine::BuildSettings::Has("sdk.releaseTimeout") ? engine::BuildSettings::GetDouble("sdk.releaseTimeout")
                                                            : 3.0;
}

void QvRelease::Run(std::function<void()> done) {
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    auto* player = engine::Player::CurrentOrNull();
    if (player) {
        auto go = engine::GameObject::Create("QvReleaseTimeout");
        go->DontDestroyOnLoad();
        auto t = go->AddComponent<ReleaseTimeout>();
        t->pending = pending;
        // With the default of 3 seconds, a call made at 10.0 times out at the first Update from
        // 13.0 on.
        t->deadline = player->time().realtimeSinceStartup + TimeoutSeconds();
    }
    QvSDK::invoke(std::string("release"), nullptr, [pending](int, QvText, QvText) { pending->Fire(); });
    // Without a player no timer exists, so done runs now; if the SDK already answered inside
    // invoke, this does nothing.
    if (!player) pending->Fire();
}

}  // namespace kz9
