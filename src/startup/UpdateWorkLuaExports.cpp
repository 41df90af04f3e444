// UpdateWork and UpdateWork.LoadType as the scripts see them: the download service they keep using
// after the hand-off, and the loading screen's progress through the component's properties.
#include <lua.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/RectTransform.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/web/WebRequest.h"
#include "startup/FirstLoadingView.h"
#include "startup/UpdateWork.h"

namespace kz9 {
namespace {

using engine::luab::Stack;

// An evaluated body crosses as nil, a string (text and bytes), a boolean, a texture or an archive.
void PushWebData(lua_State* L, const UpdateWork::WebData& data) {
    // Pushes exactly one value, whichever alternative is held, so LuaGetWebData can return a fixed
    // count of 1.
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The empty result and a null texture or archive both become nil.
            if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
            else if constexpr (std::is_same_v<V, UpdateWork::TexturePtr> || std::is_same_v<V, UpdateWork::ArchivePtr>)
                v ? Stack<V>::Push(L, v) : lua_pushnil(L);
            else Stack<V>::Push(L, v);
        },
        data);
}

// uw:GetWebData(request, loadType, isXor, msgType)
int LuaGetWebData(lua_State* L) {
    auto* self = engine::luab::GetPtr<UpdateWork>(L, 1, false);
    // GetWebData disposes the request on success and on failure, so a script may evaluate a
    // request only once and must read its headers or response code beforehand.
    auto request = Stack<UpdateWork::RequestPtr>::Get(L, 2);
    // The number is cast without a range check. One outside LoadType matches no case in
    // GetWebData, so the script gets nil, and a failure is recorded if msgType is above 0.
    const auto loadType = static_cast<UpdateWork::LoadType>(luaL_checkinteger(L, 3));
    // Lua truth applies: nil or a missing argument means false, but the number 0 means true.
    const bool isXor = lua_toboolean(L, 4) != 0;
    // Unlike isXor this argument is required, and leaving it out raises a Lua error. Pass 0 for a
    // silent failure.
    const int msgType = static_cast<int>(luaL_checkinteger(L, 5));
    PushWebData(L, self->GetWebData(std::move(request), loadType, isXor, msgType));
    return 1;
}


// The script's callback gets (result, path) with the result converted as above.
void CallWithResult(const engine::LuaFunction& callback, const UpdateWork::WebData& data, const std::string& path) {
    // Visiting hands Call the concrete type, so each alternative is converted by its own rule.
    // Pointers are not tested for null here because LoadHttpAssetRoutine stores a texture or
    // archive only when it has one.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The empty alternative has no Lua form of its own. An empty optional string takes its
            // place as nil, which keeps the path in second position.
            if constexpr (std::is_same_v<V, std::monostate>) callback.Call(std::optional<std::string>(), path);
            else callback.Call(v, path);
        },
        data);
}

}  // namespace

