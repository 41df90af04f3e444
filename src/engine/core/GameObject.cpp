/*
 * Builds scene objects, links them into the world and keeps their cached active state in step with
 * the hierarchy. Creation runs NewDetached, InstallTransform and Attach in that order, and Attach
 * gives activeInHierarchy_ its first computed value. Later changes go through
 * PropagateActiveChange, which recomputes that cache from the top down and lets LifeMoments
 * deliver the enabling or disabling. Name lookup and the child searches share
 * VisitSelfAndDescendants, which prunes by the same cache.
 */
#include "engine/core/GameObject.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Diagnostics.h"
#include "engine/core/LifeMoments.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace kz9::engine {

std::shared_ptr<GameObject> GameObject::Create(std::string name, const std::shared_ptr<GameObject>& parent) {
    return CreateWith<Transform>(std::move(name), parent);
}

std::shared_ptr<GameObject> GameObject::NewDetached(std::string name) {
    World::Current();  // fail before building anything when there is no world
    auto go = std::make_shared<GameObject>();
    go->name_ = std::move(name);
    return go;
}

// The object must already be owned by a shared_ptr, as shared_from_this throws otherwise;
// NewDetached sees to that. The transform goes in front so that components_ keeps it first.
void GameObject::InstallTransform(std::shared_ptr<Transform> t) {
    t->gameObject_ = shared_from_this();
    transform_ = t;
    components_.insert(components_.begin(), std::move(t));
}

void GameObject::Attach(const std::shared_ptr<GameObject>& parent) {
    inWorld_ = true;
    if (parent && parent->destroying_ && !parent->IsDestroyed()) {
        // Made under an object that is being destroyed: it goes at the end of the frame as well.
        World::Current().AddRoot(shared_from_this());
        // The parent is not linked here, so the object's own flag alone decides whether it is
        // active until it goes.
        activeInHierarchy_ = activeSelf_;
        World::Current().Destroy(shared_from_this());
    } else if (parent && !parent->IsDestroyed()) {
        Transform& pt = parent->transform();
        transform_->parent_ = &pt;
        pt.children_.push_back(transform_.get());
        activeInHierarchy_ = activeSelf_ && parent->activeInHierarchy_;
    } else {
        World::Current().AddRoot(shared_from_this());
        activeInHierarchy_ = activeSelf_;
    }
    transform_->MarkDirty();
    // The cache has to be set by now, because Activate expects an object that is active in the
    // hierarchy.
    if (activeInHierarchy_) LifeMoments::Activate(*transform_);
}

GameObject::~GameObject() {
    // After destruction the transform only points back at us; do not leave it dangling.
    if (transform_ && transform_->gameObject_.get() == this) transform_->gameObject_.reset();
}

// "/a/b/c" loses its leading slash, then a is looked up among the roots and "b/c" below it. A name
// with no further slash is searched depth first through each root in turn, and the first match
// wins. An inactive match on a path gives nullptr.
std::shared_ptr<GameObject> GameObject::Find(std::string_view name) {
    World* w = World::CurrentOrNull();
    if (!w || name.empty()) return nullptr;
    if (name.front() == '/') name.remove_prefix(1);
    auto slash = name.find('/');
    if (slash != std::string_view::npos) {
        auto root = w->FindRoot(name.substr(0, slash));
        if (!root || !root->activeInHierarchy()) return nullptr;
        Transform* t = root->transform().Find(name.substr(slash + 1));
        if (!t || !t->gameObject().activeInHierarchy()) return nullptr;
        return t->gameObjectPtr();
    }
    std::shared_ptr<GameObject> found;
    for (auto& root : w->roots()) {
        root->VisitSelfAndDescendants(false, [&](const GameObject& g) {
            if (g.name() == name) found = const_cast<GameObject&>(g).shared_from_this();
            return !found;
        });
        if (found) break;
    }
    return found;
}

bool GameObject::activeInHierarchy() const { return activeInHierarchy_; }

GameObject* GameObject::parentObject() const {
    Transform* p = transform_ ? transform_->parent() : nullptr;
    return p ? &p->gameObject() : nullptr;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    bool was = activeInHierarchy_;
    activeSelf_ = active;
    PropagateActiveChange(was);
}

