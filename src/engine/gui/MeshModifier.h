#pragma once
// Mesh modifiers: components on a graphic's object that rewrite its vertex data after the graphic
// built it and before it is used. Every modifier on the object is asked, enabled or not; the usual
// base, BaseMeshEffect, skips its work while inactive and rebuilds the mesh when toggled.
#include <memory>

#include "engine/core/Component.h"

namespace kz9::engine {

class Graphic;
class VertexHelper;

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class BaseMeshEffect : public Component, public IMeshModifier {
public:
    std::string TypeName() const override { return "BaseMeshEffect"; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::shared_ptr<Graphic> graphic() const;
};

}  // namespace kz9::engine
