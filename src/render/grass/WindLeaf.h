#pragma once
// Leaves in the wind: a script-driven component with no logic of its own (WindLeafMgr does it all).
#include <boost/describe.hpp>

#include "scripting/LuaBehaviour.h"

namespace kz9 {

class WindLeaf : public LuaBehaviour {
public:
    KZ9_LUA_BEHAVIOUR(WindLeaf)
};

// The settings the scripts see and CsData carries, in declaration order.
BOOST_DESCRIBE_STRUCT(WindLeaf, (LuaBehaviour), ())

}  // namespace kz9
