#pragma once
// An object that bends the grass around it: every frame its position, radius and strength go to the
// grass shaders' global properties, the character's set or (useForCharacter off) a second pusher's.
// Disabled, it sets its set's strength to 0.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9::engine {
class Texture;
}

namespace kz9 {

class PushGrass : public engine::Component {
public:
    bool useForCharacter = true;
    float pushStrength = 1;
    float pushRadius = 1;

    std::string TypeName() const override { return "PushGrass"; }
    void Update() override { UpdatePush(); }
    void OnDisable() override;
    void UpdatePush();
};

// The colour map laid over the terrain: when enabled, its texture and placement (corner x, corner
// z, width, length) go to the grass shaders' globals "_PigmentMap" and "_PigmentTrans".
class CustomPigmentMap : public engine::Component {
public:
    glm::vec3 terrainsCorner{0};
    float terrainsWidth = 0;
    float terrainsLength = 0;
    std::shared_ptr<engine::Texture> pigmentMap;

    std::string TypeName() const override { return "CustomPigmentMap"; }
    bool IsBehaviour() const override { return false; }
    void OnEnable() override { UpdateShader(); }
    void UpdateShader();
};

}  // namespace kz9
