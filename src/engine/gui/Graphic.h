#pragma once
// Base of everything drawn on a canvas: colour, material, pointer-hit flag and a mesh built by the
// subclass (OnPopulateMesh), then rewritten by the object's mesh modifiers. The mesh is rebuilt
// lazily: SetVerticesDirty queues a rebuild that the canvas update (or mesh()) performs.
#include <array>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Color.h"
#include "engine/gui/CanvasUpdateRegistry.h"
#include "engine/gui/VertexHelper.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Canvas;
class CanvasRenderer;
class Material;
class RectTransform;
class Texture;

class Graphic : public Component, public ICanvasElement {
public:
    std::string TypeName() const override { return "Graphic"; }
    void OnEnable() override { SetAllDirty(); }

    Color color() const { return color_; }
    void set_color(const Color& c);
    std::shared_ptr<Material> material() const;  // the default UI material when none is set
    void set_material(std::shared_ptr<Material> m);
    bool hasOwnMaterial() const { return material_ != nullptr; }
    std::shared_ptr<Material> ownMaterial() const { return material_; }  // null when none is set
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    std::shared_ptr<Canvas> canvas() const;
    // The object's canvas renderer, added on first use.
    std::shared_ptr<CanvasRenderer> canvasRenderer() const;
    // Colour alpha times the canvas groups' alpha.
    float EffectiveAlpha() const;

    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetAllDirty();
    bool verticesDirty() const { return verticesDirty_; }
    // Builds the mesh now when it is out of date, and returns it.
    const UIMesh& mesh();
    // Pointer hit test in world (screen) coordinates; subclasses may refine it.
    virtual bool Raycast(glm::vec2 screenPoint) const;
    // Sets the rectangle's size to the content's own size (pictures, textures).
    virtual void SetNativeSize() {}

    void GraphicRebuild() override { Rebuild(); }
    void Rebuild();
    unsigned long long meshVersion() const { return meshVersion_; }

protected:
    // Fills the vertex data; the default is one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);

private:
    Color color_ = Color::white();
    std::shared_ptr<Material> material_;
    bool verticesDirty_ = true;
    bool rebuilding_ = false;  // a mesh modifier (or its script) asking for the mesh gets no second build
    UIMesh mesh_;
    std::array<float, 4> builtFor_{};  // x, y, width and height of the rect the mesh was built for
    unsigned long long meshVersion_ = 0;
};

KZ9_FIELDS(Graphic, Component,
    Prop("color", &Graphic::color, &Graphic::set_color),
    Prop("material", &Graphic::material, &Graphic::set_material, kFieldNoTemplate | kFieldNoClone),
    // the clone copies only a material of the graphic's own, never the shared default
    Prop("ownMaterial", &Graphic::ownMaterial, &Graphic::set_material, kFieldNoScript | kFieldNoTemplate),
    Field("raycastTarget", &Graphic::raycastTarget),
    Prop("canvas", &Graphic::canvas),
    Prop("canvasRenderer", &Graphic::canvasRenderer))

}  // namespace kz9::engine
