#pragma once
// A field map's id, level and map type, on the map's root object.
#include <cstdint>

#include "engine/core/Component.h"

namespace kz9 {

class MapInfo : public engine::Component {
public:
    std::string TypeName() const override { return "MapInfo"; }
    bool IsBehaviour() const override { return false; }

    std::int32_t MapId = 0;
    std::int32_t MapLevel = 0;
    std::int32_t MapType = 1;
};

}  // namespace kz9
