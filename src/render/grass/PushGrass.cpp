/*
 * Sends grass settings to the global shader properties: a pusher's strength, radius and position
 * on each update, and a colour map with its placement on enabling. As the properties are global,
 * two pushers with the same useForCharacter overwrite each other and the last one to update wins.
 */
#include "render/grass/PushGrass.h"

#include "engine/core/Transform.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace kz9 {

namespace {
// Property ids, looked up once.
struct PushIds {
    int strength, radius, pos;
};
const PushIds& Ids(bool character) {
    static const PushIds first{engine::PropertyToID("_PushStrength"), engine::PropertyToID("_PushRadius"),
                               engine::PropertyToID("_CharacterPos")};
    static const PushIds second{engine::PropertyToID("_PushStrength2"), engine::PropertyToID("_PushRadius2"),
                                engine::PropertyToID("_PushPos2")};
    return character ? first : second;
}
}  // namespace

void PushGrass::UpdatePush() {
    const PushIds& id = Ids(useForCharacter);
    auto& g = engine::Shader::Globals();
    g.Set(id.strength, pushStrength);
    g.Set(id.radius, pushRadius);
    g.Set(id.pos, glm::vec4(transform().position(), 0));
}

// Strength alone is zeroed; the radius and position keep their last values.
void PushGrass::OnDisable() { engine::Shader::Globals().Set(Ids(useForCharacter).strength, 0.f); }

void CustomPigmentMap::UpdateShader() {
    if (engine::IsNil(pigmentMap)) return;
    static const int trans = engine::PropertyToID("_PigmentTrans");
    static const int map = engine::PropertyToID("_PigmentMap");
    auto& g = engine::Shader::Globals();
    // The corner's y is left out: corner (10, 5, 20), width 100 and length 80 go out as (10, 20,
    // 100, 80).
    g.Set(trans, glm::vec4(terrainsCorner.x, terrainsCorner.z, terrainsWidth, terrainsLength));
    g.Set(map, std::static_pointer_cast<engine::Texture>(pigmentMap));
}

}  // namespace kz9
