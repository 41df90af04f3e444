#pragma once
// Canvases. A root canvas (one with no canvas above it) in overlay mode covers the screen: its
// rectangle is the screen size divided by the scale factor, centred on the screen, scaled by the
// scale factor, so world units are screen pixels. Nested canvases only change the draw order.
// The root canvases bring dirty layouts and meshes up to date after the frame's updates.
#include <boost/describe/enum.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RectTransform;

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    std::string TypeName() const override { return "Canvas"; }
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float referencePixelsPerUnit = 100.f;
    float scaleFactor() const { return scaleFactor_; }
    void set_scaleFactor(float f);

    bool isRootCanvas() const;
    // The topmost canvas above (or this one).
    std::shared_ptr<Canvas> rootCanvas() const;
    // Order used by pointer hits: nested canvases with overrideSorting use their own order.
    int effectiveSortingOrder() const;

    // Places a root overlay canvas on the screen (called on enable and every frame).
    void SyncToScreen();
    // Runs the pending layout passes, then the pending mesh rebuilds, of every canvas.
    static void ForceUpdateCanvases();

private:
    float scaleFactor_ = 1.f;
};

BOOST_DESCRIBE_ENUM(Canvas::RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace)
KZ9_FIELDS(Canvas, Component,
    Field("renderMode", &Canvas::renderMode),
    Field("sortingOrder", &Canvas::sortingOrder),
    Field("overrideSorting", &Canvas::overrideSorting),
    Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit),
    Prop("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor, kFieldNoTemplate | kFieldNoClone),  // the scaler's
    Prop("isRootCanvas", &Canvas::isRootCanvas),
    Prop("rootCanvas", &Canvas::rootCanvas))

}  // namespace kz9::engine
