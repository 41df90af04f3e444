#include "scripting/LuaBehaviour.h"

#include <deque>
#include <typeindex>
#include <unordered_map>

#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "base/CommonVar.h"
#include "scripting/CsData.h"
#include "scripting/MainLua.h"

namespace kz9 {

LuaBehaviour::LuaBehaviour() = default;
LuaBehaviour::~LuaBehaviour() = default;

void LuaBehaviour::WriteCsData(CsDataWriter& out) const { out.WriteFields(*this); }

// "{class}Mgr.{method}" per class and method, with its interned segments: the lookup still runs on
// every call, but builds no text and hashes nothing. A deque keeps every path in place while a call
// made from a lookup adds another.
struct LuaBehaviour::ManagerPaths {
    struct Entry {
        std::string method;
        engine::LuaPath path;
    };
    std::deque<Entry> entries;
    engine::LuaPath& Of(const LuaBehaviour& self, const std::string& methodName) {
        for (auto& e : entries)
            if (e.method == methodName) return e.path;
        return entries.emplace_back(Entry{methodName, engine::LuaPath(self.ClassName() + "Mgr." + methodName)}).path;
    }
};

void LuaBehaviour::TryCall(const std::string& methodName) {
    if (CommonVar::IsQuitApp) return;
    MainLua* host = MainLua::InstanceInFrame();
    if (!host || !host->GetEnv()) return;
    if (!managerPaths_) {
        static std::unordered_map<std::type_index, ManagerPaths> byClass;
        managerPaths_ = &byClass[std::type_index(typeid(*this))];
    }
    host->GetEnv()->CallPath(managerPaths_->Of(*this, methodName), this);
}

void LuaBehaviour::CallOnWillRenderObject(const std::string& methodName) {
    // The cached function too stops at quit, and never runs in a state that is gone (or was
    // replaced): the calls into scripts end with the app, and a disposed state has nothing to run.
    if (CommonVar::IsQuitApp) return;
    MainLua* host = MainLua::InstanceInFrame();
    engine::LuaState* env = host ? host->GetEnv() : nullptr;
    if (!env || env->IsDisposed()) {
        _onWillRenderObjectAction.Reset();
        return;
    }
    if (_onWillRenderObjectAction) {
        const auto& ref = _onWillRenderObjectAction.ref();
        if (ref->state && ref->state->L == env->L() && !ref->state->closing) {
            _onWillRenderObjectAction.Call(this);
            return;
        }
        _onWillRenderObjectAction.Reset();
    }
    _onWillRenderObjectAction = env->GetFunction(methodName);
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
