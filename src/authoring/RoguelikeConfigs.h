#pragma once
// The roguelike map's records and the readers of its Lua data files: bricks (4 columns), events
// (7 columns), decorations (6 columns) and the pickers' event list (4 columns).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "authoring/DataIssue.h"

namespace kz9::engine { class Image; }

namespace kz9 {

// The editor's current choices.
struct RogueLikeDefine {
    static inline std::int32_t CurMapId = 101;
    static inline std::int32_t CurBrickId = 10001;
};

struct ConfigRogueBrick {
    std::int32_t BrickId = 0;
    std::string Atlas, Icon;
    std::int32_t MoveY = 0;
};

// Each reader fills only the fields it takes.
struct ConfigRoguelikeEvent {
    std::int32_t EventId = 0, MapId = 0;
    std::string Atlas, Icon;
    std::int32_t MoveY = 0, Layout = 0;
    std::string name;
    std::int32_t type = 0;
};

// One cell's saved content.
struct EventData {
    std::int32_t x = 0, y = 0, layout3 = 0, layout4 = 0, layout5 = 0, layout6 = 0;
};

struct ConfigRougelikeMap {
    std::int32_t MapId = 0, Length = 0, Width = 0;
    std::map<std::int32_t, std::string> Path;
    std::int32_t LogicY = 0, LogicX = 0;

    // The six texture coordinates (two triangles) of a map tile in the shared tile texture.
    static std::array<glm::vec2, 6> GetMeshUI(std::int32_t type);
};

constexpr const char* kBrickTable = "dt_roguebrick.lua";
constexpr const char* kEventTable = "dt_roguelikeevent.lua";

using BrickConfigs = std::map<std::int32_t, ConfigRogueBrick>;
using EventConfigs = std::map<std::int32_t, ConfigRoguelikeEvent>;

// Readers over a file's text; bad rows are issues naming `file` and their line.
void ReadBrickConfigs(const std::string& text, const std::string& file, BrickConfigs& out, std::vector<DataIssue>& issues);
void ReadEventConfigs(const std::string& text, const std::string& file, EventConfigs& out, std::vector<DataIssue>& issues);
void ReadDecorationConfigs(const std::string& text, const std::string& file, EventConfigs& out,
                           std::vector<DataIssue>& issues);
// The pickers' list, in the table's order (a later row with the same id replaces the record in place).
void ReadPickerConfigs(const std::string& text, const std::string& file, EventConfigs& out,
                       std::vector<std::int32_t>& order, std::vector<DataIssue>& issues);

// Reads a table of the Excel folder with one of the readers above, logging its issues.
void LoadExcelTable(const char* table,
                    const std::function<void(const std::string& text, const std::string& file, std::vector<DataIssue>&)>& read);

// "roguelike" becomes "RogueLike" (the atlases' folder names).
std::string FixAtlasName(std::string atlas);
// "lib/atlas/" + atlas + "Atlas".
std::string AtlasPath(const std::string& atlas);
// Shows the sprite `icon` of the atlas in `image` at its native size; the image stays as it was when
// the loader hands back nothing or no sub-object has that name.
void ShowAtlasIcon(engine::Image& image, const std::string& atlas, const std::string& icon);

}  // namespace kz9
