#pragma once
// Components receive the engine's life moments. Derive and override what you need; the Player calls
// them in this order each frame: Start (once, before the first Update), Update, routines, LateUpdate,
// before-render calls, then deferred destruction at the end of the frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class GameObject;
class Transform;

class Component : public Object, public std::enable_shared_from_this<Component> {
public:
    Component();
    ~Component() override;

    // The owning object; stays valid (possibly destroyed) while this component is held. Throws
    // std::logic_error for a component that was never added to an object.
    GameObject& gameObject() const;
    std::shared_ptr<GameObject> gameObjectPtr() const;
    Transform& transform() const;
    const std::string& name() const;  // the object's name, as engines report it for components
    void set_name(std::string name) override;  // renames the object

    // Behaviour enable flag (Transform and other non-behaviours ignore it).
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, not destroyed, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // ---- life moments (all optional) ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    // Called once per camera that is about to render this object (render layers drive it).
    virtual void OnWillRenderObject() {}
    virtual void OnValidate() {}
    // A string message to a named object (SendMessage); return true when the method exists here.
    virtual bool ReceiveMessage(const std::string& /*method*/, const std::string& /*arg*/) { return false; }
    // Components that take part in the Update/LateUpdate passes. Components that return false (Transform,
    // layout data, event-driven widgets) still get Awake, OnEnable, Start, OnDisable and OnDestroy, but
    // cost nothing per frame.
    virtual bool IsBehaviour() const { return true; }

    // ---- routines ----
    // Starts a routine owned by this component: it runs now until its first suspension and is resumed
    // by the Player after the updates. It stops when the component is destroyed or its object is
    // deactivated; disabling only the component leaves it running. Needs a current Player.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Deferred (end-of-frame) destruction of this component.
    void Destroy();

private:
    friend class GameObject;
    friend class World;
    friend class Player;
    friend class LifeMoments;
    std::shared_ptr<GameObject> gameObject_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool pendingDestroy_ = false;
    int behaviourSlot_ = -1;      // index in the Player's update list, -1 when not listed
    std::vector<RoutineHandle> routines_;  // running routines owned here (pruned as they end)
};

KZ9_FIELDS(Component, void, Prop("enabled", &Component::enabled, &Component::set_enabled))

}  // namespace kz9::engine
