// The UI masks for scripts: Engine.UI.Mask and Engine.UI.RectMask2D.
#include "engine/gui/Mask.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {

KZ9_LUA_EXPORTS(GuiMask) {
    x.Class<Mask>("Engine.UI.Mask").Base<Component>().Fields();
    x.Class<RectMask2D>("Engine.UI.RectMask2D").Base<Component>();
}

}  // namespace kz9::engine
