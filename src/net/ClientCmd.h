#pragma once
// Debug component: sends a text command to the Lua host's command slot (the scripts' SendClientCmd).
#include <string>

#include "engine/core/Component.h"

namespace kz9 {

class ClientCmd : public engine::Component {
public:
    std::string Cmd = "lv:10";
    int Type = 0;
    std::string Param1 = "135";
    std::string Param2 = "83";
    std::string Param3;

    // Trims each text, removes carriage returns, line feeds and tabs, and hands the four texts and
    // Type to MainLua::SendClientCmd; nothing happens without a Lua host.
    void Send();
    // The cleaning Send applies to each text.
    static std::string Clean(const std::string& text);

    std::string TypeName() const override { return "ClientCmd"; }
};

}  // namespace kz9
