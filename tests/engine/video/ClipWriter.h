#pragma once
// Writes small test clips with FFmpeg's own encoder: one solid colour per frame.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace kz9::test {

// The clip's frames at `fps` frames a second, `size` pixels square (even), MPEG-4 Part 2 in AVI.
// Throws std::runtime_error when FFmpeg refuses a step.
void WriteClip(const std::filesystem::path& file, const std::vector<engine::Color32>& frames, int fps, int size = 32);

}  // namespace kz9::test
