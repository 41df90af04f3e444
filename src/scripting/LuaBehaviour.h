#pragma once
// Base of the components whose behaviour lives in a script manager table: a component of class C
// calls "CMgr.<moment>" with itself at its life moments, and gives the manager its public settings
// as CsData, a Lua chunk text built from the class's Boost.Describe field table.
//
//   class WindBlows : public LuaBehaviour {
//   public:
//       float speed = 1;
//       KZ9_LUA_BEHAVIOUR(WindBlows)            // class name and CsData writer
//   };
//   BOOST_DESCRIBE_CLASS... or BOOST_DESCRIBE_STRUCT(WindBlows, (LuaBehaviour), (speed))
//   KZ9_LUA_BEHAVIOUR_FIELDS(WindBlows)         // in the .cpp, after the description
#include <string>

#include "engine/core/Component.h"
#include "engine/lua/LuaFunction.h"

namespace kz9 {

class CsDataWriter;

class LuaBehaviour : public engine::Component {
public:
    std::string CsData;

    LuaBehaviour();
    ~LuaBehaviour() override;

    // Calls the script function "{class}Mgr.{methodName}" with this component, when it exists.
    virtual void TryCall(const std::string& methodName);
    // Calls the function at the dotted path with this component, caching it after the first hit.
    void CallOnWillRenderObject(const std::string& methodName);
    void ClearWillRenderObjectAction() { _onWillRenderObjectAction.Reset(); }
    // Whether a public field goes into CsData (all but "CsData" itself).
    virtual bool CheckData(const std::string& fieldName) const { return fieldName != "CsData"; }
    // Rebuilds CsData, then calls the manager's "OnValidate".
    void OnValidate() override;
    // The class's short name, as the manager table is named ("WindBlows" -> WindBlowsMgr).
    virtual std::string ClassName() const { return "LuaBehaviour"; }
    std::string TypeName() const override { return ClassName(); }
    // The CsData entries of this class's described fields; derived classes implement it through
    // KZ9_LUA_BEHAVIOUR / KZ9_LUA_BEHAVIOUR_FIELDS.
    virtual void WriteCsData(CsDataWriter& out) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void OnWillRenderObject() override;

private:
    engine::LuaFunction _onWillRenderObjectAction;
    struct ManagerPaths;
    ManagerPaths* managerPaths_ = nullptr;  // this class's "{class}Mgr.{method}" paths, found once
};

}  // namespace kz9

// In the class body of a LuaBehaviour subclass.
#define KZ9_LUA_BEHAVIOUR(Class)                                          \
    std::string ClassName() const override { return #Class; }            \
    void WriteCsData(::kz9::CsDataWriter& out) const override;

// In the subclass's .cpp, after its Boost.Describe description (include scripting/CsData.h).
#define KZ9_LUA_BEHAVIOUR_FIELDS(Class) \
    void Class::WriteCsData(::kz9::CsDataWriter& out) const { out.WriteFields<Class>(*this); }
