#pragma once
// Combines the listed scene objects into one static batch rooted at this object, once, when created.
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace kz9 {

class StaticBatching : public engine::Component {
public:
    std::string TypeName() const override { return "StaticBatching"; }
    std::vector<std::shared_ptr<engine::GameObject>> gos;

    void Awake() override;
    // The combined objects made at creation.
    const std::vector<std::shared_ptr<engine::GameObject>>& batches() const { return _batches; }

private:
    std::vector<std::shared_ptr<engine::GameObject>> _batches;
};

}  // namespace kz9
