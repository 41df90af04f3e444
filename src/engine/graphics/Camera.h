#pragma once
// A camera as the host's scenes use it: the UI camera's projection. Nothing is drawn on the desktop
// layer; the start-up sizes the UI camera to tall screens.
#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Camera : public Component {
public:
    std::string TypeName() const override { return "Camera"; }
    bool IsBehaviour() const override { return false; }

    bool orthographic = true;
    // Half the height of the view in world units, for an orthographic camera.
    float orthographicSize = 5.f;
};
KZ9_FIELDS(Camera, void,
    Field("orthographic", &Camera::orthographic),
    Field("orthographicSize", &Camera::orthographicSize))

}  // namespace kz9::engine
