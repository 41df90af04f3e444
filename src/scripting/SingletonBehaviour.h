#pragma once
// Base of the host's single-instance components (UpdateWork, MainLua), each deriving with itself as T:
//   class UpdateWork : public SingletonBehaviour<UpdateWork> { void Awake() override { SingletonBehaviour::Awake(); ... } };
// The first instance created registers itself; a second one fails its Awake with InvalidOperation
// (the engine reports it and leaves that component disabled), the first stays registered.
// Derived components that override Awake or OnDestroy call the base version first.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace kz9 {

// An operation that is not valid in the object's current state.
class InvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {
std::string DemangledName(const std::type_info& type);
// "... are not allowed ... <type>."; thrown by a second instance's Awake.
[[noreturn]] void ThrowSecondInstance(const std::type_info& type);
// Once per T: clears its registration on StaticState::ResetAll.
void RegisterSingletonReset(const std::type_info& type, void (*reset)());
}  // namespace detail

template <class T>
class SingletonBehaviour : public engine::Component {
public:
    static std::shared_ptr<T> Instance() { return uniqueInstance_.lock(); }
    // The instance without taking a hold on it, for paths run many times a frame. Engine objects are
    // freed at the end of a frame at the earliest, so it stays valid for the current call.
    static T* InstanceInFrame() { return uniqueInstance_.expired() ? nullptr : instance_; }
    static bool Exists() { return exists_; }
    static void set_Exists(bool exists) { exists_ = exists; }
    // Registered, its object still there and active in the hierarchy.
    static bool Active() {
        if (!exists_) return false;
        auto inst = uniqueInstance_.lock();
        if (!inst) return false;
        auto go = inst->gameObjectPtr();
        return go && !go->IsDestroyed() && go->activeInHierarchy();
    }

    // The object's transform, fetched once and again after the cached one was destroyed.
    engine::Transform& CachedTransform() {
        auto t = t_.lock();
        if (!t || t->IsDestroyed()) {
            t = gameObject().transformPtr();
            t_ = t;
        }
        return *t;
    }

    // The TS on the descendant at the slash-separated `path`; nullptr when there is none.
    template <class TS>
    std::shared_ptr<TS> GetComponent(std::string_view path) {
        engine::Transform* t = CachedTransform().Find(path);
        return t ? t->gameObject().template GetComponent<TS>() : nullptr;
    }

    // The S on this object, added first when there is none.
    template <class S>
    std::shared_ptr<S> AddComponent() {
        if (auto s = gameObject().template GetComponent<S>()) return s;
        return gameObject().template AddComponent<S>();
    }

    // Unregisters when this is the instance, then the engine's ordinary (end-of-frame) destruction.
    void DestroyImmediate() {
        Unregister();
        engine::Destroy(shared_from_this());
    }

    void Awake() override {
        static const bool registered = (detail::RegisterSingletonReset(typeid(T), &ResetStatics), true);
        (void)registered;
        auto current = uniqueInstance_.lock();
        if (exists_ && current && current.get() != this) detail::ThrowSecondInstance(typeid(T));
        if (current.get() == this) return;
        uniqueInstance_ = std::static_pointer_cast<T>(shared_from_this());
        instance_ = static_cast<T*>(this);
        exists_ = true;
    }

    void OnDestroy() override { Unregister(); }

    static void ResetStatics() {
        uniqueInstance_.reset();
        instance_ = nullptr;
        exists_ = false;
    }

private:
    void Unregister() {
        if (uniqueInstance_.lock().get() != this) return;
        uniqueInstance_.reset();
        instance_ = nullptr;
        exists_ = false;
    }

    inline static std::weak_ptr<T> uniqueInstance_;
    inline static T* instance_ = nullptr;
    inline static bool exists_ = false;
    std::weak_ptr<engine::Transform> t_;
};

}  // namespace kz9
