#pragma once
// The baked grass blob: tiles (patches) of quantised plant instances, little-endian throughout.
//   int32 T, then T tile records to the end of the blob. A tile record:
//   uint8 n; n x (uint8 slot, int32 mesh/material code, int32 instance count);
//   3 x float32 centre; int32 L; L bytes of 22-byte instance records.
// The blob arrives in downloaded archives, so it is untrusted: every count, length, slot and offset
// is checked against the bytes left before it is read. Reading stops at the first bad record (its
// offset and reason go to the log) and keeps what was good before it; nothing loops or reads out of
// bounds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kz9 {

inline constexpr int kGrassInstanceBytes = 22;
inline constexpr int kGrassMaxInstances = 1023;  // per draw call of a tile, as instancing allows

// One mesh/material pair inside a tile.
struct DrawCall {
    std::uint8_t mesh = 0;
    std::uint8_t mat = 0;
    std::int32_t num = 0;
    std::vector<glm::mat4> matrices;  // `num` once the tile is decoded (fewer after a bad record)
    std::uint16_t key() const { return static_cast<std::uint16_t>(mesh << 8 | mat); }
};

struct TileData {
    glm::vec3 pos{0};
    std::vector<DrawCall> drawcalls;  // by slot
    std::int32_t v = 0;               // 1 while the visibility group reports the tile visible
    std::int32_t start = 0;           // blob offset of the first instance record
    std::int32_t init = 0;            // offset just past the last instance record; 0 once decoded
};

// The tile table of a blob; `error` gets the first problem ("" when the blob is whole). The tiles
// before a bad record are kept; a header count that disagrees with the records is reported and
// the records that were read are kept.
std::vector<TileData> ReadTileRecords(std::span<const std::uint8_t> blob, std::string* error = nullptr);

// Decodes a tile's instances into its draw calls' matrices, once: a decoded tile (init 0) is left
// as it is. A bad instance record (a slot beyond the draw calls, more instances for a slot than its
// count) stops the tile there; the matrices decoded before it stay and the draw calls shrink to
// them. Returns false with `error` set in that case.
bool DecodeTile(std::span<const std::uint8_t> blob, TileData& tile, std::string* error = nullptr);

// The object-to-world matrix of one instance record: translation x rotation (Euler z, x, y) x scale,
// with the bottom-right element replaced by w / 255.
// `record` must hold kGrassInstanceBytes bytes.
glm::mat4 InstanceMatrix(const std::uint8_t* record);

}  // namespace kz9
