#pragma once
// The map type file: "name=number" entries separated by ",", in GB2312 text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/DataIssue.h"

namespace kz9 {

struct MapTypeEntry {
    std::string name;  // UTF-8
    std::int32_t type = 0;
};

struct MapTypeList {
    std::vector<MapTypeEntry> entries;  // the file's order
    std::vector<DataIssue> issues;      // entries left out
};

// Parses decoded (UTF-8) text; `file` names it in the issues. Bad entries are skipped.
MapTypeList ParseMapTypes(std::string_view text, const std::string& file);
// Reads and decodes the file at `path`; a file that cannot be read is one issue at line 0.
MapTypeList ReadMapTypeFile(const std::string& path);

}  // namespace kz9
