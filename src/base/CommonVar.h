#pragma once
// Static flags shared by the host's script bridges.
namespace kz9 {

struct CommonVar {
    // Set when the app quits or the Lua host is destroyed; nothing resets it. Once set, no component
    // calls into the scripts any more.
    static inline bool IsQuitApp = false;
};

}  // namespace kz9
