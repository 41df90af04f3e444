#pragma once
// The object's children scroll endlessly along its local z axis, Interval apart, Speed units per
// second (towards -z when Front, else +z). A child that leaves the loop of length Interval times the
// child count comes back at its other end; PassCheck shifts where the loop starts.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9 {

class EffectScroll : public engine::Component {
public:
    std::string TypeName() const override { return "EffectScroll"; }
    float Speed = 0;
    float Interval = 1;
    float PassCheck = 0;
    bool Front = true;

    void Awake() override;
    void Update() override;
    // The children changed: collect them again, leaving them where they are.
    void OnTransformChildrenChanged();

private:
    void Collect();
    std::vector<engine::Transform*> trans;
    float passLength = 0;
    glm::vec3 v3{0, 0, 0};
};

}  // namespace kz9
