/*
 * Turns the text of a saved map into cell records, and those records into a scene tree. The reader
 * hands the whole file to the parser, which collects unusable lines as issues beside the good
 * cells instead of stopping, so a caller can get partial data and has to look at the issues
 * itself. The builder works from the map id and the cells alone and does not consult the issues.
 */
#include "authoring/RoguelikeMapFile.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "authoring/RoguelikeBlock.h"
#include "authoring/RoguelikeEvent.h"
#include "authoring/RoguelikeInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/RectTransform.h"

namespace kz9 {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Succeeds only if the whole trimmed text is one number that fits 32 bits, so "12a", "" and
// "3000000000" fail. On failure `out` keeps its old value, which is why a bad map line leaves the
// earlier MapId in place.
bool ParseInt(std::string_view s, std::int32_t& out) {
    s = Trim(s);
    if (s.empty()) return false;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace

RoguelikeMapData ParseRoguelikeMap(std::string_view text, const std::string& file) {
    RoguelikeMapData map;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        // Trimming also drops the '\r' of a CRLF line, since the file is read in binary mode.
        std::string_view line = Trim(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        auto issue = [&](std::string what) { map.issues.push_back({file, lineNo, std::move(what)}); };
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("map ")) {
            if (!ParseInt(line.substr(4), map.MapId)) issue("bad map id");
            continue;
        }
        std::int32_t v[6];
        int n = 0;
        bool ok = true;
        for (std::size_t p = 0; ok;) {
            auto comma = line.find(',', p);
            std::string_view piece = line.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p);
            // The count is tested before v[n++] is evaluated, so a seventh piece ends the loop
            // without touching memory past v. With "1,2,3" all pieces parse but n stops at 3, and
            // the check below rejects the line.
            ok = n < 6 && ParseInt(piece, v[n++]);
            if (comma == std::string_view::npos) break;
            p = comma + 1;
        }
        if (!ok || n != 6) {
            issue("a cell needs six whole numbers: x,y,layout3,layout4,layout5,layout6");
            continue;
        }
        if (!RoguelikeBlock::ValidColumn(v[0])) {
            issue("column " + std::to_string(v[0]) + " is outside 0 to 99");
            continue;
        }
        map.cells.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    return map;
}

RoguelikeMapData ReadRoguelikeMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RoguelikeMapData map;
        map.issues.push_back({path, 0, "cannot read the file"});
        return map;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    return ParseRoguelikeMap(buf.str(), path);
}

std::shared_ptr<engine::GameObject> BuildRoguelikeMap(const RoguelikeMapData& map, float cellSize) {
    auto root = engine::GameObject::CreateWith<engine::RectTransform>("RoguelikeMap " + std::to_string(map.MapId));
    root->AddComponent<RoguelikeInfo>()->MapId = map.MapId;
    for (const char* layer : {"行走层", "装饰一层", "事件层", "装饰二层"})
        engine::GameObject::CreateWith<engine::RectTransform>(layer, root);
    auto cells = engine::GameObject::CreateWith<engine::RectTransform>("cells", root);
    for (const EventData& d : map.cells) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(
            "cell " + std::to_string(d.y) + "_" + std::to_string(d.x), cells);
        // With cellSize 50, the cell x=3, y=2 is named "cell 2_3" and sits at (150, 100, 0).
        go->transform().set_localPosition({static_cast<float>(d.x) * cellSize, static_cast<float>(d.y) * cellSize, 0});
        go->transform().set_localScale({cellSize, cellSize, 1});
        auto cell = go->AddComponent<RoguelikeBlock>();
        // A refused cell gets no layers, but its object has already been created under "cells" and
        // this loop does not take it out.
        if (!cell->SetInfo(d.x, d.y, map.MapId)) continue;
        if (d.layout3) cell->CreateMoveBlock(d.layout3);
        // The layer pointer is used only after its Create call reports success. The id is set
        // before UpdateEvent, and the two layers below follow the same order.
        if (d.layout4 && cell->CreateDecorationAfterBlock()) {
            cell->_decorationAfter->SetEventId(d.layout4);
            cell->_decorationAfter->UpdateEvent();
        }
        if (d.layout5 && cell->CreateEventBlock()) {
            cell->_event->SetEventId(d.layout5);
            cell->_event->UpdateEvent();
        }
        if (d.layout6 && cell->CreateDecorationBeforeBlock()) {
            cell->_decorationBefore->SetEventId(d.layout6);
            cell->_decorationBefore->UpdateEvent();
        }
    }
    return root;
}

}  // namespace kz9
