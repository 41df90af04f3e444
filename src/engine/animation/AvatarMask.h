#pragma once
// A body-part mask: the transform paths (below the animator's object) a layer may move. An empty
// mask lets every channel through; animated floats are never masked.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace kz9::engine {

class AvatarMask : public Object {
public:
    std::string TypeName() const override { return "AvatarMask"; }

    int transformCount() const { return static_cast<int>(entries_.size()); }
    // Adds the path; with `recursive` every path below it passes too.
    void AddTransformPath(const std::string& path, bool recursive = true);
    void RemoveTransformPath(const std::string& path);
    std::string GetTransformPath(int index) const;
    bool GetTransformActive(int index) const;
    void SetTransformActive(int index, bool active);
    // Whether a channel on the transform at `path` passes.
    bool Admits(const std::string& path) const;
    // Moves on with every change, so layers can keep what they worked out from the mask.
    unsigned version() const { return version_; }

private:
    struct Entry {
        std::string path;
        bool recursive = true, active = true;
    };
    const Entry& At(int index) const;
    std::vector<Entry> entries_;
    unsigned version_ = 0;
};

}  // namespace kz9::engine
