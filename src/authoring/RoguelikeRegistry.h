#pragma once
// Class-wide maps from grid key to layer object, one per layer. A cell's sibling index among its
// layer's children is the number of registered keys below its own, so each map keeps its keys in an
// order-statistics tree: building a map of n cells costs n log n, not n².
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace kz9::engine { class GameObject; }

namespace kz9 {

class KeyRegistry {
public:
    // Inserts or replaces.
    void Add(std::int32_t key, std::shared_ptr<engine::GameObject> value);
    void Remove(std::int32_t key);
    void Clear() { tree_.clear(); }
    // Registered keys smaller than `key`.
    int IndexOf(std::int32_t key) const { return static_cast<int>(tree_.order_of_key(key)); }
    std::shared_ptr<engine::GameObject> Find(std::int32_t key) const;
    int Count() const { return static_cast<int>(tree_.size()); }

private:
    __gnu_pbds::tree<std::int32_t, std::shared_ptr<engine::GameObject>, std::less<std::int32_t>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        tree_;
};

// Layer 3 (bricks).
struct BrickMag {
    static inline std::optional<KeyRegistry> brickDir;
    static void initDic();
    static void AddBrick(std::int32_t key, std::shared_ptr<engine::GameObject> value);
    static void RemoveBrick(std::int32_t key);
    static void clearDic();
    static int GetKeyIndex(std::int32_t key);
};

// Layer 5 (events).
struct EventMag {
    static inline std::optional<KeyRegistry> eventDir;
    static void initDic();
    static void AddBrick(std::int32_t key, std::shared_ptr<engine::GameObject> value);
    static void RemoveBrick(std::int32_t key);
    static void clearDic();
    static int GetKeyIndex(std::int32_t key);
};

// Layers 4 (decorationDir) and 6 (decorationDir2); any other layout index is ignored.
struct DecorationMag {
    static inline std::optional<KeyRegistry> decorationDir, decorationDir2;
    static void initDic();
    static void AddDecoration(std::int32_t key, std::shared_ptr<engine::GameObject> value, int layoutIndex);
    static void RemoveDecoration(std::int32_t key, int layoutIndex);
    static void clearDecoration();
    static int GetKeyIndex(std::int32_t key, int layoutIndex);
};

}  // namespace kz9
