#pragma once
// Choice list of map types for the editor's property panel, read from the map type file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kz9 {

class MapTypeAttribute {
public:
    static inline std::optional<std::vector<std::int32_t>> Types;  // none until loaded
    static inline std::vector<std::string> Names;

    // Loads the file once (bad entries are logged with their file and line and left out).
    static void Init();
    static std::vector<std::string> GetNames();
    // The type at `idx`, or 0 when idx is outside the list.
    static std::int32_t GetMapTypeByIdx(int idx);
    // Position of `mapType`, or -1.
    static int GetDefaultIndex(std::int32_t mapType);
    static void Clear();
};

}  // namespace kz9
