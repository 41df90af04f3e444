// The loading screen's operations for scripts, which keep driving it after the hand-off.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/gui/RawImage.h"
#include "startup/FirstLoadingView.h"
#include "startup/FirstUtil.h"

namespace kz9 {

// Scripts find the operations by these strings, so changing one breaks its callers even though the
// C++ still builds. ShowMsg, the button handlers and the restart hooks are not registered and stay
// on the host side.
KZ9_LUA_EXPORTS(FirstLoadingView) {
    x.Class<FirstLoadingView>("FirstLoadingView")
        .Base<engine::Component>()
        .Method("SetUiVisble", &FirstLoadingView::SetUiVisble)
        .Method("SetCmdBtn", &FirstLoadingView::SetCmdBtn)
        .Method("SetLoadInfo", &FirstLoadingView::SetLoadInfo)
        .Method("SetOutVersion", &FirstLoadingView::SetOutVersion)
        .Method("SetLoadPercent", &FirstLoadingView::SetLoadPercent)
        .Method("ShowNetErrorAlert", &FirstLoadingView::ShowNetErrorAlert)
        .Method("CloseAlertBox", &FirstLoadingView::CloseAlertBox)
        .Method("EscAction", &FirstLoadingView::EscAction)
        .Method("ShowAlert", &FirstLoadingView::ShowAlert);
    // The lambda accepts the picture alone, because a member pointer could not carry the default
    // of the second parameter.
    x.Function("FirstUtil.SetLoadingBgSize", [](engine::RawImage* picture) { FirstUtil::SetLoadingBgSize(picture); });
}

}  // namespace kz9
