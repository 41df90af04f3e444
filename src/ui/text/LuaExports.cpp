// The script-driven text effects for scripts: CommonMeshModify, Underline, CustomTextMotion.
#include "engine/lua/LuaExport.h"

#include <stdexcept>

#include "engine/gui/Graphic.h"
#include "engine/gui/VertexHelper.h"
#include "scripting/LuaBehaviour.h"
#include "ui/text/CommonMeshModify.h"
#include "ui/text/Underline.h"

namespace kz9 {

namespace {
// CommonMeshModify.SetCallback(object, callback) finds or adds the component and returns it;
// comp:SetCallback(callback) sets it on that component. One raw function serves both forms.
int LuaSetCallback(lua_State* L) {
    using engine::luab::Stack;
    using Self = std::shared_ptr<CommonMeshModify>;
    using Go = std::shared_ptr<engine::GameObject>;
    engine::LuaFunction callback = Stack<engine::LuaFunction>::Get(L, 2);
    if (!lua_isnil(L, 1) && Stack<Self>::Is(L, 1)) {
        Stack<Self>::Get(L, 1)->SetCallback(std::move(callback));
        return 0;
    }
    Go go = Stack<Go>::Is(L, 1) ? Stack<Go>::Get(L, 1) : nullptr;
    if (!go) throw std::runtime_error("CommonMeshModify.SetCallback: expected a GameObject or a CommonMeshModify");
    Stack<Self>::Push(L, CommonMeshModify::SetCallback(*go, std::move(callback)));
    return 1;
}
}  // namespace

KZ9_LUA_EXPORTS(UiText) {
    x.Class<CommonMeshModify>("CommonMeshModify")
        .Base<engine::BaseMeshEffect>()
        .Fields()
        .Raw("SetCallback", &LuaSetCallback);
    x.Class<Underline>("Underline")
        .Base<LuaBehaviour>()
        .Property("graphic", &Underline::graphic)
        .Method("Modify", &Underline::Modify);
    x.Class<CustomTextMotion>("CustomTextMotion").Base<LuaBehaviour>();
}

}  // namespace kz9
