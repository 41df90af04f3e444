#pragma once
// A mesh effect whose work is a script function: it gets the vertex data at every rebuild, active
// or not. No call reaches the scripts once the app is quitting or the Lua state has closed.
#include <memory>

#include "engine/core/FieldTable.h"
#include "engine/gui/MeshModifier.h"
#include "engine/lua/LuaFunction.h"

namespace kz9::engine {
class GameObject;
}

namespace kz9 {

class CommonMeshModify : public engine::BaseMeshEffect {
public:
    std::string TypeName() const override { return "CommonMeshModify"; }
    void ModifyMesh(engine::VertexHelper& vh) override;
    void OnDestroy() override;

    // Finds or adds the component on the object and sets its callback.
    static std::shared_ptr<CommonMeshModify> SetCallback(engine::GameObject& go, engine::LuaFunction callback);
    // Sets the callback; the graphic rebuilds with it.
    void SetCallback(engine::LuaFunction callback);

    engine::LuaFunction _modifyMeshCallback;
};

KZ9_FIELDS(CommonMeshModify, engine::Component,
    Field("_modifyMeshCallback", &CommonMeshModify::_modifyMeshCallback, engine::kFieldNoTemplate | engine::kFieldNoClone))

}  // namespace kz9
