#pragma once
// Script-drawn underlines: a script-driven component (manager table UnderlineMgr) that is also a
// mesh modifier. At every rebuild of the object's graphic, active or not, it hands the component and
// the vertex data to "UnderlineMgr.ModifyMesh", which adds the lines.
#include <boost/describe/class.hpp>
#include <memory>

#include "engine/core/FieldTable.h"
#include "engine/gui/MeshModifier.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class Graphic;
}

namespace kz9 {

class Underline : public LuaBehaviour, public engine::IMeshModifier {
public:
    KZ9_LUA_BEHAVIOUR(Underline)

    // The object's graphic, looked up once.
    std::shared_ptr<engine::Graphic> graphic();
    void ModifyMesh(engine::VertexHelper& vh) override { Modify(vh); }
    // Calls the manager's "ModifyMesh" with this component and the vertex data (looked up each time).
    void Modify(engine::VertexHelper& vh);

    void OnEnable() override;
    void OnDisable() override;

private:
    void MarkDirty();
    std::weak_ptr<engine::Graphic> m_Graphic;
};

BOOST_DESCRIBE_STRUCT(Underline, (LuaBehaviour), ())
KZ9_FIELDS(Underline, engine::Component, Field("CsData", &Underline::CsData))

// A script-driven text motion: everything it does is in CustomTextMotionMgr.
class CustomTextMotion : public LuaBehaviour {
public:
    KZ9_LUA_BEHAVIOUR(CustomTextMotion)
};

BOOST_DESCRIBE_STRUCT(CustomTextMotion, (LuaBehaviour), ())
KZ9_FIELDS(CustomTextMotion, engine::Component, Field("CsData", &CustomTextMotion::CsData))

}  // namespace kz9
