#pragma once
// A block grid's codes as text for the tools: one line per row, row 0 first, codes separated by
// ",". Every row must have the same number of codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/DataIssue.h"

namespace kz9 {

struct BlockCodes {
    int width = 0, height = 0;
    std::vector<std::int32_t> codes;  // row by row
    std::vector<DataIssue> issues;    // any issue means the grid was not read
};

BlockCodes ParseBlockCodes(std::string_view text, const std::string& file);
BlockCodes ReadBlockCodeFile(const std::string& path);
std::string FormatBlockCodes(int width, const std::vector<std::int32_t>& codes);

}  // namespace kz9
