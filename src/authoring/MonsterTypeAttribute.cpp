/*
 * Loads four Lua object tables once and answers the pickers' questions from them. Init reads each
 * file and passes its text to ParseLuaConfig, which stores records by id and also fills parallel
 * name and id lists, per map group or flat. The lookups go through TableOf, which triggers the
 * load and picks the table for an object type. An index into GetNames therefore matches the same
 * index in GetTypeId and GetDefaultIndex, given the same type and map.
 */
#include "authoring/MonsterTypeAttribute.h"

#include <fstream>
#include <sstream>

#include "authoring/AuthoringPaths.h"
#include "engine/core/StaticState.h"
#include "authoring/LuaDataFile.h"

namespace kz9 {
namespace {

const std::vector<std::string> kNoNames;

std::string ReadAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream buf;
    if (ok) buf << in.rdbuf();
    return buf.str();
}

}  // namespace

std::string ObjTypeName(std::int32_t type) {
    switch (type) {
        case 0: return "请选择类型";
        case 2: return "跳转点";
        case 3: return "怪物";
        case 5: return "出生点";
        case 6: return "采集物";
        case 16: return "Npc";
        default: return std::to_string(type);
    }
}

// An id of 100203 belongs to group "100", and an id of 42 to group "42".
std::string MapGroupOf(std::int32_t id) { return std::to_string(id).substr(0, 3); }

void MonsterTypeAttribute::ParseLuaConfig(const std::string& text, const std::string& file, bool flat,
                                          ObjTable& table, std::vector<DataIssue>& issues) {
    LuaDataReader reader({{"id"}, {"name"}, {"Prefab"}, {"level", true}});
    reader.Read(text, file, [&](const LuaDataRow& row) {
        std::string error;
        auto id = RowInt32(row, 0, "id", error);
        // Each read runs only if the one before succeeded, so error holds the message of the first
        // column that failed.
        auto name = id ? RowText(row, 1, "name", error) : std::nullopt;
        auto prefab = name ? RowText(row, 2, "Prefab", error, true) : std::nullopt;
        // The -1 stays when the "LC" line names no level; a named level that cannot be read leaves
        // this empty and rejects the row.
        std::optional<std::int32_t> level = -1;
        if (prefab && row.named[3]) level = RowInt32(row, 3, "level", error);
        if (!id || !name || !prefab || !level) {
            issues.push_back({file, row.line, error});
            return;
        }
        ObjConfig c{*id, *name, *prefab, *level};
        // With a repeated id the later record replaces the earlier one here, while the lists below
        // keep an entry for both rows.
        table.configs[*id] = c;
        if (flat) {
            table.names.push_back(c.name);
            table.ids.push_back(c.typeId);
        } else {
            std::string g = MapGroupOf(c.typeId);
            table.groupNames[g].push_back(c.name);
            table.groupIds[g].push_back(c.typeId);
        }
    }, issues);
}

void MonsterTypeAttribute::Init() {
    // Monsters alone marks all four tables as loaded. A file that cannot be read still leaves an
    // empty table, so it is not read again until Clear.
    if (Monsters) return;
    std::vector<DataIssue> issues;
    auto load = [&](const char* file, bool flat) {
        ObjTable t;
        std::string path = AuthoringPaths::ExcelPath(file);
        bool ok = false;
        std::string text = ReadAll(path, ok);
        if (!ok) issues.push_back({path, 0, "cannot read the file"});
        else ParseLuaConfig(text, path, flat, t, issues);
        return t;
    };
    Monsters = load("dt_monster.lua", false);
    Npcs = load("dt_npc.lua", false);
    Collects = load("dt_collect.lua", false);
    Transports = load("dt_transport.lua", true);
    LogIssues(issues);
}

const ObjTable* MonsterTypeAttribute::TableOf(std::int32_t type) {
    // Init has to come first, because the cases below dereference the optionals. Types 0 and 5
    // have no table and give null.
    Init();
    switch (type) {
        case 2: return &*Transports;
        case 3: return &*Monsters;
        case 6: return &*Collects;
        case 16: return &*Npcs;
        default: return nullptr;
    }
}

std::vector<std::string> MonsterTypeAttribute::GetMapIds(std::int32_t type) {
    const ObjTable* t = TableOf(type);
    std::vector<std::string> out;
    // Transports is loaded flat, so it has no groups to list. For the others the map's keys come
    // out in text order.
    if (!t || type == 2) return out;
    for (const auto& [g, _] : t->groupIds) out.push_back(g);
    return out;
}

std::vector<std::string> MonsterTypeAttribute::GetNames(std::int32_t type, const std::string& mapId) {
    const ObjTable* t = TableOf(type);
    if (!t) return kNoNames;
    if (type == 2) return t->names;
    auto it = t->groupNames.find(mapId);
    return it == t->groupNames.end() ? kNoNames : it->second;
}

const std::vector<std::int32_t>* MonsterTypeAttribute::IdsOf(std::int32_t type, const std::string& mapId) {
    const ObjTable* t = TableOf(type);
    if (!t) return nullptr;
    // The pointer leads into the static table, so it must not be kept across Clear.
    if (type == 2) return &t->ids;
    auto it = t->groupIds.find(mapId);
    return it == t->groupIds.end() ? nullptr : &it->second;
}

std::int32_t MonsterTypeAttribute::GetTypeId(std::int32_t type, int idx, const std::string& mapId) {
    const auto* ids = IdsOf(type, mapId);
    // 0 stands for no choice: a type without a table, an unknown map group or an index outside the
    // list.
    if (!ids || idx < 0 || static_cast<std::size_t>(idx) >= ids->size()) return 0;
    return (*ids)[static_cast<std::size_t>(idx)];
}

int MonsterTypeAttribute::GetDefaultIndex(std::int32_t type, std::int32_t typeId, const std::string& mapId) {
    const auto* ids = IdsOf(type, mapId);
    if (!ids) return -1;
    for (std::size_t i = 0; i < ids->size(); ++i)
        if ((*ids)[i] == typeId) return static_cast<int>(i);
    return -1;
}

const ObjConfig* MonsterTypeAttribute::GetConfigByTypeId(std::int32_t type, std::int32_t typeId) {
    const ObjTable* t = TableOf(type);
    if (!t) return nullptr;
    // The search covers the whole table whatever the map group; the record found stays valid until
    // Clear.
    auto it = t->configs.find(typeId);
    return it == t->configs.end() ? nullptr : &it->second;
}

void MonsterTypeAttribute::Clear() {
    Monsters.reset();
    Npcs.reset();
    Collects.reset();
    Transports.reset();
}

KZ9_STATIC_RESET(MonsterTypeAttribute) {
    MonsterTypeAttribute::Clear();
    // The data folder goes back to its default along with the tables, as their paths were built
    // before this reset.
    AuthoringPaths::DataFolder = ".";
}

}  // namespace kz9
