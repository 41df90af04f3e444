#pragma once
// Sets its canvas's scale factor from the screen size: constant (scaleFactor) or scaled with the
// screen against a reference resolution, matching width (0) to height (1) on a log scale.
#include <boost/describe/enum.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    std::string TypeName() const override { return "CanvasScaler"; }
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    glm::vec2 referenceResolution{800.f, 600.f};
    float matchWidthOrHeight = 0.f;

    float ComputeScale(float screenWidth, float screenHeight) const;
    void Apply();
};

BOOST_DESCRIBE_ENUM(CanvasScaler::ScaleMode, ConstantPixelSize, ScaleWithScreenSize)
KZ9_FIELDS(CanvasScaler, Component,
    Field("uiScaleMode", &CanvasScaler::uiScaleMode),
    Field("scaleFactor", &CanvasScaler::scaleFactor),
    Field("referenceResolution", &CanvasScaler::referenceResolution),
    Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight))

}  // namespace kz9::engine
