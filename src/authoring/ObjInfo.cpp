/*
 * Rebuilds a placed object from its Type and TypeId: Init drops the old children, looks up the
 * record, renames the object and instantiates the model.
 */
#include "authoring/ObjInfo.h"

#include "authoring/AuthoringAssets.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace kz9 {

void ObjInfo::Init() {
    Prefab = nullptr;
    auto& self = transform();
    while (self.childCount() > 0) engine::DestroyImmediate(self.GetChild(self.childCount() - 1).gameObjectPtr());
    CachedGo = nullptr;

    const auto type = static_cast<std::int32_t>(Type);
    if (const ObjConfig* found = MonsterTypeAttribute::GetConfigByTypeId(type, TypeId)) {
        if (!found->Prefab.empty()) Prefab = AuthoringAssets::LoadTemplate(found->Prefab);
        gameObject().set_name(found->name);
        // This is a copy, so it outlives a Clear of the tables.
        config = *found;
    } else {
        gameObject().set_name(ObjTypeName(type));
        config.reset();
    }
    if (!Prefab) return;
    try {
        CachedGo = Prefab->Instantiate(gameObjectPtr());
    } catch (const std::exception& e) {
        // A failed instantiation is logged and leaves CachedGo null, which UpdateYRotation then
        // ignores.
        engine::Console::Error(e.what());
        return;
    }
    CachedGo->transform().set_localPosition({0, 0, 0});
    CachedGo->transform().set_localEulerAngles({0, static_cast<float>(YRotation), 0});
}

void ObjInfo::UpdateYRotation(std::int32_t yRot) {
    if (engine::IsNil(CachedGo)) return;
    // Only the model turns; YRotation is not updated, so a later Init goes back to the field's
    // angle.
    CachedGo->transform().set_localEulerAngles({0, static_cast<float>(yRot), 0});
}

}  // namespace kz9
