#pragma once
// UI masks: a rectangle below which content is clipped. `Mask` clips by the stencil of its graphic,
// `RectMask2D` by its rectangle. Effects under them (particles, meshes) clip themselves by these
// rectangles, and the canvas drawer clips the UI graphics below them (a stencil mask by its
// graphic's rectangle; with showMaskGraphic off its own graphic is not drawn).
#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RectTransform;

class Mask : public Component {
public:
    std::string TypeName() const override { return "Mask"; }
    bool IsBehaviour() const override { return false; }
    bool showMaskGraphic = true;
    // The object's UI rectangle, or null on a plain transform.
    RectTransform* rectTransform() const;
};
KZ9_FIELDS(Mask, Component, Field("showMaskGraphic", &Mask::showMaskGraphic))

class RectMask2D : public Component {
public:
    std::string TypeName() const override { return "RectMask2D"; }
    bool IsBehaviour() const override { return false; }
    RectTransform* rectTransform() const;
};

}  // namespace kz9::engine
