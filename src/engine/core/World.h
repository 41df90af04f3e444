#pragma once
// The scene: every live scene object, its roots, deferred destruction and scene changes. One World is
// current at a time (the Player's); GameObject::Create joins it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kz9::engine {

class Component;
class GameObject;
class Object;

class World {
public:
    World();
    ~World();  // destroys every object (OnDisable/OnDestroy run)

    static World& Current();            // throws std::logic_error when none is current
    static World* CurrentOrNull();
    void MakeCurrent();

    // In creation order (or as sibling indexes moved them).
    const std::vector<std::shared_ptr<GameObject>>& roots() const {
        if (rootHoles_) CompactRoots();
        return roots_;
    }
    std::shared_ptr<GameObject> FindRoot(std::string_view name) const;

    // Destruction at the end of the frame (the default) or now.
    void Destroy(const std::shared_ptr<GameObject>& go);
    void Destroy(const std::shared_ptr<Component>& c);
    void DestroyImmediate(const std::shared_ptr<GameObject>& go);
    void DestroyImmediate(const std::shared_ptr<Component>& c);
    // Runs the deferred destructions queued so far (the Player calls it at the end of every frame).
    // Destroyed objects stay addressable; the World lets go of them at the end of the frame.
    void FlushDestroyed();

    // A scene change: every object not marked DontDestroyOnLoad is destroyed; then `sceneName` is
    // the active scene's name and the scene loaded hooks run.
    void LoadScene(const std::string& sceneName);
    const std::string& activeSceneName() const { return sceneName_; }
    void AddSceneLoadedHook(std::function<void(const std::string&)> hook);

private:
    friend class GameObject;
    friend class Transform;
    // Constant time: a root knows its slot, and a removal leaves a hole until the list is next read.
    void AddRoot(const std::shared_ptr<GameObject>& go);
    void RemoveRoot(GameObject* go);
    void CompactRoots() const;  // closes the holes and renumbers every root's slot
    void DestroyNow(GameObject& go);
    void DestroyNow(Component& c);
    void DestroyTree(GameObject& go);
    // Lets go of destroyed objects at the end of the frame, so that code still running inside a
    // component destroyed immediately keeps valid memory until then.
    void ReleaseGraveyard();
    friend class Player;

    mutable std::vector<std::shared_ptr<GameObject>> roots_;  // holes are null
    mutable std::size_t rootHoles_ = 0;
    std::vector<std::shared_ptr<GameObject>> pendingObjects_;
    std::vector<std::shared_ptr<Component>> pendingComponents_;
    std::vector<std::shared_ptr<Object>> graveyard_;
    std::vector<std::function<void(const std::string&)>> sceneLoaded_;
    std::string sceneName_ = "Main";
};

// Free forms, as scripts and engine code spell them.
void Destroy(const std::shared_ptr<GameObject>& go);
void Destroy(const std::shared_ptr<Component>& c);
void DestroyImmediate(const std::shared_ptr<GameObject>& go);
void DestroyImmediate(const std::shared_ptr<Component>& c);

}  // namespace kz9::engine
