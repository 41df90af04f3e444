/*
 * Supplies two pickers, one for events and one for decorations, from a single shared table of
 * roguelike events. RoguelikePickerTable loads the records once and remembers their order; Select
 * then filters them by current map and type into a picker's parallel Types and Names. The list
 * getters rebuild those lists on every call, so a change of RogueLikeDefine::CurMapId shows at
 * once without a reload.
 */
#include "authoring/RogueLikeEventIdAttribute.h"

#include <algorithm>

#include "engine/core/StaticState.h"

namespace kz9 {
namespace {

bool IsDecorationType(std::int32_t type) { return type == 1016 || type == 1018; }

template <class Keep, class Name>
void Select(std::vector<std::int32_t>& types, std::vector<std::string>& names, Keep keep, Name name) {
    RoguelikePickerTable::Load();
    types.clear();
    names.clear();
    for (std::int32_t id : RoguelikePickerTable::order) {
        // at throws for a missing id, so order may hold only ids that are also in configs.
        const ConfigRoguelikeEvent& c = RoguelikePickerTable::configs->at(id);
        if (c.MapId != RogueLikeDefine::CurMapId || !keep(c.type)) continue;
        types.push_back(id);
        names.push_back(name(c));
    }
}

std::int32_t At(const std::vector<std::int32_t>& types, int idx) {
    // An index outside the list, such as -1 for nothing chosen, gives 0.
    return idx >= 0 && static_cast<std::size_t>(idx) < types.size() ? types[static_cast<std::size_t>(idx)] : 0;
}

int IndexOf(const std::vector<std::int32_t>& types, std::int32_t id) {
    auto it = std::find(types.begin(), types.end(), id);
    return it == types.end() ? -1 : static_cast<int>(it - types.begin());
}

// Searches the whole table, so an event of another map is found too. The pointer is valid until
// RoguelikePickerTable::Clear.
const ConfigRoguelikeEvent* Config(std::int32_t id) {
    RoguelikePickerTable::Load();
    auto it = RoguelikePickerTable::configs->find(id);
    return it == RoguelikePickerTable::configs->end() ? nullptr : &it->second;
}

}  // namespace

void RoguelikePickerTable::Load() {
    if (configs) return;
    // configs must exist before the load, because the callback writes through *configs. It also
    // marks the table as loaded, so a failed read is not repeated until Clear.
    configs.emplace();
    order.clear();
    LoadExcelTable(kEventTable, [](const std::string& text, const std::string& file, std::vector<DataIssue>& issues) {
        ReadPickerConfigs(text, file, *configs, order, issues);
    });
}

void RoguelikePickerTable::Clear() {
    configs.reset();
    order.clear();
}

std::string RogueLikeEventIdAttribute::GetTypeName(std::int32_t valueType) {
    const char* name = nullptr;
    switch (valueType) {
        case 0: name = "起点"; break;
        case 1: name = "怪物巢穴"; break;
        case 2: name = "秘境卡牌"; break;
        case 3: name = "生命之泉"; break;
        case 4: name = "祭祀雕像"; break;
        case 5: name = "普通宝箱"; break;
        case 6: name = "特殊宝箱"; break;
        case 7: name = "玩家镜像"; break;
        case 1007: name = "普通传送门入口"; break;
        case 1008: name = "普通传送门出口"; break;
        case 1009: name = "浮台铁门开关"; break;
        case 1010: name = "浮台"; break;
        case 1011: name = "铁门"; break;
        case 1012: name = "一次性传送门入口"; break;
        case 1013: name = "一次性传送门出口"; break;
        case 1014: name = "喷火的龙"; break;
        case 1015: name = "龙的开关"; break;
        case 1016: name = "龙的铁轨"; break;
        case 1017: name = "木桶"; break;
        case 1018: name = "宝箱铁笼"; break;
        // A type without a name is still shown by its number: 9 gives "序号9".
        default: return "序号" + std::to_string(valueType);
    }
    return std::to_string(valueType) + name;
}

void RogueLikeEventIdAttribute::Init() {
    // Type 2 has a name above but is left out here, and the decoration types go to the other
    // picker. An event of type 1 with EventId 12 is listed as "1怪物巢穴/12" followed by its name.
    Select(Types, Names, [](std::int32_t t) { return t != 2 && !IsDecorationType(t); },
           [](const ConfigRoguelikeEvent& c) { return GetTypeName(c.type) + "/" + std::to_string(c.EventId) + c.name; });
}
std::vector<std::string> RogueLikeEventIdAttribute::GetNames() { Init(); return Names; }
std::int32_t RogueLikeEventIdAttribute::GetMapTypeByIdx(int idx) { Init(); return At(Types, idx); }
int RogueLikeEventIdAttribute::GetDefaultIndex(std::int32_t mapType) { Init(); return IndexOf(Types, mapType); }
// Empties only this picker's lists; the shared table stays loaded.
void RogueLikeEventIdAttribute::Clear() { Types.clear(); Names.clear(); }
const ConfigRoguelikeEvent* RogueLikeEventIdAttribute::GetEventConfigById(std::int32_t id) { return Config(id); }

void RogueLikeDecorationAttribute::Init() {
    // Takes exactly the types the event picker refuses as decorations, and labels them with
    // EventId and name, without a type prefix.
    Select(Types, Names, [](std::int32_t t) { return IsDecorationType(t); },
           [](const ConfigRoguelikeEvent& c) { return std::to_string(c.EventId) + c.name; });
}
std::vector<std::string> RogueLikeDecorationAttribute::GetNames() { Init(); return Names; }
std::int32_t RogueLikeDecorationAttribute::GetMapTypeByIdx(int idx) { Init(); return At(Types, idx); }
int RogueLikeDecorationAttribute::GetDefaultIndex(std::int32_t mapType) { Init(); return IndexOf(Types, mapType); }
void RogueLikeDecorationAttribute::Clear() { Types.clear(); Names.clear(); }
const ConfigRoguelikeEvent* RogueLikeDecorationAttribute::GetEventConfigById(std::int32_t id) { return Config(id); }

// One reset covers the shared table and both pickers, so no list keeps ids from a table that has
// been dropped.
KZ9_STATIC_RESET(RogueLikeEventIdAttribute) {
    RoguelikePickerTable::Clear();
    RogueLikeEventIdAttribute::Clear();
    RogueLikeDecorationAttribute::Clear();
}

}  // namespace kz9
