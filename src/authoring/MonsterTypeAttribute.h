#pragma once
// Choice lists of placed objects (monsters, NPCs, collectibles, jump points) for the editor's
// property panels, read from the object tables of the project tree.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "authoring/DataIssue.h"

namespace kz9 {

enum class ObjType : std::int32_t { 请选择类型 = 0, 跳转点 = 2, 怪物 = 3, 出生点 = 5, 采集物 = 6, Npc = 16 };

// Name of an object type ("出生点" for 5); the number for values without a name.
std::string ObjTypeName(std::int32_t type);

struct ObjConfig {
    std::int32_t typeId = 0;
    std::string name;
    std::string Prefab;
    std::int32_t level = -1;  // -1 when the table has no "level" column
};

// One object table read into records, grouped (by the first three characters of the id's decimal
// text) or flat.
struct ObjTable {
    std::map<std::int32_t, ObjConfig> configs;
    std::map<std::string, std::vector<std::string>> groupNames;
    std::map<std::string, std::vector<std::int32_t>> groupIds;
    std::vector<std::string> names;  // flat lists (jump points)
    std::vector<std::int32_t> ids;
};

// The map group of an id: the first three characters of its decimal text (all of it when shorter).
std::string MapGroupOf(std::int32_t id);

class MonsterTypeAttribute {
public:
    static inline std::optional<ObjTable> Monsters, Npcs, Collects, Transports;  // none until loaded

    // Reads the four tables once; bad rows are logged with their file and line and left out.
    static void Init();
    // Reads one table's text into `table` (grouped unless `flat`); issues name `file`.
    static void ParseLuaConfig(const std::string& text, const std::string& file, bool flat, ObjTable& table,
                               std::vector<DataIssue>& issues);

    static std::vector<std::string> GetMapIds(std::int32_t type);
    static int GetDefaultIndex(std::int32_t type, std::int32_t typeId, const std::string& mapId);
    static std::vector<std::string> GetNames(std::int32_t type, const std::string& mapId);
    static std::int32_t GetTypeId(std::int32_t type, int idx, const std::string& mapId);
    static const ObjConfig* GetConfigByTypeId(std::int32_t type, std::int32_t typeId);
    static void Clear();

private:
    static const ObjTable* TableOf(std::int32_t type);
    static const std::vector<std::int32_t>* IdsOf(std::int32_t type, const std::string& mapId);
};

}  // namespace kz9
