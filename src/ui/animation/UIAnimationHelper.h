#pragma once
// Plays authored UI animations: named timelines of steps that move, scale, rotate, fade, show or
// hide other UI objects over their time windows. Scripts start a timeline by index or name, stop
// it, or seek it to a time, and hear when it ends by itself. Playback follows real time (the game's
// time scale does not slow it), measured in double precision so that long sessions keep their
// resolution.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "ui/animation/UIAnimationInfo.h"

namespace kz9 {

class UIAnimationHelper : public engine::Component {
public:
    using Callback = std::function<void()>;

    std::string TypeName() const override { return "UIAnimationHelper"; }
    void Update() override { UpdateImpl(); }

    std::vector<std::shared_ptr<UIAnimationInfo>> playable_list;
    int _play_order = -1;
    double _play_timer = 0;
    double _start_timer = 0;
    Callback _callback;
    std::set<std::string> init_check_set;

    void StartPlay(Callback callback);
    void StartPlayWithName(const std::string& info_name, Callback callback);
    // Stops at once, leaving every object where it is; the callback is dropped.
    void StopPlay();
    // Stops and puts every step into its end state; the callback is dropped.
    void StopToEnd();
    // Shows the named timeline as it is at `time`, without playing it.
    void PlayToTime(const std::string& info_name, float time);
    int GetPlayOrder(const std::string& info_name) const;
    bool IsPlaying() const { return _play_order >= 0; }

    // Authoring: orders out of range change nothing.
    void AddPlayable();
    void CopyPlayable(int order);
    int RemovePlayable(int order);

    void CheckAllBegin(UIAnimationInfo& info);
    void CheckAllEnd(UIAnimationInfo& info);
    void ActionUpdate(UIAction& action, double time);
    void ActionExecToTime(UIAction& action, double delta_time);
    void ActionBegin(UIAction& action, bool is_init);
    void ActionEnd(UIAction& action);
    void UpdateImpl();

private:
    void Play(int order, Callback callback);
    void ResetToIdle();
    UIAnimationInfo* Playing() const;
    double Now() const;
};

}  // namespace kz9
