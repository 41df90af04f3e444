// MainLua, LuaBehaviour and CommonVar as the scripts see them, and the text assets of the script table.
#include "engine/assets/Asset.h"
#include "engine/graphics/Font.h"
#include "engine/lua/LuaExport.h"
#include "base/CommonVar.h"
#include "scripting/FmodUtil.h"
#include "scripting/LuaBehaviour.h"
#include "scripting/MainLua.h"

namespace kz9 {

KZ9_LUA_EXPORTS(Scripting) {
    using engine::TextAsset;
    // Registered only while its slot is empty, so a registration made earlier elsewhere stands.
    if (!engine::luab::Slot<TextAsset>())
        x.Class<TextAsset>("Engine.TextAsset")
            .Base<engine::Object>()
            .Factory([](const std::string& text) {
                // The text is copied byte by byte over its full length, so zero bytes inside it
                // survive.
                return std::make_shared<TextAsset>("", engine::Bytes(text.begin(), text.end()));
            })
            .Property("bytes", [](const TextAsset& t) { return t.bytes(); })  // bytes() is BytesAsset's
            .Property("text", &TextAsset::text);

    // Instance and Active are given a getter alone, while Exists also has a setter.
    // CachedTransform goes out as a shared pointer, so its holder shares ownership of the
    // transform.
    x.Class<MainLua>("MainLua")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return MainLua::Instance(); })
        .StaticProperty("Exists", [] { return MainLua::Exists(); }, [](bool v) { MainLua::set_Exists(v); })
        .StaticProperty("Active", [] { return MainLua::Active(); })
        .Property("CachedTransform", [](MainLua& c) { return std::static_pointer_cast<engine::Transform>(c.CachedTransform().shared_from_this()); })
        .StaticField("LuaDic", &MainLua::LuaDic)
        .StaticField("UIClickSound", &MainLua::UIClickSound)
        .Constant("TickCount", MainLua::TickCount)
        .Raw("GetEnv", [](lua_State* L) {
            // A raw function follows Lua's C convention: it pushes its result and returns how many
            // it pushed.
            lua_pushglobaltable(L);  // scripts see the state as its global table
            return 1;
        })
        .Method("ListenerToc", [](MainLua& m, std::span<const std::uint8_t> b, int t) { m.ListenerToc(b, t); })
        .Method("ListenerAllToc", [](MainLua& m, std::span<const std::uint8_t> b, int t) { m.ListenerAllToc(b, t); })
        .Method("SendClientCmd", &MainLua::SendClientCmd)
        .Method("ChangeLowMemoryListener", &MainLua::ChangeLowMemoryListener)
        .Method("EditorListener", [](MainLua&, const std::string&, lua_State*) {});

    // Member pointers keep virtual dispatch, so a subclass's TryCall, CheckData or OnValidate is
    // the one that runs. OnValidate rebuilds CsData and then calls the manager's own OnValidate,
    // so a manager must not call it again from there, or the two would recurse without end. Awake
    // skips the rebuild when CsData already holds text.
    x.Class<LuaBehaviour>("LuaBehaviour")
        .Base<engine::Component>()
        .Field("CsData", &LuaBehaviour::CsData)
        .Method("TryCall", &LuaBehaviour::TryCall)
        .Method("CheckData", &LuaBehaviour::CheckData)
        .Method("CallOnWillRenderObject", &LuaBehaviour::CallOnWillRenderObject)
        .Method("ClearWillRenderObjectAction", &LuaBehaviour::ClearWillRenderObjectAction)
        .Method("OnValidate", &LuaBehaviour::OnValidate);

    // IsQuitApp is the flag LuaBehaviour tests before calling a manager: once it is true,
    // components no longer reach their scripts.
    x.Class<CommonVar>("CommonVar")
        .StaticField("IsQuitApp", &CommonVar::IsQuitApp)
        .StaticField("GameFont", &CommonVar::GameFont)
        .StaticField("TitleFont", &CommonVar::TitleFont);

    // These functions return nothing, so a script cannot tell from the call that a sound or bank
    // failed; the log is where it shows. Kept and UnownedCount are not exported.
    x.Class<FmodUtil>("FmodUtil")
        .StaticMethod("Play", &FmodUtil::Play)
        .StaticMethod("PlayOneShot", &FmodUtil::PlayOneShot)
        .StaticMethod("PlayOneShot1", &FmodUtil::PlayOneShot1)
        .StaticMethod("StopEvent", &FmodUtil::StopEvent)
        .StaticMethod("SetVolume", &FmodUtil::SetVolume)
        .StaticMethod("LoadBank", &FmodUtil::LoadBank)
        .StaticMethod("UnloadBank", &FmodUtil::UnloadBank);
}

}  // namespace kz9
