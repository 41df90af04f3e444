#pragma once
// Static batching: the mesh renderers below a root that share a material become one combined mesh in
// world space, drawn by one new renderer; the originals stop drawing (forceRenderingOff). For scenery
// that never moves again.
#include <memory>
#include <vector>

namespace kz9::engine {

class GameObject;

class StaticBatching {
public:
    // The combined objects made (one per material); renderers with several sub-meshes or without a
    // mesh are left as they are.
    static std::vector<std::shared_ptr<GameObject>> Combine(GameObject& root);
    // The same for a list of objects and what lies below them, with no common root.
    static std::vector<std::shared_ptr<GameObject>> Combine(const std::vector<std::shared_ptr<GameObject>>& objects);
    // The renderers of `gos` and their children, combined in the space of `batchRoot` under it (the
    // batch then follows the root).
    static std::vector<std::shared_ptr<GameObject>> Combine(const std::vector<std::shared_ptr<GameObject>>& gos,
                                                            GameObject& batchRoot);
};

}  // namespace kz9::engine
