#pragma once
// Block code of one grid cell: a colour code of the collision-area palette or a grass kind.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace kz9 {

enum class BlockType : std::int32_t {
    white = 0,
    red = 1,
    blue = 2,
    green = 3,
    grep = 4,
    corner = 5,  // not a cell code
    max = 6,     // not a cell code
    grass1 = 11,
    grass2 = 12,
    grass3 = 13,
    grass4 = 14,
    grass5 = 15,
    grass6 = 16,
    grass7 = 17,
    grass8 = 18,
    grass9 = 19,
};

// The BlockType name of a code ("grass3"), or the number for codes without one.
std::string BlockTypeName(std::int32_t code);

// Palette coordinates of a cell's corners A, B, C, D (A at the lowest x and z, B along x, C along z);
// none for a code the palette does not hold.
std::optional<std::array<glm::vec2, 4>> BlockUVs(std::int32_t code);

// Writes "异常碰撞区域类型：{code}" to the engine's error log.
void LogAbnormalBlock(std::int32_t code);

}  // namespace kz9
