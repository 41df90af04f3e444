// The preference store for scripts: Engine.PlayerPrefs.
#include "engine/lua/LuaExport.h"
#include "engine/store/Prefs.h"

namespace kz9::engine {

// The getters without a default supply one in the lambda. The same default is returned when the
// key holds another kind, so GetInt on a key written by SetFloat gives 0.
KZ9_LUA_EXPORTS(Store) {
    // Open and Close are not bound, so the host must open the store before scripts use it. On a
    // closed store the getters return the default and HasKey gives false, while the setters, the
    // deletes and Save throw.
    x.Class<Prefs>("Engine.PlayerPrefs")
        .StaticMethod("SetInt", [](const std::string& k, long long v) { Prefs::SetInt(k, v); })
        .StaticMethod("GetInt", [](const std::string& k) { return Prefs::GetInt(k, 0); })
        .StaticMethod("GetInt", [](const std::string& k, long long d) { return Prefs::GetInt(k, d); })
        .StaticMethod("SetFloat", [](const std::string& k, double v) { Prefs::SetFloat(k, v); })
        .StaticMethod("GetFloat", [](const std::string& k) { return Prefs::GetFloat(k, 0); })
        .StaticMethod("GetFloat", [](const std::string& k, double d) { return Prefs::GetFloat(k, d); })
        .StaticMethod("SetString", [](const std::string& k, const std::string& v) { Prefs::SetString(k, v); })
        .StaticMethod("GetString", [](const std::string& k) { return Prefs::GetString(k, ""); })
        .StaticMethod("GetString", [](const std::string& k, const std::string& d) { return Prefs::GetString(k, d); })
        .StaticMethod("HasKey", &Prefs::HasKey)
        .StaticMethod("DeleteKey", &Prefs::DeleteKey)
        .StaticMethod("DeleteAll", &Prefs::DeleteAll)
        .StaticMethod("Save", &Prefs::Save);
}

}  // namespace kz9::engine
