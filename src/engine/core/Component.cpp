/*
 * Implements what components do with their object, their enable flag and their routines, and
 * delivers Awake, OnEnable and OnDisable to them. LifeMoments::Activate wakes a component once and
 * then tries to enable it; later switches of the flag go through EnableIfNeeded and
 * DisableIfNeeded. The flags awoken_ and enabledCalled_ record what was delivered, so repeated
 * calls do nothing and enable and disable calls stay paired. Much of it tolerates having no
 * current Player, but starting a routine on an active object needs one.
 */
#include "engine/core/Component.h"

#include <stdexcept>

#include "engine/core/Diagnostics.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifeMoments.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace kz9::engine {

Component::Component() = default;

Component::~Component() {
    // Leaves the Player's update list, which would otherwise keep an entry for a dead component.
    if (behaviourSlot_ >= 0)
        if (auto* p = Player::CurrentOrNull()) p->UnregisterBehaviour(*this);
}

GameObject& Component::gameObject() const {
    if (!gameObject_) throw std::logic_error(TypeName() + " is not on a scene object");
    return *gameObject_;
}

std::shared_ptr<GameObject> Component::gameObjectPtr() const {
    // The transform of a destroyed object only points at it (see World::DestroyTree); hand out an
    // owning pointer either way.
    return gameObject_ ? gameObject_->shared_from_this() : nullptr;
}

Transform& Component::transform() const { return gameObject().transform(); }
const std::string& Component::name() const { return gameObject().name(); }
void Component::set_name(std::string name) { gameObject().set_name(std::move(name)); }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    // Set before the calls below, because EnableIfNeeded reads it through isActiveAndEnabled.
    enabled_ = on;
    if (behaviourSlot_ >= 0)
        if (auto* p = Player::CurrentOrNull()) p->RefreshBehaviour(*this);
    // Before Awake only the flag is stored; Activate acts on it later.
    if (IsDestroyed() || !gameObject_ || !awoken_) return;
    if (on)
        LifeMoments::EnableIfNeeded(*this);
    else
        LifeMoments::DisableIfNeeded(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && gameObject_ && gameObject_->activeInHierarchy_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (IsDestroyed() || !gameObject_ || !gameObject_->activeInHierarchy_) {
        diagnostics::Error("Routine not started: " + TypeName() +
                       (IsDestroyed() ? " was destroyed" : " is on an inactive object"));
        // The caller gets a real handle already marked as stopped, so it need not handle null.
        auto stopped = std::make_shared<RoutineState>();
        stopped->stopped = true;
        return stopped;  // `routine` frees its frame on the way out
    }
    return Player::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    if (auto* p = Player::CurrentOrNull()) p->StopRoutine(handle);
}

void Component::StopAllRoutines() {
    if (auto* p = Player::CurrentOrNull()) p->StopRoutines(*this);
}

// Needs the component to be owned by a shared_ptr, as shared_from_this throws otherwise.
void Component::Destroy() { World::Current().Destroy(shared_from_this()); }

// ---- life moments ----

void LifeMoments::Activate(Component& c) {
    if (c.IsDestroyed()) return;
    if (!c.awoken_) {
        // Set before Awake runs, so an Awake that leads back here does not run a second time.
        c.awoken_ = true;
        if (c.IsBehaviour())
            if (auto* p = Player::CurrentOrNull()) p->RegisterBehaviour(c);
        // A failed Awake leaves the component in place but disabled, so nothing else of it runs.
        if (!Guard("Awake", [&] { c.Awake(); })) c.set_enabled(false);
    }
    // Does nothing if the component is disabled, including after a failed Awake, or if its object
    // is inactive.
    EnableIfNeeded(c);
}

void LifeMoments::EnableIfNeeded(Component& c) {
    if (c.enabledCalled_ || !c.awoken_ || !c.isActiveAndEnabled()) return;
    // Set before the call, so an OnEnable that disables its own component gets the matching
    // OnDisable.
    c.enabledCalled_ = true;
    Guard("OnEnable", [&] { c.OnEnable(); });
    // A component enabled again after its Start is not queued a second time.
    if (!c.started_)
        if (auto* p = Player::CurrentOrNull()) p->QueueStart(c);
}

void LifeMoments::DisableIfNeeded(Component& c) {
    // A component that never received OnEnable gets no OnDisable either.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    Guard("OnDisable", [&] { c.OnDisable(); });
}

// Prefers the Player's own reporting and falls back to the diagnostics sink when none is current.
void LifeMoments::Report(const std::exception& e, const char* where) {
    if (auto* p = Player::CurrentOrNull()) {
        p->ReportException(e, where);
        return;
    }
    diagnostics::Exception(std::string(where) + ": " + e.what());
}

void LifeMoments::ReportUnknown(const char* where) {
    diagnostics::Exception(std::string(where) + ": unknown exception");
}

}  // namespace kz9::engine
