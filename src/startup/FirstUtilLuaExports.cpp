// FirstUtil and FirstResource as the scripts see them. Byte arrays cross as Lua strings, so
// the in-place transforms (SimpleXor, _MaskData) return the transformed bytes.
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"

namespace kz9 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Any Lua value as text, the way the scripts pass messages ("nil", numbers, tables...).
std::string Text(lua_State* L, int idx) {
    // luaL_tolstring honours a value's __tostring metamethod and pushes the resulting string,
    // leaving the original argument unchanged at its index.
    std::size_t n = 0;
    const char* s = luaL_tolstring(L, idx, &n);
    // Copied with its length, so zero bytes inside a Lua string survive. The copy has to come
    // before the pop, because `s` points into the string on the Lua stack, which may be collected
    // once it is no longer referenced there.
    std::string out(s, n);
    // Removes the string luaL_tolstring pushed. Args depends on this balance, since it reads the
    // stack top again on each pass.
    lua_pop(L, 1);
    return out;
}

// Arguments from `first` to the top as texts (the composite-format arguments).
std::vector<std::string> Args(lua_State* L, int first) {
    std::vector<std::string> args;
    // The top is re-read each time, which works only because Text leaves the stack as it found it.
    // With the call WriteLog("a {0} {1}", 5, nil) and `first` 2, the top is 3 and the result is
    // "5" and "nil". A `first` above the top gives an empty list.
    for (int i = first; i <= lua_gettop(L); ++i) args.push_back(Text(L, i));
    return args;
}

// Bound as a raw Lua function because the number of arguments varies: the first is the format and
// the rest are its values. C++ may evaluate the two calls below in either order, which does not
// matter as both leave the stack balanced.
int LuaWriteLog(lua_State* L) {
    FirstUtil::WriteLog(Text(L, 1), Args(L, 2));
    // The number of Lua results, so scripts get nothing back.
    return 0;
}

}  // namespace