namespace {
// Snapshots of the lists a propagation walks (its callbacks may change them), in buffers kept from
// call to call, one set per level of the recursion: toggling an object in a frame allocates nothing.
struct Snapshot {
    std::vector<std::shared_ptr<Component>> components;
    std::vector<Transform*> children;
};
class SnapshotLease {
public:
    SnapshotLease() {
        // The pool holds pointers, so growing it for a deeper level does not move the snapshots
        // that outer leases still use.
        if (depth_ == pool_.size()) pool_.push_back(std::make_unique<Snapshot>());
        s_ = pool_[depth_++].get();
    }
    ~SnapshotLease() {
        // Clearing keeps the capacity for the next lease. It comes before the depth drops because
        // releasing a last reference can run a destructor, and a propagation started from there
        // must not be handed this same buffer.
        s_->components.clear();
        s_->children.clear();
        --depth_;
    }
    Snapshot& operator*() const { return *s_; }

private:
    static thread_local std::vector<std::unique_ptr<Snapshot>> pool_;
    static thread_local std::size_t depth_;
    Snapshot* s_;
};
thread_local std::vector<std::unique_ptr<Snapshot>> SnapshotLease::pool_;
thread_local std::size_t SnapshotLease::depth_ = 0;
}  // namespace

// Takes the state before the change and acts only on a difference. When a parent goes inactive, a
// child with its own flag on turns from true to false and is disabled, while a child already
// switched off compares false with false and its whole subtree is skipped.
void GameObject::PropagateActiveChange(bool wasActiveInHierarchy) {
    if (IsDestroyed()) return;
    GameObject* parent = parentObject();
    bool now = activeSelf_ && inWorld_ && (!parent || parent->activeInHierarchy_);
    activeInHierarchy_ = now;
    if (now == wasActiveInHierarchy) return;
    // Done for the whole object before any callback runs, and after activeInHierarchy_ is stored,
    // since Player::Updatable reads that field.
    if (auto* p = Player::CurrentOrNull())
        for (auto& c : components_)
            if (c->behaviourSlot_ >= 0) p->RefreshBehaviour(*c);
    auto self = shared_from_this();  // callbacks may destroy us
    SnapshotLease lease;
    Snapshot& snap = *lease;
    snap.components.assign(components_.begin(), components_.end());
    for (auto& c : snap.components) {
        // A callback of an earlier component may have destroyed this one.
        if (c->IsDestroyed()) continue;
        if (now) {
            LifeMoments::Activate(*c);
        } else {
            LifeMoments::DisableIfNeeded(*c);
            c->StopAllRoutines();
        }
    }
    if (IsDestroyed() || !transform_) return;
    snap.children.assign(transform_->children_.begin(), transform_->children_.end());
    for (Transform* t : snap.children) {
        GameObject& g = t->gameObject();
        // The child's cache has not been touched yet, so it still holds the old state. If a
        // callback has already updated it, old and new agree and nothing is delivered twice.
        g.PropagateActiveChange(g.activeInHierarchy_);
    }
}

void GameObject::AddComponentInstance(const std::shared_ptr<Component>& c) {
    if (!c) throw std::invalid_argument("AddComponent: null component");
    if (IsDestroyed() || destroying_) throw std::logic_error("AddComponent: " + name_ + " is destroyed");
    if (c->gameObject_) throw std::logic_error("AddComponent: the component is already on " + c->gameObject_->name());
    c->gameObject_ = shared_from_this();
    components_.push_back(c);
    // Activated only once it is listed and knows its object, so its first callbacks can already
    // find it through GetComponent.
    if (activeInHierarchy_) LifeMoments::Activate(*c);
}

void GameObject::RemoveComponent(const std::shared_ptr<Component>& c) {
    if (!c || c->gameObject_.get() != this) return;
    if (c == transform_) {
        diagnostics::Error("RemoveComponent: the Transform of " + name_ + " cannot be removed");
        return;
    }
    World::Current().Destroy(c);
}

// The flag is kept on the root and read from there: calling this on c in a/b/c marks a, and
// b.persistent() then returns true as well.
void GameObject::DontDestroyOnLoad() {
    GameObject* g = this;
    while (GameObject* p = g->parentObject()) g = p;
    g->persistent_ = true;
}

bool GameObject::persistent() const {
    const GameObject* g = this;
    while (const GameObject* p = g->parentObject()) g = p;
    return g->persistent_;
}

void GameObject::VisitSelfAndDescendants(bool includeInactive,
                                         const std::function<bool(const GameObject&)>& visit) const {
    // Depth first; returns through a small lambda so the stop request unwinds the recursion.
    std::function<bool(const GameObject&)> walk = [&](const GameObject& g) {
        // Returning true skips this subtree but lets the siblings go on; false would end the whole
        // walk.
        if (g.IsDestroyed() || (!includeInactive && !g.activeInHierarchy_)) return true;
        if (!visit(g)) return false;
        if (!g.transform_) return true;
        // Walks by index and reads the size again each turn, so a visitor that adds children
        // leaves no dangling iterator.
        for (std::size_t i = 0; i < g.transform_->children_.size(); ++i)
            if (!walk(g.transform_->children_[i]->gameObject())) return false;
        return true;
    };
    walk(*this);
}

}  // namespace kz9::engine
