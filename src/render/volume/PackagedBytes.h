#pragma once
// Raw byte resources packaged with the program, by resource path. "Shader/Noise3D/Noise3D_64x64x64"
// (the volume light's noise: 64^3 bytes, x fastest, then y, then z) is built in: a tileable value
// noise made on first use, the same bytes on every run. Tests and tools put others in place.
#include <cstdint>
#include <string>
#include <vector>

namespace kz9 {

// The bytes of a resource; null when there is none.
const std::vector<std::uint8_t>* FindPackagedBytes(const std::string& path);
// Puts a resource in place (or replaces it); RemovePackagedBytes leaves the path empty, even a
// built-in one, until the static state is reset.
void SetPackagedBytes(const std::string& path, std::vector<std::uint8_t> bytes);
void RemovePackagedBytes(const std::string& path);

// The built-in noise volume of edge `size`: tileable value noise over 8 cells a side, two octaves.
std::vector<std::uint8_t> MakeNoiseVolume(int size, std::uint32_t seed = 0x6b7a39u);

}  // namespace kz9
