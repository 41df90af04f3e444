/*
 * Supplies the script field support for a component that describes no members of its own.
 */
#include "render/grass/WindLeaf.h"

#include "scripting/CsData.h"

namespace kz9 {
KZ9_LUA_BEHAVIOUR_FIELDS(WindLeaf)
}  // namespace kz9
