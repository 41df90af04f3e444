/*
 * Keeps the map types as two parallel static lists, filled on first use by Init, so that one index
 * serves both the name shown and the number behind it.
 */
#include "authoring/MapTypeAttribute.h"

#include "authoring/AuthoringPaths.h"
#include "engine/core/StaticState.h"
#include "authoring/MapTypeFile.h"

namespace kz9 {

void MapTypeAttribute::Init() {
    if (Types) return;
    MapTypeList list = ReadMapTypeFile(AuthoringPaths::MapTypePath());
    LogIssues(list.issues);
    // Types is set even when the file could not be read, so a failed load gives empty lists and is
    // not tried again until Clear.
    Types.emplace();
    Names.clear();
    for (auto& e : list.entries) {
        Types->push_back(e.type);
        Names.push_back(std::move(e.name));
    }
}

std::vector<std::string> MapTypeAttribute::GetNames() {
    Init();
    return Names;
}

std::int32_t MapTypeAttribute::GetMapTypeByIdx(int idx) {
    Init();
    if (idx < 0 || static_cast<std::size_t>(idx) >= Types->size()) return 0;
    return (*Types)[static_cast<std::size_t>(idx)];
}

int MapTypeAttribute::GetDefaultIndex(std::int32_t mapType) {
    Init();
    for (std::size_t i = 0; i < Types->size(); ++i)
        if ((*Types)[i] == mapType) return static_cast<int>(i);
    return -1;
}

void MapTypeAttribute::Clear() {
    Types.reset();
    Names.clear();
}

KZ9_STATIC_RESET(MapTypeAttribute) {
    MapTypeAttribute::Clear();
}

}  // namespace kz9
