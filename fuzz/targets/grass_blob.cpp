// The baked grass blob (WindBlows.TileDatas) from downloaded archives: the tile records, then
// every tile's instances. Whatever the bytes, a decoded draw call holds at most 1023 matrices,
// exactly as many as it says, and the tiles lie inside the blob.
#include <cmath>
#include <string>

#include "FuzzTarget.h"
#include "render/grass/GrassTiles.h"

KZ9_FUZZ_TARGET(grass_blob) {
    std::span<const std::uint8_t> blob(data, size);
    std::string error;
    auto tiles = kz9::ReadTileRecords(blob, &error);
    for (auto& t : tiles) {
        if (t.start < 0 || static_cast<std::size_t>(t.init) > size || t.start > t.init)
            kz9::fuzz::Fail("a tile outside the blob");
        kz9::DecodeTile(blob, t, &error);
        if (t.init != 0) kz9::fuzz::Fail("a tile left undecoded");
        for (auto& dc : t.drawcalls) {
            if (dc.num < 0 || dc.num > kz9::kGrassMaxInstances || static_cast<std::size_t>(dc.num) != dc.matrices.size())
                kz9::fuzz::Fail("a draw call of " + std::to_string(dc.num) + " instances holds " +
                                std::to_string(dc.matrices.size()));
        }
        kz9::DecodeTile(blob, t, &error);  // once decoded, a tile is left as it is
    }
}
