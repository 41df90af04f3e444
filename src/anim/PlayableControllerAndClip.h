#pragma once
// A set of animation sources (animator-controller assets and single clips), each on a numbered input
// of one mixer, of which exactly one plays: only the playing input is connected. Adding a source also
// switches to it; a removed source's input stays, disconnected, for the next one added.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/PlayableGraph.h"
#include "engine/core/Component.h"

namespace kz9 {

class PlayableControllerAndClip : public engine::Component {
public:
    std::string TypeName() const override { return "PlayableControllerAndClip"; }
    bool IsBehaviour() const override { return false; }

    int TestIndex = -1;
    std::shared_ptr<engine::AnimatorController> TestController;
    std::shared_ptr<engine::AnimationClip> TestClip;
    std::string Playables;    // {index,name} per registered source, rebuilt by UpdateString
    std::string NowPlayable;  // the playing input as decimal text

    void Init();
    void PlayController(const std::shared_ptr<engine::AnimatorController>& controller);
    void PlayClip(const std::shared_ptr<engine::AnimationClip>& clip);
    bool PlayName(const std::string& name);
    bool PlayIndex(int index);
    void AddControllerPlayable(const std::shared_ptr<engine::AnimatorController>& controller);
    void AddClipPlayable(const std::shared_ptr<engine::AnimationClip>& clip);
    void AddPlayable(const std::string& name, engine::Playable node);
    bool IsPlayableValid(int index);
    void RemovePlayable(const std::string& name);
    void RemovePlayable(int index);
    void RemoveDic(int index);
    void UpdateString();

    // The editor's commands.
    void SetController() { PlayController(TestController); }
    void SetClip() { PlayClip(TestClip); }
    void PlayTestIndex() { PlayIndex(TestIndex); }
    void RemoveIndex() { RemovePlayable(TestIndex); }

    void Awake() override;
    void OnDestroy() override;

    // What the component holds, for tests and tools.
    engine::PlayableGraph graph() const { return _graph; }
    engine::Playable mixer() const { return _mix; }
    int nowPlayIndex() const { return _nowPlayIndex; }
    const std::map<int, engine::Playable>& playableDic() const { return _playableDic; }

private:
    int IndexOfName(const std::string& name) const;  // -1 when not registered

    engine::PlayableGraph _graph;
    engine::Playable _mix;
    std::shared_ptr<engine::Animator> _animator;
    std::vector<std::pair<std::string, int>> _playableNameDic;  // in the order names were added
    std::map<int, engine::Playable> _playableDic;
    int _nowPlayIndex = -1;
};

KZ9_FIELDS(PlayableControllerAndClip, engine::Component,
    Field("TestIndex", &PlayableControllerAndClip::TestIndex),
    Field("TestController", &PlayableControllerAndClip::TestController),
    Field("TestClip", &PlayableControllerAndClip::TestClip),
    Field("Playables", &PlayableControllerAndClip::Playables, kFieldReadOnly),
    Field("NowPlayable", &PlayableControllerAndClip::NowPlayable))

}  // namespace kz9