// Members with fixed argument and result types are bound directly. The lambdas cover what a member
// pointer cannot: starting coroutines, and adapting a Lua function to the fetch callback.
KZ9_LUA_EXPORTS(UpdateWork) {
    using U = UpdateWork;
    // These values are meant for GetWebRequest and GetWebData. LoadHttpAssetByWWW has its own
    // numbering, so Texture (2) passed there would return bytes.
    x.Enum<U::LoadType>("UpdateWork.LoadType")
        .Value("Text", U::LoadType::Text)
        .Value("TextOrNull", U::LoadType::TextOrNull)
        .Value("Texture", U::LoadType::Texture)
        .Value("AssetArchive", U::LoadType::AssetArchive)
        .Value("Lua", U::LoadType::Lua)
        .Value("Byte", U::LoadType::Byte)
        .Value("OriginBytes", U::LoadType::OriginBytes);

    // Scripts can also set Exists here, not just read it. InfoTips is for writing only in effect,
    // since its getter returns an empty string. After LoadKeyTxt's handle is done, the text is
    // read with GetKeyTxtResult, where nil means there is none; SetKeyTxtNull clears it before
    // another load.
    x.Class<U>("UpdateWork")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return U::Instance(); })
        .StaticProperty("Exists", [] { return U::Exists(); }, [](bool v) { U::set_Exists(v); })
        .StaticProperty("Active", [] { return U::Active(); })
        .Property("CachedTransform", [](U& c) { return std::static_pointer_cast<engine::Transform>(c.CachedTransform().shared_from_this()); })
        .Constant("ABExtension", std::string(U::ABExtension))
        // ---- properties ----
        .Property("FirstLoadingView", &U::GetFirstLoadingView, &U::SetFirstLoadingView)
        .Property("ProcessPercent", &U::GetProcessPercent, &U::SetProcessPercent)
        .Property("InfoTips", [](const U&) { return std::string(); }, &U::SetInfoTips)
        .Property("UICamera", [](const U& w) { return w.UICamera; },
                  [](U& w, std::shared_ptr<engine::Camera> c) { w.UICamera = std::move(c); })
        .Property("UIParent", [](const U& w) { return w.UIParent; },
                  [](U& w, std::shared_ptr<engine::RectTransform> r) { w.UIParent = std::move(r); })
        .Field("tempGrayUpdateUrl", &U::tempGrayUpdateUrl)
        .Field("tempGrayUpdateServerListUrl", &U::tempGrayUpdateServerListUrl)
        // ---- start-up operations ----
        .Method("StartInitInfos", &U::StartInitInfos)
        // Routines return their handle: poll handle.isDone, then read the result.
        .Method("LoadKeyTxt", [](U& w, std::string path, bool isRoot) { return w.StartRoutine(w.LoadKeyTxt(path, isRoot)); })
        .Method("GetKeyTxtResult", &U::GetKeyTxtResult)
        .Method("SetKeyTxtNull", &U::SetKeyTxtNull)
        .Method("CheckTxtFile", &U::CheckTxtFile)
        .Method("SetCmdUpdateUrl", &U::SetCmdUpdateUrl)
        .Method("LoadAgain", &U::LoadAgain)
        .Method("LoadFirstLua", [](U& w) { return w.StartRoutine(w.LoadFirstLua()); })
        .Method("ResetInitPack", &U::ResetInitPack)
        .Method("WriteOutText", &U::WriteOutText)
        .Method("DeleteRootFile", &U::DeleteRootFile)
        .Method("DeleteFile", &U::DeleteFile)
        .Method("RemoveDir", &U::RemoveDir)
        .Method("DeleteDir", &U::DeleteDir)
        // ---- URLs ----
        .Method("ChangePath", &U::ChangePath)
        .Method("GetPathNoTarget", &U::GetPathNoTarget)
        .StaticMethod("GetAbPath", &U::GetAbPath)
        // ---- requests and stores ----
        .Method("GetWebRequest", &U::GetWebRequest)
        // Its result's type depends on the load type, so the method is a raw function reached
        // through the instance (uw:GetWebData(...)) as well as the class table.
        .Raw("GetWebData", &LuaGetWebData)
        .Method("WriteHttpAsset", &U::WriteHttpAsset)
        .Method("WriteHttpOutAsset", &U::WriteHttpOutAsset)
        .Method("WriteOutFile", &U::WriteOutFile)
        .Method("WriteTmpFile", &U::WriteTmpFile)
        .Method("CopyOutTmpFile", &U::CopyOutTmpFile)
        .Method("LoadHttpAssetByWWW",
                [](U& w, const std::string& path, int loadType, engine::LuaFunction callback) {
                    // A nil callback is passed on as a null std::function, so the routine's own
                    // test skips it. Wrapped in the lambda below, it would count as set and an
                    // empty Lua function would be called.
                    if (!callback) return w.LoadHttpAssetByWWW(path, loadType, nullptr);
                    // The Lua function is captured by value because the fetch finishes after this
                    // call has returned, and the copy keeps it available until then.
                    w.LoadHttpAssetByWWW(path, loadType, [callback](const U::WebData& d, const std::string& p) {
                        CallWithResult(callback, d, p);
                    });
                })
        .Method("GetCDNFilterString", &U::GetCDNFilterString)
        .Method("GetLocalCDNFilterString", &U::GetLocalCDNFilterString);
}

}  // namespace kz9
