#pragma once
// A placed object of a field map (monster, NPC, collectible, jump point, spawn point): its record in
// the object tables and the model shown under it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "authoring/MonsterTypeAttribute.h"
#include "engine/core/Component.h"

namespace kz9::engine {
class GameObject;
class Template;
}  // namespace kz9::engine

namespace kz9 {

class ObjInfo : public engine::Component {
public:
    std::string TypeName() const override { return "ObjInfo"; }
    bool IsBehaviour() const override { return false; }

    ObjType Type = ObjType::请选择类型;
    std::int32_t TypeId = 0;
    std::int32_t YRotation = 180;
    std::int32_t ToMapId = 0, ToX = 0, ToY = 0;
    std::int32_t TransType = 0;
    std::int32_t Params = 0;
    std::int32_t CameraAngleX = 0;
    std::shared_ptr<engine::Template> Prefab;
    std::optional<ObjConfig> config;
    std::string MapId;
    std::shared_ptr<engine::GameObject> CachedGo;

    // Looks the record up, names the object after it (or after its type) and shows its model.
    void Init();
    // Turns the shown model about the vertical axis.
    void UpdateYRotation(std::int32_t yRot);
};

}  // namespace kz9
