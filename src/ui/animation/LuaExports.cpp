// The UI animation player, for scripts (global names as the scripts use them).
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "ui/animation/UIAnimationHelper.h"
#include "ui/animation/UIAnimationInfo.h"

namespace kz9 {

// The strings are the names scripts use, so a C++ member can be renamed freely as long as its
// string stays the same.
KZ9_LUA_EXPORTS(UiAnimation) {
    // The factory yields a bare timeline with no name, length 0 and no steps. A script calls
    // InitDefault or sets the fields itself before the timeline is of use.
    x.Class<UIAnimationInfo>("UIAnimationInfo")
        .Factory([] { return std::make_shared<UIAnimationInfo>(); })
        .Field("name", &UIAnimationInfo::name)
        .Field("last_time", &UIAnimationInfo::last_time)
        .Field("action_list", &UIAnimationInfo::action_list)
        .Method("InitDefault", &UIAnimationInfo::InitDefault)
        .Method("Clone", &UIAnimationInfo::Clone)
        .Method("AddAction", &UIAnimationInfo::AddAction)
        .Method("UpAction", &UIAnimationInfo::UpAction)
        .Method("DownAction", &UIAnimationInfo::DownAction)
        .Method("RemoveAction", &UIAnimationInfo::RemoveAction);
    // StartPlay and StartPlayWithName are each registered twice because a member pointer carries
    // no optional argument: the lambda form lets a script leave out the callback and passes an
    // empty one, which CallScript skips. The playback fields are writable too. IsPlaying looks
    // only at _play_order, so a script that sets it to 0 or more makes the helper count as playing
    // without the start states CheckAllBegin applies.
    x.Class<UIAnimationHelper>("UIAnimationHelper")
        .Base<engine::Component>()
        .Field("playable_list", &UIAnimationHelper::playable_list)
        .Field("_play_order", &UIAnimationHelper::_play_order)
        .Field("_play_timer", &UIAnimationHelper::_play_timer)
        .Field("_start_timer", &UIAnimationHelper::_start_timer)
        .Field("_callback", &UIAnimationHelper::_callback)
        .Method("StartPlay", &UIAnimationHelper::StartPlay)
        .Method("StartPlay", [](UIAnimationHelper& h) { h.StartPlay(nullptr); })
        .Method("StartPlayWithName", &UIAnimationHelper::StartPlayWithName)
        .Method("StartPlayWithName", [](UIAnimationHelper& h, const std::string& n) { h.StartPlayWithName(n, nullptr); })
        .Method("StopPlay", &UIAnimationHelper::StopPlay)
        .Method("StopToEnd", &UIAnimationHelper::StopToEnd)
        .Method("PlayToTime", &UIAnimationHelper::PlayToTime)
        .Method("GetPlayOrder", &UIAnimationHelper::GetPlayOrder)
        .Method("AddPlayable", &UIAnimationHelper::AddPlayable)
        .Method("CopyPlayable", &UIAnimationHelper::CopyPlayable)
        .Method("RemovePlayable", &UIAnimationHelper::RemovePlayable)
        .Method("CheckAllBegin", &UIAnimationHelper::CheckAllBegin)
        .Method("CheckAllEnd", &UIAnimationHelper::CheckAllEnd)
        .Method("ActionUpdate", &UIAnimationHelper::ActionUpdate)
        .Method("ActionExecToTime", &UIAnimationHelper::ActionExecToTime)
        .Method("ActionBegin", &UIAnimationHelper::ActionBegin)
        .Method("ActionEnd", &UIAnimationHelper::ActionEnd)
        .Method("UpdateImpl", &UIAnimationHelper::UpdateImpl);
}

}  // namespace kz9
