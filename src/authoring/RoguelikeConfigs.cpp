/*
 * Turns the Lua data tables into records and finds the atlas sprites the records name.
 * LoadExcelTable reads a whole file and hands its text to the given reader. The Read functions go
 * through ReadRows, which gets a callback per row and collects an issue for each row refused. The
 * column list passed to ReadRows fixes the positions the Row calls use, so the two must change
 * together.
 */
#include "authoring/RoguelikeConfigs.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "authoring/AuthoringAssets.h"
#include "authoring/AuthoringPaths.h"
#include "authoring/LuaDataFile.h"
#include "engine/core/StaticState.h"
#include "engine/graphics/Sprite.h"
#include "engine/gui/Image.h"

namespace kz9 {

// The v strips run downwards in the order 1, 3, 2, 4: type 1 covers 1 to 0.875, type 3 goes on to
// 0.75, type 2 to 0.615 and type 4 to 0.5.
std::array<glm::vec2, 6> ConfigRougelikeMap::GetMeshUI(std::int32_t type) {
    float a, b;
    switch (type) {
        case 1: a = 1.f, b = 0.875f; break;
        case 2: a = 0.75f, b = 0.615f; break;
        case 3: a = 0.875f, b = 0.75f; break;
        case 4: a = 0.615f, b = 0.5f; break;
        default: return {};
    }
    const float u0 = 0.25f, u1 = 0.365f;
    // The two triangles share the diagonal from (u0, a) to (u1, b); for type 1 it runs from (0.25,
    // 1) to (0.365, 0.875).
    return {glm::vec2(u0, a), glm::vec2(u1, a), glm::vec2(u1, b), glm::vec2(u0, a), glm::vec2(u1, b), glm::vec2(u0, b)};
}

namespace {

// Reads one table with the given columns; `take` turns a row into a record or sets the error.
template <class Take>
void ReadRows(const std::string& text, const std::string& file, std::vector<LuaDataColumn> columns,
              std::vector<DataIssue>& issues, Take take) {
    LuaDataReader reader(std::move(columns));
    reader.Read(text, file, [&](const LuaDataRow& row) {
        // A fresh text per row keeps one row's error out of the next row's issue.
        std::string error;
        if (!take(row, error)) issues.push_back({file, row.line, error});
    }, issues);
}

}  // namespace

void ReadBrickConfigs(const std::string& text, const std::string& file, BrickConfigs& out, std::vector<DataIssue>& issues) {
    ReadRows(text, file, {{"id"}, {"Atlas"}, {"icon"}, {"moveY"}}, issues, [&](const LuaDataRow& row, std::string& e) {
        auto id = RowInt32(row, 0, "id", e);
        // Each field is read only if the one before it succeeded, so the error stays that of the
        // first bad field and moveY alone tells whether the whole row is good.
        auto atlas = id ? RowText(row, 1, "Atlas", e) : std::nullopt;
        auto icon = atlas ? RowText(row, 2, "icon", e) : std::nullopt;
        auto moveY = icon ? RowInt32(row, 3, "moveY", e) : std::nullopt;
        if (!moveY) return false;
        out[*id] = {*id, *atlas, *icon, *moveY};
        return true;
    });
}

void ReadEventConfigs(const std::string& text, const std::string& file, EventConfigs& out, std::vector<DataIssue>& issues) {
    ReadRows(text, file, {{"id"}, {"type"}, {"map_id"}, {"Atlas"}, {"icon"}, {"moveY"}, {"Layout"}}, issues,
             [&](const LuaDataRow& row, std::string& e) {
                 ConfigRoguelikeEvent c;
                 auto id = RowInt32(row, 0, "id", e);
                 auto type = id ? RowInt32(row, 1, "type", e) : std::nullopt;
                 auto map = type ? RowInt32(row, 2, "map_id", e) : std::nullopt;
                 auto atlas = map ? RowText(row, 3, "Atlas", e) : std::nullopt;
                 auto icon = atlas ? RowText(row, 4, "icon", e) : std::nullopt;
                 auto moveY = icon ? RowInt32(row, 5, "moveY", e) : std::nullopt;
                 auto layout = moveY ? RowInt32(row, 6, "Layout", e) : std::nullopt;
                 if (!layout) return false;
                 c.EventId = *id, c.type = *type, c.MapId = *map, c.Atlas = *atlas, c.Icon = *icon;
                 c.MoveY = *moveY, c.Layout = *layout;
                 out[*id] = c;
                 return true;
             });
}

void ReadDecorationConfigs(const std::string& text, const std::string& file, EventConfigs& out,
                           std::vector<DataIssue>& issues) {
    // There is no type column here, so positions after id are one lower than in ReadEventConfigs
    // (Atlas is 2, not 3) and type stays 0.
    ReadRows(text, file, {{"id"}, {"map_id"}, {"Atlas"}, {"icon"}, {"moveY"}, {"Layout"}}, issues,
             [&](const LuaDataRow& row, std::string& e) {
                 ConfigRoguelikeEvent c;
                 auto id = RowInt32(row, 0, "id", e);
                 auto map = id ? RowInt32(row, 1, "map_id", e) : std::nullopt;
                 auto atlas = map ? RowText(row, 2, "Atlas", e) : std::nullopt;
                 auto icon = atlas ? RowText(row, 3, "icon", e) : std::nullopt;
                 auto moveY = icon ? RowInt32(row, 4, "moveY", e) : std::nullopt;
                 auto layout = moveY ? RowInt32(row, 5, "Layout", e) : std::nullopt;
                 if (!layout) return false;
                 c.EventId = *id, c.MapId = *map, c.Atlas = *atlas, c.Icon = *icon, c.MoveY = *moveY, c.Layout = *layout;
                 out[*id] = c;
                 return true;
             });
}

void ReadPickerConfigs(const std::string& text, const std::string& file, EventConfigs& out,
                       std::vector<std::int32_t>& order, std::vector<DataIssue>& issues) {
    ReadRows(text, file, {{"id"}, {"type"}, {"map_id"}, {"name"}}, issues, [&](const LuaDataRow& row, std::string& e) {
        auto id = RowInt32(row, 0, "id", e);
        auto type = id ? RowInt32(row, 1, "type", e) : std::nullopt;
        auto map = type ? RowInt32(row, 2, "map_id", e) : std::nullopt;
        auto name = map ? RowText(row, 3, "name", e) : std::nullopt;
        if (!name) return false;
        ConfigRoguelikeEvent c;
        c.EventId = *id, c.type = *type, c.MapId = *map, c.name = *name;
        // Must come before the insertion, or the id would always be found and order stay empty.
        // Ids 5, 3, 5 give the order 5, 3, with record 5 taken from the last row.
        if (!out.count(*id)) order.push_back(*id);
        out[*id] = c;
        return true;
    });
}

void LoadExcelTable(const char* table,
                    const std::function<void(const std::string&, const std::string&, std::vector<DataIssue>&)>& read) {
    std::vector<DataIssue> issues;
    std::string path = AuthoringPaths::ExcelPath(table);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        issues.push_back({path, 0, "cannot read the file"});
    } else {
        std::ostringstream buf;
        buf << in.rdbuf();
        read(buf.str(), path, issues);
    }
    LogIssues(issues);
}

std::string FixAtlasName(std::string atlas) {
    static const std::string from = "roguelike", to = "RogueLike";
    // The search goes on behind the replaced text. The match is case-sensitive, so
    // "roguelikeEvent" becomes "RogueLikeEvent" and a second pass leaves it alone.
    for (std::size_t p = atlas.find(from); p != std::string::npos; p = atlas.find(from, p + to.size()))
        atlas.replace(p, from.size(), to);
    return atlas;
}

std::string AtlasPath(const std::string& atlas) { return "lib/atlas/" + atlas + "Atlas"; }

void ShowAtlasIcon(engine::Image& image, const std::string& atlas, const std::string& icon) {
    for (const auto& sub : AuthoringAssets::LoadAtlas(AtlasPath(atlas))) {
        if (sub->name() != icon) continue;
        // The first sub-object with the name ends the search. If it is no sprite, the cast gives
        // null: the image loses its sprite and is not resized.
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(sub);
        image.set_sprite(sprite);
        if (sprite) image.SetNativeSize();
        return;
    }
}

}  // namespace kz9
