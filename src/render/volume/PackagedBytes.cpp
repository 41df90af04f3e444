/*
 * Holds resource bytes by path in one store for the whole program and generates the built-in noise
 * the first time it is asked for. Lookup, replacement and removal all work on the map behind S().
 * A removal is kept as an empty entry instead of being erased, which is what stops a lookup from
 * generating the noise again. The static reset drops every entry, and with them the pointers
 * handed out earlier.
 */
#include "render/volume/PackagedBytes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/core/StaticState.h"

namespace kz9 {

namespace {
// Must stay equal to VolumeLight::kNoiseResource, the path the volume light looks up.
constexpr const char* kNoise = "Shader/Noise3D/Noise3D_64x64x64";
struct Store {
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> entries;  // nullopt: removed
};
Store& S() {
    static Store s;
    return s;
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t seed) {
    std::uint32_t h = seed ^ (x * 0x8da6b343u) ^ (y * 0xd8163841u) ^ (z * 0xcb1ab31fu);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
// Smoothstep: 0, 0.5 and 1 map to themselves, and the slope is 0 at both ends, so no crease shows
// where lattice cells meet.
float Smooth(float t) { return t * t * (3.f - 2.f * t); }

// Value noise on a lattice of `cells` a side that wraps, sampled at voxel v of `size`.
float Octave(int x, int y, int z, int size, int cells, std::uint32_t seed) {
    // Lattice cells per voxel. With size 64 and 8 cells, voxel 63 lies at 7.875: it blends corner
    // 7 with corner 8, which the modulo in `at` turns into corner 0, so opposite faces join.
    const float s = static_cast<float>(cells) / static_cast<float>(size);
    const float fx = x * s, fy = y * s, fz = z * s;
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy), z0 = static_cast<int>(fz);
    const float tx = Smooth(fx - x0), ty = Smooth(fy - y0), tz = Smooth(fz - z0);
    auto at = [&](int i, int j, int k) {
        return static_cast<float>(Hash(static_cast<std::uint32_t>(i % cells), static_cast<std::uint32_t>(j % cells),
                                       static_cast<std::uint32_t>(k % cells), seed) & 0xFFFF) / 65535.f;
    };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float c00 = lerp(at(x0, y0, z0), at(x0 + 1, y0, z0), tx);
    const float c10 = lerp(at(x0, y0 + 1, z0), at(x0 + 1, y0 + 1, z0), tx);
    const float c01 = lerp(at(x0, y0, z0 + 1), at(x0 + 1, y0, z0 + 1), tx);
    const float c11 = lerp(at(x0, y0 + 1, z0 + 1), at(x0 + 1, y0 + 1, z0 + 1), tx);
    return lerp(lerp(c00, c10, ty), lerp(c01, c11, ty), tz);
}
}  // namespace

KZ9_STATIC_RESET(PackagedBytes) { S().entries.clear(); }

std::vector<std::uint8_t> MakeNoiseVolume(int size, std::uint32_t seed) {
    std::vector<std::uint8_t> out;
    if (size < 1) return out;
    out.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    std::size_t i = 0;
    for (int z = 0; z < size; ++z)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The weights add up to 1, keeping v within 0 to 1. The finer octave takes another
                // seed so that its lattice values differ from the coarse one's.
                const float v = 0.65f * Octave(x, y, z, size, 8, seed) + 0.35f * Octave(x, y, z, size, 16, seed + 1);
                out[i++] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
            }
    return out;
}

const std::vector<std::uint8_t>* FindPackagedBytes(const std::string& path) {
    auto& e = S().entries;
    auto it = e.find(path);
    // Only a path with no entry at all gets the noise; a removed one has an entry and falls
    // through to null.
    if (it == e.end() && path == kNoise) it = e.emplace(path, MakeNoiseVolume(64)).first;
    if (it == e.end() || !it->second) return nullptr;
    // Map nodes do not move, so the pointer outlasts additions of other paths, but not the removal
    // of this one.
    return &*it->second;
}

void SetPackagedBytes(const std::string& path, std::vector<std::uint8_t> bytes) { S().entries[path] = std::move(bytes); }
void RemovePackagedBytes(const std::string& path) { S().entries[path] = std::nullopt; }

}  // namespace kz9
