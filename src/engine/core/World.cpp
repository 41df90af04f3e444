/*
 * Keeps the scene's list of root objects and carries out destruction, either at once or from
 * queues that FlushDestroyed empties. Both routes meet in DestroyNow, and whole objects go on to
 * DestroyTree, which disables a subtree, runs its OnDestroy callbacks and unlinks it. Destroyed
 * objects and components then wait in graveyard_ until ReleaseGraveyard drops the references.
 * Callbacks may create or destroy objects at nearly every step, so loops run over copies and flags
 * stop a second destruction of the same object.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Diagnostics.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifeMoments.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

namespace kz9::engine {
namespace {
// Not owned: each World sets or clears it itself, and it is null while no World is current.
World* g_current = nullptr;

// Parents land in the list before their children, and a destroyed object is skipped with its whole
// subtree. The shared pointers keep the objects alive while callbacks run.
void CollectTree(GameObject& go, std::vector<std::shared_ptr<GameObject>>& out) {
    if (go.IsDestroyed()) return;
    out.push_back(go.shared_from_this());
    for (Transform* t : go.transform().children()) CollectTree(t->gameObject(), out);
}
}  // namespace

// Only takes the place when it is free; a later World needs MakeCurrent to become current.
World::World() {
    if (!g_current) g_current = this;
}

World::~World() {
    World* previous = g_current;
    g_current = this;  // destruction callbacks may look the world up
    // OnDestroy may create objects; they go too (a bounded number of rounds).
    for (int round = 0; round < 16 && (!roots().empty() || !pendingObjects_.empty()); ++round) {
        // The copy keeps the objects alive and the loop steady, because each DestroyTree punches a
        // hole in roots_.
        auto roots = roots_;
        for (auto& r : roots)
            if (r) DestroyTree(*r);
        FlushDestroyed();
    }
    roots_.clear();
    ReleaseGraveyard();
    // If another World was current before, it becomes current again; otherwise no World is.
    g_current = previous == this ? nullptr : previous;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no current World (create a Player first)");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

// Reads roots_ directly, so holes have to be skipped here. The first match in root order wins, and
// children are not searched.
std::shared_ptr<GameObject> World::FindRoot(std::string_view name) const {
    for (auto& r : roots_)
        if (r && !r->IsDestroyed() && r->name() == name) return r;
    return nullptr;
}

// Adding a listed root again does nothing. Compaction starts once holes exceed half the list: with
// 10 slots, the sixth hole triggers it at the next add.
void World::AddRoot(const std::shared_ptr<GameObject>& go) {
    auto slot = static_cast<std::size_t>(go->rootSlot_);
    if (go->rootSlot_ >= 0 && slot < roots_.size() && roots_[slot] == go) return;
    if (rootHoles_ > roots_.size() / 2) CompactRoots();  // many removals and no reads: keep it small
    go->rootSlot_ = static_cast<int>(roots_.size());
    roots_.push_back(go);
}

void World::RemoveRoot(GameObject* go) {
    // A slot of -1 becomes a huge index in this cast, which is why the sign is tested before the
    // index is used.
    auto slot = static_cast<std::size_t>(go->rootSlot_);
    if (go->rootSlot_ < 0 || slot >= roots_.size() || roots_[slot].get() != go) return;
    // Cleared before the reset below, since the list may hold the last reference to the object.
    go->rootSlot_ = -1;
    ++rootHoles_;
    roots_[slot].reset();
}

// Slides live roots down in order. For [A, null, B], A keeps slot 0, B moves to slot 1 and the
// list shrinks to 2.
void World::CompactRoots() const {
    std::size_t out = 0;
    for (auto& r : roots_) {
        if (!r) continue;
        r->rootSlot_ = static_cast<int>(out);
        if (&roots_[out] != &r) roots_[out] = std::move(r);
        ++out;
    }
    roots_.resize(out);
    rootHoles_ = 0;
}

// The flag makes repeated calls queue the object once. Null or destroyed objects are ignored.
void World::Destroy(const std::shared_ptr<GameObject>& go) {
    if (!go || go->IsDestroyed() || go->pendingDestroy_) return;
    go->pendingDestroy_ = true;
    pendingObjects_.push_back(go);
}

void World::Destroy(const std::shared_ptr<Component>& c) {
    if (!c || c->IsDestroyed() || c->pendingDestroy_) return;
    if (c->gameObject_ && c.get() == c->gameObject_->transform_.get()) {
        diagnostics::Error("Destroy: a Transform cannot be destroyed; destroy its GameObject instead");
        return;
    }
    c->pendingDestroy_ = true;
    pendingComponents_.push_back(c);
}

void World::DestroyImmediate(const std::shared_ptr<GameObject>& go) {
    if (go && !go->IsDestroyed()) DestroyNow(*go);
}

void World::DestroyImmediate(const std::shared_ptr<Component>& c) {
    if (c && !c->IsDestroyed()) DestroyNow(*c);
}

// Each pass takes both queues away first, so callbacks can queue more without disturbing the
// loops. Those additions are handled by the next pass of the same call. Components go before
// objects, and the IsDestroyed tests skip entries that an earlier destruction already took along.
void World::FlushDestroyed() {
    while (!pendingComponents_.empty() || !pendingObjects_.empty()) {
        auto comps = std::move(pendingComponents_);
        auto objs = std::move(pendingObjects_);
        pendingComponents_.clear();
        pendingObjects_.clear();
        for (auto& c : comps)
            if (!c->IsDestroyed()) DestroyNow(*c);
        for (auto& g : objs)
            if (!g->IsDestroyed()) DestroyNow(*g);
    }
}

void World::DestroyNow(GameObject& go) {
    if (go.IsDestroyed() || go.destroying_) return;
    DestroyTree(go);
}

void World::DestroyNow(Component& c) {
    if (c.IsDestroyed()) return;
    // Holds the component through its own callbacks and its removal from the object's list, then
    // moves into the graveyard.
    auto keep = c.shared_from_this();
    GameObject* go = c.gameObject_.get();
    if (go && &c == go->transform_.get()) {
        diagnostics::Error("DestroyImmediate: a Transform cannot be destroyed; destroy its GameObject instead");
        return;
    }
    LifeMoments::DisableIfNeeded(c);
    // A component that never awoke gets no OnDestroy.
    if (c.awoken_) LifeMoments::Guard("OnDestroy", [&] { c.OnDestroy(); });
    if (auto* p = Player::CurrentOrNull()) {
        p->StopRoutines(c);
        p->UnregisterBehaviour(c);
    }
    c.MarkDestroyed();
    if (go) std::erase(go->components_, keep);
    graveyard_.push_back(std::move(keep));
}

// The order matters: collect, flag, disable all, run OnDestroy, unlink, then release the links
// between objects and components.
void World::DestroyTree(GameObject& root) {
    if (root.IsDestroyed() || root.destroying_) return;
    std::vector<std::shared_ptr<GameObject>> tree;
    CollectTree(root, tree);
    // From here on a callback that destroys an object of this tree returns at the destroying_ test
    // instead of starting again.
    for (auto& g : tree) g->destroying_ = true;
    Player* player = Player::CurrentOrNull();

    // Disable everything first (parent before children), then destroy.
    for (auto& g : tree) {
        auto comps = g->components_;
        for (auto& c : comps) {
            if (c->IsDestroyed()) continue;
            LifeMoments::DisableIfNeeded(*c);
            if (player) player->StopRoutines(*c);
        }
    }
    for (auto& g : tree) {
        // Copied anew because callbacks of the first loop may have added or removed components.
        auto comps = g->components_;
        for (auto& c : comps) {
            if (c->IsDestroyed()) continue;
            if (c->awoken_) LifeMoments::Guard("OnDestroy", [&] { c->OnDestroy(); });
            if (player) {
                player->StopRoutines(*c);  // OnDestroy may have started one
                player->UnregisterBehaviour(*c);
            }
            c->MarkDestroyed();
        }
    }

    // Out of the hierarchy.
    Transform& rt = root.transform();
    // This has to happen before the loop below nulls parent_, which decides where the root is
    // listed.
    if (rt.parent_)
        std::erase(rt.parent_->children_, &rt);
    else
        RemoveRoot(&root);

    for (auto& g : tree) {
        g->MarkDestroyed();
        g->activeInHierarchy_ = false;
        g->inWorld_ = false;
        Transform& t = *g->transform_;
        t.parent_ = nullptr;
        t.children_.clear();
        // Break the object <-> component cycles: components keep their object alive, the object keeps
        // only its transform, and the transform merely points back.
        for (auto& c : g->components_) {
            if (!c->IsDestroyed()) {  // defensive: nothing may stay listed once its object is gone
                if (player) player->UnregisterBehaviour(*c);
                c->MarkDestroyed();
            }
            graveyard_.push_back(c);
        }
        g->components_.clear();
        // An empty owner combined with a raw pointer gives a non-null shared_ptr that holds no
        // reference, so it must not be used after the object is freed.
        t.gameObject_ = std::shared_ptr<GameObject>(std::shared_ptr<GameObject>(), g.get());
        graveyard_.push_back(g);
    }
}

void World::ReleaseGraveyard() {
    // Releasing may run destructors that destroy more; take the list first.
    while (!graveyard_.empty()) {
        auto g = std::move(graveyard_);
        graveyard_.clear();
        g.clear();
    }
}

void World::LoadScene(const std::string& sceneName) {
    // A copy, since destroying a root changes the list. Only the root's persistent_ flag counts: a
    // persistent root keeps its whole tree.
    auto list = roots();
    for (auto& r : list)
        if (!r->IsDestroyed() && !r->persistent_) DestroyTree(*r);
    sceneName_ = sceneName;
    // The name is already set when hooks run. A hook added by another hook first runs at the next
    // scene change.
    auto hooks = sceneLoaded_;
    for (auto& h : hooks) LifeMoments::Guard("scene loaded", [&] { h(sceneName); });
}

void World::AddSceneLoadedHook(std::function<void(const std::string&)> hook) {
    sceneLoaded_.push_back(std::move(hook));
}

// These four throw std::logic_error when no World is current, even for a null pointer, because
// Current() runs before the null test.
void Destroy(const std::shared_ptr<GameObject>& go) { World::Current().Destroy(go); }
void Destroy(const std::shared_ptr<Component>& c) { World::Current().Destroy(c); }
void DestroyImmediate(const std::shared_ptr<GameObject>& go) { World::Current().DestroyImmediate(go); }
void DestroyImmediate(const std::shared_ptr<Component>& c) { World::Current().DestroyImmediate(c); }

}  // namespace kz9::engine
