#pragma once
// Hands a graphic's own rectangle and a canvas-to-local matrix to its material, so that shaders can
// work in the graphic's local space: "_Size" is (min x, min y, width, height) of the built mesh and
// "_canvasToLocal" maps root-canvas coordinates to the graphic's. The mesh itself is not changed.
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/gui/MeshModifier.h"
#include "engine/gui/VertexHelper.h"

namespace kz9::engine {
class CanvasRenderer;
class Graphic;
class RectTransform;
}  // namespace kz9::engine

namespace kz9 {

class UIWorldPosAndSize : public engine::BaseMeshEffect {
public:
    std::string TypeName() const override { return "UIWorldPosAndSize"; }
    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void SetMatrix();
    void ModifyMesh(engine::VertexHelper& vh) override;

    std::shared_ptr<engine::CanvasRenderer> _canvasRenderer;
    std::shared_ptr<engine::Graphic> _graphic;
    engine::RectTransform* _rect = nullptr;
    bool _isInitMatrix = false;

    // Working values shared by every instance (main thread only).
    static inline engine::UIVertex vert{};
    static inline glm::vec4 size{0};
    static inline glm::mat4 matrix{1};

private:
    template <class F>
    void ForEachMaterial(F&& f) const;
};

KZ9_FIELDS(UIWorldPosAndSize, engine::Component,
    Field("_isInitMatrix", &UIWorldPosAndSize::_isInitMatrix, kFieldReadOnly))

}  // namespace kz9
