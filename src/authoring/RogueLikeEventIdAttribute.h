#pragma once
// The editor's event pickers for the current roguelike map: events (without cards and the
// decoration kinds) and decorations (dragon rails and chest cages).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/RoguelikeConfigs.h"

namespace kz9 {

// The event table as the pickers read it (id, type, map_id, name), in the table's order.
struct RoguelikePickerTable {
    static inline std::optional<EventConfigs> configs;
    static inline std::vector<std::int32_t> order;
    static void Load();
    static void Clear();
};

class RogueLikeEventIdAttribute {
public:
    static inline std::vector<std::int32_t> Types;
    static inline std::vector<std::string> Names;

    // Type number and display name ("1怪物巢穴"); "序号" and the number for other types.
    static std::string GetTypeName(std::int32_t valueType);
    // Fills the lists for RogueLikeDefine::CurMapId (every query runs it).
    static void Init();
    static std::vector<std::string> GetNames();
    // The id at `idx`, 0 outside the list.
    static std::int32_t GetMapTypeByIdx(int idx);
    static int GetDefaultIndex(std::int32_t mapType);
    static void Clear();
    static const ConfigRoguelikeEvent* GetEventConfigById(std::int32_t id);
};

class RogueLikeDecorationAttribute {
public:
    static inline std::vector<std::int32_t> Types;
    static inline std::vector<std::string> Names;

    static void Init();
    static std::vector<std::string> GetNames();
    static std::int32_t GetMapTypeByIdx(int idx);
    static int GetDefaultIndex(std::int32_t mapType);
    static void Clear();
    static const ConfigRoguelikeEvent* GetEventConfigById(std::int32_t id);
};

}  // namespace kz9
