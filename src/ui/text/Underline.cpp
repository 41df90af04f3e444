/*
 * Connects a text's mesh rebuilds to its script manager. Enabling and disabling mark the graphic
 * dirty, and the rebuild that follows calls the manager's function with the component and the
 * vertices.
 */
#include "ui/text/Underline.h"

#include "base/CommonVar.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/VertexHelper.h"
#include "engine/lua/LuaCall.h"
#include "scripting/CsData.h"
#include "scripting/MainLua.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(Underline)
KZ9_LUA_BEHAVIOUR_FIELDS(CustomTextMotion)

std::shared_ptr<engine::Graphic> Underline::graphic() {
    // The weak pointer does not keep the graphic alive; a lost or destroyed one is looked up
    // again.
    auto g = m_Graphic.lock();
    if (!g || g->IsDestroyed()) {
        g = gameObject().GetComponent<engine::Graphic>();
        m_Graphic = g;
    }
    return g;
}

void Underline::Modify(engine::VertexHelper& vh) {
    if (CommonVar::IsQuitApp) return;
    // Without a live script environment the mesh stays as it was built.
    MainLua* host = MainLua::InstanceInFrame();
    if (!host || !host->GetEnv() || host->GetEnv()->IsDisposed()) return;
    // For this class the path is "UnderlineMgr.ModifyMesh".
    host->GetEnv()->CallPath(ClassName() + "Mgr.ModifyMesh", this, &vh);
}

void Underline::MarkDirty() {
    if (auto g = graphic(); g && !g->IsDestroyed()) g->SetVerticesDirty();
}

void Underline::OnEnable() {
    LuaBehaviour::OnEnable();
    MarkDirty();
}

void Underline::OnDisable() {
    MarkDirty();
    LuaBehaviour::OnDisable();
}

}  // namespace kz9