// The quoted names are what scripts use, and the `&F::` expressions tie them to C++ members at
// compile time. Renaming a member breaks the build here, but changing a quoted name still compiles
// and shows up only in scripts that use the old one. Members of FirstUtilState are reachable
// through F because FirstUtil derives from it.
KZ9_LUA_EXPORTS(FirstUtil) {
    using F = FirstUtil;
    // Constants are handed over as values, the text ones as std::string copies, whereas
    // StaticField receives the address of the variable. Functions whose signature already suits a
    // script are bound directly; lambdas stand in where an argument has to be converted or a
    // buffer returned.
    x.Class<FirstUtil>("FirstUtil")
        .Constant("LangKey", std::string(F::LangKey))
        .Constant("UIDKey", std::string(F::UIDKey))
        .Constant("ScreenKey", std::string(F::ScreenKey))
        .Constant("UseInTag", std::string(F::UseInTag))
        .Constant("GAME_SCREEN_WIDTH", F::GAME_SCREEN_WIDTH)
        .Constant("GAME_SCREEN_HEIGHT", F::GAME_SCREEN_HEIGHT)
        .StaticField("LocalFirstVersion", &F::LocalFirstVersion)
        .StaticField("OutFirstVersion", &F::OutFirstVersion)
        .StaticField("PackVersion", &F::PackVersion)
        .StaticField("OutVersion", &F::OutVersion)
        .StaticField("ServerFirstVersion", &F::ServerFirstVersion)
        .StaticField("ServerVersion", &F::ServerVersion)
        .StaticField("LocalGameDefine", &F::LocalGameDefine)
        .StaticField("Platform", &F::Platform)
        .StaticField("SDKName", &F::SDKName)
        .StaticField("ApkUrl", &F::ApkUrl)
        .StaticField("ApkId", &F::ApkId)
        .StaticField("PackageName", &F::PackageName)
        .StaticField("PriorityList", &F::PriorityList)
        .StaticField("GameDefineDic", &F::GameDefineDic)
        .StaticField("ServerlistUrl", &F::ServerlistUrl)
        .StaticField("UpdateUrl", &F::UpdateUrl)
        .StaticField("LoadRootPath", &F::LoadRootPath)
        .StaticField("FontAb", &F::FontAb)
        .StaticField("BgLoading", &F::BgLoading)
        .StaticField("NoCheck", &F::NoCheck)
        .StaticField("CheckYCCtr", &F::CheckYCCtr)
        .StaticField("SpcType", &F::SpcType)
        .StaticField("HotUpdateSize", &F::HotUpdateSize)
        .StaticField("CtrPara1", &F::CtrPara1)
        .StaticField("CtrPara2", &F::CtrPara2)
        .StaticField("IsTestMode", &F::IsTestMode)
        .StaticField("PackState", &F::PackState)
        .StaticField("IsBakHost", &F::IsBakHost)
        .StaticField("BakHost", &F::BakHost)
        .StaticField("LoadRootPathBakHost", &F::LoadRootPathBakHost)
        .StaticField("CurrLang", &F::CurrLang)
        .StaticField("IsMultLang", &F::IsMultLang)
        .StaticField("Langs", &F::Langs)
        .StaticField("DefaultLang", &F::DefaultLang)
        .StaticField("CheckTxt", &F::CheckTxt)
        .StaticField("IsInitPack", &F::IsInitPack)
        .StaticField("TargetPath", &F::TargetPath)
        .StaticField("IsShenHe", &F::IsShenHe)
        .StaticField("ScreenW", &F::ScreenW)
        .StaticField("ScreenH", &F::ScreenH)
        .StaticField("IsPcIn", &F::IsPcIn)
        .StaticField("ActionType", &F::ActionType)
        .StaticField("LoginBgTag", &F::LoginBgTag)
        .StaticField("LoadingNum", &F::LoadingNum)
        .StaticField("apmHost", &F::apmHost)
        .StaticField("apmDnsIp", &F::apmDnsIp)
        .StaticField("eventUrl", &F::eventUrl)
        .StaticField("PackType", &F::PackType)
        .StaticField("UseIn", &F::UseIn)
        .StaticField("IosParam", &F::IosParam)
        .StaticField("CurrLangDic", &F::CurrLangDic)
        .StaticField("OutDir", &F::OutDir)
        .StaticField("OutTmpPath", &F::OutTmpPath)
        .StaticField("XorKey", &F::XorKey)
        .StaticField("IsShowLog", &F::IsShowLog)
        .StaticField("StepLogList", &F::StepLogList)
        // paths
        .StaticMethod("GetPackagedPathNoTarget", &F::GetPackagedPathNoTarget)
        .StaticMethod("GetPackagedPath", &F::GetPackagedPath)
        .StaticMethod("GetPackagedPathABLoad", &F::GetPackagedPathABLoad)
        .StaticMethod("GetPackagedPathNoTargetReplace", &F::GetPackagedPathNoTargetReplace)
        .StaticMethod("GetPackagedPathReplace", &F::GetPackagedPathReplace)
        .StaticMethod("GetPackagedPathABLoadReplace", &F::GetPackagedPathABLoadReplace)
        .StaticMethod("GetTargetPath", &F::GetTargetPath)
        .StaticProperty("OutFilePrefix", &F::OutFilePrefix)
        .StaticProperty("BUILD_EDITOR", &F::BUILD_EDITOR)
        .StaticProperty("BUILD_ANDROID", &F::BUILD_ANDROID)
        .StaticProperty("BUILD_IOS", &F::BUILD_IOS)
        .StaticProperty("BUILD_STANDALONE", &F::BUILD_STANDALONE)
        // files
        .StaticMethod("CreateDirectory", &F::CreateDirectory)
        .StaticMethod("CreateFileDirectory", &F::CreateFileDirectory)
        .StaticMethod("ReadAllLines", [](const std::optional<std::string>& text) {
            // An absent text is treated as an empty one, so the scripts may pass the result of a
            // failed ReadAllText straight on.
            return F::ReadAllLines(text ? *text : std::string());
        })
        .StaticMethod("ReadAllText", &F::ReadAllText)
        .StaticMethod("WriteOutText", &F::WriteOutText)
        .StaticMethod("WriteAllBytes", [](const std::string& path, const Bytes& bytes) { F::WriteAllBytes(path, bytes); })
        .StaticMethod("AppendLine", &F::AppendLine)
        .StaticMethod("WriteMsg", &F::WriteMsg)
        .Raw("WriteLog", &LuaWriteLog)
        // checksums and transforms
        .StaticMethod("CRC32", [](const Bytes& bytes) { return F::CRC32(bytes); })
        .StaticMethod("CRC32string", [](const Bytes& bytes) { return F::CRC32string(bytes); })
        .StaticMethod("CRC32file", &F::CRC32file)
        .StaticMethod("MakeCRC32Table", &F::MakeCRC32Table)
        .StaticMethod("SimpleXor", [](Bytes bytes, int key) {
            // The cast keeps the low eight bits of the script's number: 257 works as key 1 and -1
            // as key 255.
            F::SimpleXor(bytes, static_cast<std::uint8_t>(key));
            // `bytes` is a by-value parameter, so the transform changed only this copy. Without
            // the return the script would never see the result.
            return bytes;
        })
        .StaticMethod("SimpleStringXor", &F::SimpleStringXor)
        .StaticMethod("_MaskData", [](Bytes bytes) {
            // Changes the local copy in place, as for SimpleXor. A refused buffer raises no Lua
            // error; it is only logged.
            F::_MaskData(bytes);
            // Returned in either case, so a script cannot tell from the call alone whether the
            // mask was applied.
            return bytes;
        })
        // step records and exit
        .StaticMethod("AddStepLog", &F::AddStepLog)
        .StaticMethod("SendStepLogList", &F::SendStepLogList)
        .StaticMethod("ExitApp", &F::ExitApp)
        .StaticMethod("ReleaseAndExit", &F::ReleaseAndExit)
        // language
        .StaticMethod("SetLang", &F::SetLang)
        .StaticMethod("CheckLang", &F::CheckLang)
        .StaticMethod("GetFirstLangPath", &F::GetFirstLangPath)
        .StaticMethod("SetCurrLangFile", &F::SetCurrLangFile);
}

// A second, separate export block: FirstResource offers the scripts static fields only, with no
// methods or constants. The same naming rule holds as for FirstUtil.
KZ9_LUA_EXPORTS(FirstResource) {
    using R = FirstResource;
    // Each entry passes a variable's address, so no table contents are read at this point.
    x.Class<FirstResource>("FirstResource")
        .StaticField("ResourceKey", &R::ResourceKey)
        .StaticField("PackageKey", &R::PackageKey)
        .StaticField("UpdateUrlDic", &R::UpdateUrlDic)
        .StaticField("ServerListDic", &R::ServerListDic)
        .StaticField("SpcCheckDic", &R::SpcCheckDic)
        .StaticField("CheckDic", &R::CheckDic)
        .StaticField("HotUpdateSizeDic", &R::HotUpdateSizeDic)
        .StaticField("FirstResReplaceDic", &R::FirstResReplaceDic);
}

}  // namespace kz9
