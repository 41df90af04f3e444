#pragma once
// The iOS counterparts: nothing to do on this platform.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace kz9 {

struct IOSFunc {
    static void Call(const std::string&, const std::vector<std::string>&) {}
    static void iOSLog(const std::string&) {}
};

class IosActionHandler : public engine::Component {
public:
    std::string TypeName() const override { return "IosActionHandler"; }
    bool IsBehaviour() const override { return false; }
};

}  // namespace kz9
