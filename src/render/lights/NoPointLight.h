#pragma once
// A marker the scripts look for on objects that point lights leave alone; no data, no behaviour.
#include <string>

#include "engine/core/Component.h"

namespace kz9 {

class NoPointLight : public engine::Component {
public:
    std::string TypeName() const override { return "NoPointLight"; }
    bool IsBehaviour() const override { return false; }
};

}  // namespace kz9
