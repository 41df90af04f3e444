#pragma once
// What a component on a camera's object can take part in when that camera renders: a call before it
// draws, one after it has drawn (its lists included), and image effects. A component with an image
// effect makes the camera draw into a temporary texture (`source`), and must write `destination`
// (null: the frame) in OnRenderImage. Without a device the before and after calls still run, so
// scripts see the same frames; image effects need pixels and run only on submitted frames.
#include <memory>

namespace kz9::engine {

class RenderTexture;

class CameraHooks {
public:
    virtual ~CameraHooks() = default;
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}
    virtual bool HasImageEffect() const { return false; }
    virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& /*source*/,
                               const std::shared_ptr<RenderTexture>& /*destination*/) {}
};

}  // namespace kz9::engine
