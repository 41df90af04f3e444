/*
 * Forwards the camera's render hooks to the stored script functions, testing for a function and
 * for the quit flag before a call.
 */
#include "render/effects/PostEffect.h"

#include "base/CommonVar.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/lua/LuaCall.h"

namespace kz9 {

void PostEffect::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                               const std::shared_ptr<engine::RenderTexture>& destination) {
    if (!_callback) {
        if (auto* device = engine::GraphicsDevice::Current()) device->Blit(source.get(), destination.get(), nullptr, 0);
        return;
    }
    // While quitting with a callback set, the destination is left unwritten; the plain copy above
    // ignores the flag.
    if (CommonVar::IsQuitApp) return;
    _callback.Call(source, destination);
}

void PostEffectOp::OnPreRender() {
    if (_preCallBack && !CommonVar::IsQuitApp) _preCallBack.Call();
}

void PostEffectOp::OnPostRender() {
    if (_postCallBack && !CommonVar::IsQuitApp) _postCallBack.Call();
}

}  // namespace kz9
