#pragma once
// Pending layout passes and mesh rebuilds, run by Canvas::ForceUpdateCanvases: layouts first
// (outermost first, so children are laid out in their final parents), then meshes.
#include <memory>

namespace kz9::engine {

class Component;

class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void LayoutRebuild() {}
    virtual void GraphicRebuild() {}
};

class CanvasUpdateRegistry {
public:
    // `element` must also be an ICanvasElement.
    static void QueueLayout(const std::shared_ptr<Component>& element);
    static void QueueGraphic(const std::shared_ptr<Component>& element);
    static void PerformUpdate();
    static bool pending();
};

}  // namespace kz9::engine
