#pragma once
// The grass baker: plant instances placed in world space (CSV or JSON) grouped into square tiles
// and written as the blob WindBlows reads (render/grass/GrassTiles.h; docs/formats.md).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kz9 {

struct PlantInstance {
    int mesh = 0;          // index into WindBlows.Meshes, 0..255
    int material = 0;      // index into WindBlows.Materials, 0..255
    glm::vec3 position{0}; // world units, within +-327.67 (hundredths are kept)
    glm::vec3 rotation{0}; // degrees about x, y, z (x and z to hundredths)
    glm::vec3 scale{1};    // within +-32.767 (thousandths are kept)
    int w = 255;           // per-instance shader value, 0..255
    int line = 0;          // where it was described, for messages
};

struct GrassDescription {
    float tileSize = 0;        // tile edge in world units (WindBlows: SizeX / PatchX)
    glm::vec2 origin{0};       // the x, z corner of tile (0, 0)
    std::vector<PlantInstance> instances;
};

struct GrassBakeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// CSV: a header line naming the columns mesh,material,x,y,z,rx,ry,rz,sx,sy,sz,w (any order; sx..w
// optional, default 1 and 255), then one instance a line; '#' lines and blank lines are skipped.
GrassDescription ParseGrassCsv(const std::string& text);
// JSON: {"tileSize": 10, "origin": [0, 0], "instances": [{"mesh": 0, "material": 0,
// "position": [x, y, z], "rotation": [rx, ry, rz], "scale": [sx, sy, sz], "w": 255}, ...]}.
GrassDescription ParseGrassJson(const std::string& text);

struct GrassBakeResult {
    std::vector<std::uint8_t> blob;
    int tiles = 0;
    int drawCalls = 0;
};
// Groups the instances by tile (tiles in z, then x order; a tile's centre is its square's centre at
// the mean height of its plants), then by mesh and material in the order first met, at most 1023
// instances a draw call. Throws GrassBakeError naming the instance that cannot be stored.
GrassBakeResult BakeGrass(const GrassDescription& description);

}  // namespace kz9
