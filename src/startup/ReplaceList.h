#pragma once
// The replacement list (firstkey.txt): "<packaged name>\t<stored name>" lines mapping a packaged
// file name to the name under which the package really stores it.
#include <string_view>

namespace kz9 {

struct ReplaceList {
    // Adds every line of exactly two TAB-separated pieces with a non-empty first piece to
    // FirstResource::FirstResReplaceDic; later lines overwrite earlier ones.
    static void Apply(std::string_view text);
};

}  // namespace kz9
