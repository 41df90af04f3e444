#pragma once
// A roguelike map's id on the map root, and the preview of a picture in a raw image.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace kz9::engine {
class Object;
class RawImage;
}  // namespace kz9::engine

namespace kz9 {

class RoguelikeInfo : public engine::Component {
public:
    std::string TypeName() const override { return "RoguelikeInfo"; }
    bool IsBehaviour() const override { return false; }

    std::int32_t MapId = 0;

    // Loads the picture at `path` (relative to the data folder) into `rawi`.
    static void SetRawi(const std::string& path, engine::RawImage& rawi);
    // The loaded object if it is a texture, else none.
    static void ShowRawI(const std::shared_ptr<engine::Object>& loaded, engine::RawImage& rawi);
};

}  // namespace kz9
