// The input listeners and the UI animation step, for scripts (global names as the scripts use them).
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/gui/AnimationCurve.h"
#include "scripting/input/GoEventListener.h"
#include "scripting/input/LongPressHandler.h"
#include "scripting/input/UIAction.h"
#include "scripting/input/UIClickHandler.h"
#include "scripting/input/UIEventListener.h"
#include "scripting/input/UILifeEventListener.h"

namespace kz9 {

using engine::GameObject;

// The quoted strings are what scripts look up, so a C++ member can be renamed freely but its
// string cannot. Default arguments are not part of a function pointer, which is why each Get with
// an optional sound is registered as two lambdas, one per argument count.
KZ9_LUA_EXPORTS(InputListeners) {
    // The base is EventTrigger rather than plain Component, because AddEventRaw and its
    // counterparts work on the trigger list inherited from it. Here the one-argument Get leaves an
    // existing Sound alone.
    x.Class<UIEventListener>("UIEventListener")
        .Base<engine::EventTrigger>()
        .StaticMethod("Get", [](GameObject& go, std::optional<std::string> sound) { return UIEventListener::Get(go, sound); })
        .StaticMethod("Get", [](GameObject& go) { return UIEventListener::Get(go); })
        .Field("onClick", &UIEventListener::onClick)
        .Field("onHover", &UIEventListener::onHover)
        .Field("onPress", &UIEventListener::onPress)
        .Field("onDrag", &UIEventListener::onDrag)
        .Field("onDrop", &UIEventListener::onDrop)
        .Field("Sound", &UIEventListener::Sound)
        .Method("AddClickEvent", &UIEventListener::AddClickEvent)
        .Method("RemoveClickEvent", &UIEventListener::RemoveClickEvent)
        .Method("AddPressEvent", &UIEventListener::AddPressEvent)
        .Method("RemovePressEvent", &UIEventListener::RemovePressEvent)
        .Method("AddEventRaw", &UIEventListener::AddEventRaw)
        .Method("RemoveEventRaw", &UIEventListener::RemoveEventRaw)
        .Method("RemoveAllEventRaw", &UIEventListener::RemoveAllEventRaw);
    // The click-timing state is exposed along with the handlers, and writing it changes detection:
    // setting _lastClickTime to 0 makes the next click count as a first one. ClickCallback lets a
    // script run the click sound and single-click handler without a pointer click, though it still
    // has to pass an event.
    x.Class<UIClickHandler>("UIClickHandler")
        .Base<engine::Component>()
        .StaticMethod("Get", [](GameObject& go, std::optional<std::string> sound) { return UIClickHandler::Get(go, sound); })
        .StaticMethod("Get", [](GameObject& go) { return UIClickHandler::Get(go); })
        .Field("onPointerClick", &UIClickHandler::onPointerClick)
        .Field("onDoublePointerClick", &UIClickHandler::onDoublePointerClick)
        .Field("Sound", &UIClickHandler::Sound)
        .Field("_isDoubleClick", &UIClickHandler::_isDoubleClick)
        .Field("_isClick", &UIClickHandler::_isClick)
        .Field("_lastClickTime", &UIClickHandler::_lastClickTime)
        .Field("_fixTime", &UIClickHandler::_fixTime)
        .Method("AddClickEvent", &UIClickHandler::AddClickEvent)
        .Method("RemoveClickEvent", &UIClickHandler::RemoveClickEvent)
        .Method("ClickCallback", &UIClickHandler::ClickCallback)
        .Method("RemoveAllHandler", &UIClickHandler::RemoveAllHandler);
    // Unlike the two classes above, the one-argument Get here clears Sound, since
    // LongPressHandler::Get assigns an empty text when no sound is given.
    x.Class<LongPressHandler>("LongPressHandler")
        .Base<engine::Component>()
        .StaticMethod("Get", [](GameObject& go, std::optional<std::string> sound) { return LongPressHandler::Get(go, sound); })
        .StaticMethod("Get", [](GameObject& go) { return LongPressHandler::Get(go); })
        .Field("onLongPressClick", &LongPressHandler::onLongPressClick)
        .Field("Sound", &LongPressHandler::Sound)
        .Field("_isUp", &LongPressHandler::_isUp)
        .Method("IsEmpty", &LongPressHandler::IsEmpty)
        .Method("RemoveAllHandler", &LongPressHandler::RemoveAllHandler);
    // Neither Get nor GetOne has default arguments, so their function pointers are registered
    // directly. Assigning onDestroy replaces the callbacks gathered so far, while AddCallback
    // keeps them.
    x.Class<GoEventListener>("GoEventListener")
        .Base<engine::Component>()
        .StaticMethod("Get", &GoEventListener::Get)
        .StaticMethod("GetOne", &GoEventListener::GetOne)
        .Field("onDestroy", &GoEventListener::onDestroy)
        .Method("AddCallback", &GoEventListener::AddCallback)
        .Method("RemoveCallback", &GoEventListener::RemoveCallback);
    // There are no add or remove methods, so scripts work on the five handler fields themselves.
    // Get returns the listener already on the object, so two scripts that both assign onEnable,
    // for example, replace each other's handler.
    x.Class<UILifeEventListener>("UILifeEventListener")
        .Base<engine::Component>()
        .StaticMethod("Get", &UILifeEventListener::Get)
        .Field("onAwake", &UILifeEventListener::onAwake)
        .Field("onStart", &UILifeEventListener::onStart)
        .Field("onEnable", &UILifeEventListener::onEnable)
        .Field("onDisable", &UILifeEventListener::onDisable)
        .Field("onDestroy", &UILifeEventListener::onDestroy);
    // AddKey is a lambda because a script passes just a time and a value: AddKey(0.5, 2) builds
    // the key {0.5, 2, 0, 0}, with the last two members zero.
    x.Class<engine::AnimationCurve>("Engine.AnimationCurve")
        .Factory([] { return engine::AnimationCurve(); })
        .StaticMethod("Linear", &engine::AnimationCurve::Linear)
        .StaticMethod("EaseInOut", &engine::AnimationCurve::EaseInOut)
        .Property("length", &engine::AnimationCurve::length)
        .Method("AddKey", [](engine::AnimationCurve& c, float t, float v) { return c.AddKey({t, v, 0, 0}); })
        .Method("RemoveKey", &engine::AnimationCurve::RemoveKey)
        .Method("Evaluate", &engine::AnimationCurve::Evaluate);
    // The factory returns a shared pointer, the same holder that Clone returns. A new step has
    // last_time 0 until Init makes it 1. Arguments can be reached by field or by number, and both
    // use the same storage: SetFArg(3, v) changes f_arg3.
    x.Class<UIAction>("UIAction")
        .Factory([] { return std::make_shared<UIAction>(); })
        .Field("curve", &UIAction::curve)
        .Field("bind_obj", &UIAction::bind_obj)
        .Field("start_time", &UIAction::start_time)
        .Field("last_time", &UIAction::last_time)
        .Field("action_type", &UIAction::action_type)
        .Field("f_arg1", &UIAction::f_arg1)
        .Field("f_arg2", &UIAction::f_arg2)
        .Field("f_arg3", &UIAction::f_arg3)
        .Field("f_arg4", &UIAction::f_arg4)
        .Field("f_arg5", &UIAction::f_arg5)
        .Field("f_arg6", &UIAction::f_arg6)
        .Field("s_arg11", &UIAction::s_arg11)
        .Field("s_arg12", &UIAction::s_arg12)
        .Field("s_arg13", &UIAction::s_arg13)
        .Field("s_arg14", &UIAction::s_arg14)
        .Field("last_exec_time", &UIAction::last_exec_time)
        .Method("Init", &UIAction::Init)
        .Method("Clone", &UIAction::Clone)
        .Method("GetFArg", &UIAction::GetFArg)
        .Method("SetFArg", &UIAction::SetFArg)
        .Method("GetSArg", &UIAction::GetSArg)
        .Method("SetSArg", &UIAction::SetSArg);
}

}  // namespace kz9
