#include "scripting/LuaBehaviour.h"

#include "engine/lua/LuaCall.h"
#include "base/CommonVar.h"
#include "scripting/CsData.h"
#include "scripting/MainLua.h"

namespace kz9 {

LuaBehaviour::LuaBehaviour() = default;
LuaBehaviour::~LuaBehaviour() = default;

void LuaBehaviour::WriteCsData(CsDataWriter& out) const { out.WriteFields(*this); }

void LuaBehaviour::TryCall(const std::string& methodName) {
    if (CommonVar::IsQuitApp) return;
    auto host = MainLua::Instance();
    if (!host || !host->GetEnv()) return;
    static thread_local std::string path;  // built on every call, without a new allocation each time
    path = ClassName();
    path += "Mgr.";
    path += methodName;
    host->GetEnv()->CallPath(path, this);
}

void LuaBehaviour::CallOnWillRenderObject(const std::string& methodName) {
    if (_onWillRenderObjectAction) {
        _onWillRenderObjectAction.Call(this);
        return;
    }
    if (CommonVar::IsQuitApp) return;
    auto host = MainLua::Instance();
    if (!host || !host->GetEnv()) return;
    _onWillRenderObjectAction = host->GetEnv()->GetFunction(methodName);
    if (_onWillRenderObjectAction) _onWillRenderObjectAction.Call(this);
}

void LuaBehaviour::OnValidate() {
    CsDataWriter w(*this);
    WriteCsData(w);
    CsData = "return {" + w.text() + "}";
    TryCall("OnValidate");
}

void LuaBehaviour::Awake() {
    if (CsData.empty()) OnValidate();
    TryCall("Awake");
}
void LuaBehaviour::OnEnable() { TryCall("OnEnable"); }
void LuaBehaviour::OnDisable() {
    if (!CommonVar::IsQuitApp) TryCall("OnDisable");
}
void LuaBehaviour::OnDestroy() {
    if (!CommonVar::IsQuitApp) TryCall("OnDestroy");
    _onWillRenderObjectAction.Reset();
}
void LuaBehaviour::OnBecameVisible() { TryCall("OnBecameVisible"); }
void LuaBehaviour::OnBecameInvisible() { TryCall("OnBecameInvisible"); }
void LuaBehaviour::OnWillRenderObject() { TryCall("OnWillRenderObject"); }

}  // namespace kz9
