#pragma once
// Static flags and fonts shared by the host's script bridges and built-in UI.
#include <memory>

namespace kz9::engine {
class Font;
}

namespace kz9 {

struct CommonVar {
    // Set when the app quits or the Lua host is destroyed; nothing resets it. Once set, no component
    // calls into the scripts any more.
    static inline bool IsQuitApp = false;
    // Fonts of the built-in UI's ordinary texts and titles; set by the scripts.
    static inline std::shared_ptr<engine::Font> GameFont;
    static inline std::shared_ptr<engine::Font> TitleFont;
};

}  // namespace kz9
