/*
 * Start merges each group of Tiles and gathers the results in batches_. The non-playing path
 * leaves the objects alone and derives tile counts from the area, setting all three to 0 when the
 * sizes are rejected.
 */
#include "render/grass/Batch.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/Log.h"
#include "engine/graphics/StaticBatching.h"

namespace kz9 {

int Batch::GetNum(float size, float tileSize) {
    if (!(tileSize > 0) || !std::isfinite(tileSize) || !std::isfinite(size))
        throw std::invalid_argument("Batch: the tile size must be above 0, not " + std::to_string(tileSize));
    // 300 over 20 gives 15 with no remainder; 310 over 20 gives 15 and adds one for the part tile.
    const double n = std::floor(static_cast<double>(size) / tileSize);
    if (n > 1e9 || n < -1e9) throw std::invalid_argument("Batch: " + std::to_string(size) + " makes too many tiles");
    return static_cast<int>(n) + (std::fmod(size, tileSize) > 0 ? 1 : 0);
}

void Batch::Init(bool playing) {
    if (playing) {
        for (auto& tile : Tiles)
            for (auto& dc : tile.dcs) {
                auto made = engine::StaticBatching::Combine(dc.gos);
                batches_.insert(batches_.end(), made.begin(), made.end());
            }
        return;
    }
    try {
        _numX = GetNum(SizeX, TileSizeX);
        _numZ = GetNum(SizeZ, TileSizeZ);
        // Multiplied in 64 bits, because two counts that each fit an int can overflow one
        // together.
        const long long all = static_cast<long long>(_numX) * _numZ;
        if (all > INT32_MAX || all < INT32_MIN) throw std::invalid_argument("Batch: too many tiles");
        AllTile = static_cast<int>(all);
    } catch (const std::invalid_argument& e) {
        Log::Error(e.what());
        _numX = _numZ = AllTile = 0;
    }
}

}  // namespace kz9
