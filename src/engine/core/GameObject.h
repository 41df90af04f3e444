#pragma once
// A scene object: name, active flag, layer, a transform (or a UI rectangle, a Transform subclass) and
// components. Create with GameObject::Create; it joins the current World.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/core/Object.h"

namespace kz9::engine {

class Transform;

class GameObject : public Object, public std::enable_shared_from_this<GameObject> {
public:
    // A new active object at the root of the current world (or under `parent`), with a plain Transform.
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject",
                                              const std::shared_ptr<GameObject>& parent = nullptr);
    // The same with a Transform subclass as its transform (UI objects use a rectangle transform).
    template <class TTransform>
    static std::shared_ptr<GameObject> CreateWith(std::string name,
                                                  const std::shared_ptr<GameObject>& parent = nullptr) {
        auto go = NewDetached(std::move(name));
        go->InstallTransform(std::make_shared<TTransform>());
        go->Attach(parent);
        return go;
    }
    // Finds an active object by name anywhere in the world ("a/b" looks for b under a root a).
    static std::shared_ptr<GameObject> Find(std::string_view name);

    ~GameObject() override;
    std::string TypeName() const override { return "GameObject"; }

    Transform& transform() const { return *transform_; }
    std::shared_ptr<Transform> transformPtr() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    std::string tag = "Untagged";

    // Adds a component; Awake and OnEnable run now when the object is active in the hierarchy.
    template <class T, class... Args>
    std::shared_ptr<T> AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        AddComponentInstance(c);
        return c;
    }
    void AddComponentInstance(const std::shared_ptr<Component>& c);

    template <class T>
    std::shared_ptr<T> GetComponent() const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(std::move(t));
        return out;
    }
    // This object and its descendants, depth first; inactive ones only when asked.
    template <class T>
    std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const {
        std::shared_ptr<T> found;
        VisitSelfAndDescendants(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.GetComponent<T>();
            return !found;
        });
        return found;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<std::shared_ptr<T>> out;
        VisitSelfAndDescendants(includeInactive, [&](const GameObject& g) {
            for (auto& c : g.GetComponents<T>()) out.push_back(c);
            return true;
        });
        return out;
    }
    // This object or the nearest ancestor with a T.
    template <class T>
    std::shared_ptr<T> GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parentObject())
            if (auto t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    // The parent's object, nullptr at a root.
    GameObject* parentObject() const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    // Deferred destruction of one component (Transform cannot be removed).
    void RemoveComponent(const std::shared_ptr<Component>& c);

    // Kept alive across scene changes (World::LoadScene).
    void DontDestroyOnLoad();
    bool persistent() const;

    // Internal: used by Transform when reparenting changes the hierarchy's active state.
    void PropagateActiveChange(bool wasActiveInHierarchy);

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Player;
    friend class LifeMoments;
    static std::shared_ptr<GameObject> NewDetached(std::string name);
    void InstallTransform(std::shared_ptr<Transform> t);
    void Attach(const std::shared_ptr<GameObject>& parent);
    // Visits this object and descendants; the visitor returns false to stop.
    void VisitSelfAndDescendants(bool includeInactive,
                                 const std::function<bool(const GameObject&)>& visit) const;

    std::shared_ptr<Transform> transform_;
    std::vector<std::shared_ptr<Component>> components_;  // transform first
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // cached: the frame loop reads it for every behaviour
    bool inWorld_ = false;           // attached to a World (roots or under one)
    bool persistent_ = false;        // DontDestroyOnLoad (roots only)
    bool destroying_ = false;
    int layer_ = 0;
    bool pendingDestroy_ = false;
    int rootSlot_ = -1;  // index in the World's root list, -1 when not a root
};

// The active flag is no cloned field: a copy is built inactive and takes the source's flags once
// it is complete.
KZ9_FIELDS(GameObject, void,
    Prop("activeSelf", &GameObject::activeSelf),
    Prop("activeInHierarchy", &GameObject::activeInHierarchy),
    Prop("layer", &GameObject::layer, &GameObject::set_layer),
    Field("tag", &GameObject::tag))

}  // namespace kz9::engine
