// UpdateWork and UpdateWork.LoadType as the scripts see them: the download service they keep using
// after the hand-off, and the loading screen's progress through the component's properties.
#include <lua.hpp>

#include <string>
#include <variant>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/RectTransform.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/web/WebRequest.h"
#include "startup/FirstLoadingView.h"
#include "startup/UpdateWork.h"

// An evaluated body crosses as nil, a string (text and bytes), a boolean, a texture or an archive.
template <>
struct kz9::engine::luab::Stack<kz9::UpdateWork::WebData> {
    using D = kz9::UpdateWork::WebData;
    // Accepts whatever is on the stack, since Get turns values it cannot carry into the empty
    // result rather than raising an error.
    static bool Is(lua_State*, int) { return true; }
    // Reading back is narrower than pushing: only strings and booleans survive. A texture or
    // archive given to a script returns as the empty result, and so does a number, because
    // lua_type reports it as a number and not as a string.
    static D Get(lua_State* L, int i) {
        switch (lua_type(L, i)) {
            case LUA_TSTRING: return Stack<std::string>::Get(L, i);
            case LUA_TBOOLEAN: return Stack<bool>::Get(L, i);
            default: return std::monostate{};
        }
    }
    // Leaves exactly one value on the stack for whichever alternative is held. Text and byte
    // bodies go through different Stack types, chosen at compile time by the alternative's type,
    // so a new alternative in WebData needs a Stack specialisation or a branch here.
    static void Push(lua_State* L, const D& d) {
        std::visit(
            [L](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
                else if constexpr (std::is_same_v<V, kz9::UpdateWork::TexturePtr> ||
                                   std::is_same_v<V, kz9::UpdateWork::ArchivePtr>) {
                    // A null pointer crosses as nil, so scripts need a single test for a missing
                    // result.
                    if (v) Stack<V>::Push(L, v);
                    else lua_pushnil(L);
                } else Stack<V>::Push(L, v);
            },
            d);
    }
    // The type name is deliberately general because the value can take several Lua types.
    static std::string Name() { return "object"; }
};

namespace kz9 {

// Binds script names to members. Methods bound by pointer take their argument and result
// conversions from Stack, so GetWebData's result and the result handed to the LoadHttpAssetByWWW
// callback both depend on the specialisation above.
KZ9_LUA_EXPORTS(UpdateWork) {
    using U = UpdateWork;
    // The values are taken from the C++ enumerators, so the numbers scripts pass to GetWebRequest
    // and GetWebData follow the header.
    x.Enum<U::LoadType>("UpdateWork.LoadType")
        .Value("Text", U::LoadType::Text)
        .Value("TextOrNull", U::LoadType::TextOrNull)
        .Value("Texture", U::LoadType::Texture)
        .Value("AssetArchive", U::LoadType::AssetArchive)
        .Value("Lua", U::LoadType::Lua)
        .Value("Byte", U::LoadType::Byte)
        .Value("OriginBytes", U::LoadType::OriginBytes);

    // LoadKeyTxt and LoadFirstLua are coroutines, so their entries start them with StartRoutine
    // and return nothing to the script. A script that loads a key file reads the outcome later
    // through GetKeyTxtResult and can clear it with SetKeyTxtNull. InfoTips is for writing: its
    // getter gives an empty string whatever was set. Exists and Instance have getters only.
    x.Class<U>("UpdateWork")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return U::Instance(); })
        .StaticProperty("Exists", [] { return U::Exists(); })
        .Constant("ABExtension", std::string(U::ABExtension))
        // ---- properties ----
        .Property("FirstLoadingView", &U::GetFirstLoadingView, &U::SetFirstLoadingView)
        .Property("ProcessPercent", &U::GetProcessPercent, &U::SetProcessPercent)
        .Property("InfoTips", [](const U&) { return std::string(); }, &U::SetInfoTips)
        .Property("UIParent", [](const U& w) { return w.UIParent; },
                  [](U& w, std::shared_ptr<engine::RectTransform> r) { w.UIParent = std::move(r); })
        .Field("tempGrayUpdateUrl", &U::tempGrayUpdateUrl)
        .Field("tempGrayUpdateServerListUrl", &U::tempGrayUpdateServerListUrl)
        // ---- start-up operations ----
        .Method("StartInitInfos", &U::StartInitInfos)
        .Method("LoadKeyTxt", [](U& w, std::string path, bool isRoot) { w.StartRoutine(w.LoadKeyTxt(path, isRoot)); })
        .Method("GetKeyTxtResult", &U::GetKeyTxtResult)
        .Method("SetKeyTxtNull", &U::SetKeyTxtNull)
        .Method("CheckTxtFile", &U::CheckTxtFile)
        .Method("SetCmdUpdateUrl", &U::SetCmdUpdateUrl)
        .Method("LoadAgain", &U::LoadAgain)
        .Method("LoadFirstLua", [](U& w) { w.StartRoutine(w.LoadFirstLua()); })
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
        .Method("GetWebData", &U::GetWebData)
        .Method("WriteHttpAsset", &U::WriteHttpAsset)
        .Method("WriteHttpOutAsset", &U::WriteHttpOutAsset)
        .Method("WriteOutFile", &U::WriteOutFile)
        .Method("WriteTmpFile", &U::WriteTmpFile)
        .Method("CopyOutTmpFile", &U::CopyOutTmpFile)
        .Method("LoadHttpAssetByWWW", &U::LoadHttpAssetByWWW)
        .Method("GetCDNFilterString", &U::GetCDNFilterString)
        .Method("GetLocalCDNFilterString", &U::GetLocalCDNFilterString);
}

}  // namespace kz9
