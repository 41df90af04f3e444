#pragma once
// A saved roguelike map: "map 101" names the map, then one line per cell
// "x,y,layout3,layout4,layout5,layout6" (the cell's EventData: brick id, decoration one, event,
// decoration two; 0 = nothing). "#" starts a comment line. Bad lines are skipped with their line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/DataIssue.h"
#include "authoring/RoguelikeConfigs.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

struct RoguelikeMapData {
    std::int32_t MapId = 0;
    std::vector<EventData> cells;
    std::vector<DataIssue> issues;
};

RoguelikeMapData ParseRoguelikeMap(std::string_view text, const std::string& file);
RoguelikeMapData ReadRoguelikeMapFile(const std::string& path);

// Builds the editor's scene of a map: a root with RoguelikeInfo and the four layer objects, and one
// cell object (edge `cellSize` UI units, at x·cellSize, y·cellSize) per cell, whose layers are made
// from the cell's ids through RoguelikeBlock. The root is returned; problems are logged.
std::shared_ptr<engine::GameObject> BuildRoguelikeMap(const RoguelikeMapData& map, float cellSize);

}  // namespace kz9
