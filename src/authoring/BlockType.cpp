/*
 * Gives block codes their names, palette coordinates and error message. The grid code turns to
 * BlockUVs for colours and reports through LogAbnormalBlock when there are none.
 */
#include "authoring/BlockType.h"

#include "engine/console/Console.h"

namespace kz9 {

std::string BlockTypeName(std::int32_t code) {
    static const char* const kLow[] = {"white", "red", "blue", "green", "grep", "corner", "max"};
    if (code >= 0 && code <= 6) return kLow[code];
    if (code >= 11 && code <= 19) return "grass" + std::to_string(code - 10);
    return std::to_string(code);
}

// The order must match the vertex order of Block's quads. Codes 1, 3 and 4 run along v from A to
// B, codes 0 and 2 along u.
std::optional<std::array<glm::vec2, 4>> BlockUVs(std::int32_t code) {
    using V = glm::vec2;
    switch (code) {
        case 0: return std::array{V(0, 0.75f), V(0.25f, 0.75f), V(0, 1), V(0.25f, 1)};
        case 1: return std::array{V(0.25f, 0.75f), V(0.25f, 1), V(0.5f, 0.75f), V(0.5f, 1)};
        case 2: return std::array{V(0, 0.5f), V(0.25f, 0.5f), V(0, 0.75f), V(0.25f, 0.75f)};
        case 3: return std::array{V(0.25f, 0.5f), V(0.25f, 0.75f), V(0.5f, 0.5f), V(0.5f, 0.75f)};
        case 4: return std::array{V(0, 0.25f), V(0, 0.5f), V(0.25f, 0.25f), V(0.25f, 0.5f)};
        default: break;
    }
    if (code < 11 || code > 20) return std::nullopt;
    // Grass kinds are coded in the red and green channels along the palette's diagonal.
    float g = static_cast<float>(code % 10) * 0.1f;
    // Code 13 gives g = 0.3 and, being odd, b = (0.25, 0); code 14 gives g = 0.4 and b = (0.25,
    // 1), which coincides with corner D.
    V b = code % 2 == 1 ? V(0.25f, 0) : V(0.25f, 1);
    return std::array{V(g, g), b, V(g, g), V(0.25f, 1)};
}

void LogAbnormalBlock(std::int32_t code) {
    engine::Console::Error("异常碰撞区域类型：" + BlockTypeName(code));
}

}  // namespace kz9
