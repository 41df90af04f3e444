// Script exports of packed asset archives: scripts open the archives they downloaded and read their
// assets by name.
#include "engine/assets/AssetArchive.h"
#include "engine/console/Console.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {

KZ9_LUA_EXPORTS(Assets) {
    x.Class<AssetArchive>("Engine.AssetBundle")
        .Base<Object>()
        // nil when the file is missing or not an archive (the reason goes to the console).
        .StaticMethod("LoadFromFile", [](const std::string& path) {
            std::string error;
            auto archive = AssetArchive::OpenFile(path, &error);
            if (!archive) Console::Error("AssetBundle.LoadFromFile: " + error);
            return archive;
        })
        .Method("GetAllAssetNames", [](const AssetArchive& a) {
            std::vector<std::string> names;
            for (const auto& info : a.List()) names.push_back(info.name);
            return names;
        })
        .Method("Contains", [](const AssetArchive& a, const std::string& name) { return a.Contains(name); })
        .Method("LoadText", [](AssetArchive& a, const std::string& name) { return a.LoadText(name); })
        .Method("Unload", &AssetArchive::Unload);
}

}  // namespace kz9::engine
