#include "scripting/LuaBehaviour.h"

#include <deque>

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
    // One buffer per nesting level: a metatable the lookup runs may end in another TryCall, which
    // must not overwrite the outer path. A deque keeps the outer buffers in place as it grows; after
    // the first calls no level allocates again.
    static thread_local std::deque<std::string> paths;
    static thread_local std::size_t depth = 0;
    if (depth == paths.size()) paths.emplace_back();
    std::string& path = paths[depth];
    path = ClassName();
    path += "Mgr.";
    path += methodName;
    struct Level {
        std::size_t& d;
        ~Level() { --d; }
    } level{++depth};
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
