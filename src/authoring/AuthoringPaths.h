#pragma once
// Where the authoring tables are read from. The tables' paths are relative to the data folder the
// authoring run names (the engine's data folder inside the project tree).
#include <string>

namespace kz9 {

struct AuthoringPaths {
    static inline std::string DataFolder = ".";

    static constexpr const char* MapTypeFile = "/../../../ExcelConfig/MapType.txt";
    static constexpr const char* ExcelFolder = "/../../GameLua/Config/Excel/";

    static std::string MapTypePath() { return DataFolder + MapTypeFile; }
    static std::string ExcelPath(const std::string& file) { return DataFolder + ExcelFolder + file; }
};

}  // namespace kz9
