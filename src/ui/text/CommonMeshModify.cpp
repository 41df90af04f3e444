/*
 * Passes the vertex data of a mesh rebuild to a stored script function, which edits it in place.
 * Setting a callback marks the graphic's vertices dirty, so the new function takes effect through
 * the next rebuild, not at once.
 */
#include "ui/text/CommonMeshModify.h"

#include "base/CommonVar.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/VertexHelper.h"
#include "engine/lua/LuaCall.h"

namespace kz9 {

namespace {
// A call into a closed Lua state would throw: such a callback is skipped.
bool StateOpen(const engine::LuaFunction& f) {
    // Each link is checked before the next is followed; an empty function has no reference at all.
    const auto& r = f.ref();
    return r && r->state && r->state->L && !r->state->closing;
}
}  // namespace

void CommonMeshModify::ModifyMesh(engine::VertexHelper& vh) {
    if (!_modifyMeshCallback || CommonVar::IsQuitApp || !StateOpen(_modifyMeshCallback)) return;
    _modifyMeshCallback.Call(&vh);
}

void CommonMeshModify::OnDestroy() {
    // On quitting, the reference is not released here, so OnDestroy makes no explicit call into
    // Lua then.
    if (!CommonVar::IsQuitApp) _modifyMeshCallback.Reset();
    BaseMeshEffect::OnDestroy();
}

std::shared_ptr<CommonMeshModify> CommonMeshModify::SetCallback(engine::GameObject& go, engine::LuaFunction callback) {
    auto c = go.GetComponent<CommonMeshModify>();
    if (!c) c = go.AddComponent<CommonMeshModify>();
    c->SetCallback(std::move(callback));
    return c;
}

void CommonMeshModify::SetCallback(engine::LuaFunction callback) {
    _modifyMeshCallback = std::move(callback);
    // An object without a graphic just stores the callback.
    if (auto g = graphic()) g->SetVerticesDirty();
}

}  // namespace kz9
