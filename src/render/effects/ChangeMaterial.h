#pragma once
// Switches the renderer on the same object between a list of materials.
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace kz9::engine {
class Material;
}

namespace kz9 {

class ChangeMaterial : public engine::Component {
public:
    std::string TypeName() const override { return "ChangeMaterial"; }
    bool IsBehaviour() const override { return false; }
    std::vector<std::shared_ptr<engine::Material>> Materials;

    // Materials[idx], or Materials[0] for an index past the end; nothing for a negative index, an
    // empty list or an object without a renderer.
    void Change(int idx);
};

}  // namespace kz9
