#pragma once
// The way back from the game's Android activity: it sends "AndroidBackLua" messages with one string
// to this component's object by name, and the scripts get the string through the Lua host.
#include <string>

#include "engine/core/Component.h"

namespace kz9 {

class AndroidActionHandler : public engine::Component {
public:
    std::string TypeName() const override { return "AndroidActionHandler"; }
    bool IsBehaviour() const override { return false; }

    void AndroidBackLua(const std::string& param);
    bool ReceiveMessage(const std::string& method, const std::string& arg) override;
};

}  // namespace kz9
