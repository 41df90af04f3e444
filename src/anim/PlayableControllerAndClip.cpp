/*
 * Keeps one graph whose mixer carries the registered sources, and switches between them by
 * connecting and disconnecting inputs. _playableDic maps an input index to its node, and
 * _playableNameDic maps a name to an index. Play requests by asset or name resolve to an index and
 * end in PlayIndex, the one place that changes _nowPlayIndex. Init must have run before a source
 * is added, since nodes are created in _graph and attached to _mix.
 */
#include "anim/PlayableControllerAndClip.h"

#include "base/Log.h"
#include "engine/core/GameObject.h"

namespace kz9 {

using namespace engine;

void PlayableControllerAndClip::Awake() {
    _animator = gameObject().GetComponent<Animator>();
    if (!_animator) _animator = gameObject().AddComponent<Animator>();
    Init();
}

void PlayableControllerAndClip::Init() {
    if (_graph.IsValid()) return;
    _graph = PlayableGraph::Create(gameObject().name());
    auto output = AnimationPlayableOutput::Create(_graph, "Animation", _animator);
    _mix = AnimationMixerPlayable::Create(_graph, 0, true);
    output.SetSourcePlayable(_mix);
    _graph.Play();
}

void PlayableControllerAndClip::OnDestroy() {
    if (_graph.IsValid()) _graph.Destroy();
}

int PlayableControllerAndClip::IndexOfName(const std::string& name) const {
    for (const auto& [n, i] : _playableNameDic)
        if (n == name) return i;
    return -1;
}

void PlayableControllerAndClip::PlayController(const std::shared_ptr<AnimatorController>& controller) {
    if (!controller) throw std::invalid_argument("PlayController needs a controller");
    // Lookup is by name alone, so another controller with a registered name plays the source
    // already there. If that source's node has died, PlayName drops the entry and returns false,
    // and a fresh one is added.
    if (!PlayName(controller->name())) AddControllerPlayable(controller);
}

void PlayableControllerAndClip::PlayClip(const std::shared_ptr<AnimationClip>& clip) {
    if (!clip) throw std::invalid_argument("PlayClip needs a clip");
    if (!PlayName(clip->name)) AddClipPlayable(clip);
}

bool PlayableControllerAndClip::PlayName(const std::string& name) {
    int index = IndexOfName(name);
    return index >= 0 && PlayIndex(index);
}

bool PlayableControllerAndClip::PlayIndex(int index) {
    if (index == _nowPlayIndex) return true;
    // IsPlayableValid is more than a test: it also erases the entry of a dead node.
    if (!_playableDic.contains(index) || !IsPlayableValid(index)) return false;
    _mix.ConnectInput(index, _playableDic[index], 0, 1);
    // At the first switch _nowPlayIndex is -1, which is no key in the map, so nothing is
    // disconnected.
    if (_playableDic.contains(_nowPlayIndex)) _mix.DisconnectInput(_nowPlayIndex);
    _nowPlayIndex = index;
    NowPlayable = std::to_string(index);
    return true;
}

void PlayableControllerAndClip::AddControllerPlayable(const std::shared_ptr<AnimatorController>& controller) {
    AddPlayable(controller->name(), AnimatorControllerPlayable::Create(_graph, controller));
}

void PlayableControllerAndClip::AddClipPlayable(const std::shared_ptr<AnimationClip>& clip) {
    AddPlayable(clip->name, AnimationClipPlayable::Create(_graph, clip));
}

void PlayableControllerAndClip::AddPlayable(const std::string& name, Playable node) {
    // Check the node before anything is registered, so a bad one leaves the maps as they were.
    if (!node.IsValid()) throw std::invalid_argument("AddPlayable needs a valid playable");
    if (IndexOfName(name) >= 0)
        Log::Warn("PlayableControllerAndClip.AddPlayable: the name " + name + " is in use already (input " +
                  std::to_string(IndexOfName(name)) + "); that input keeps its source but loses its name");
    int n = _mix.GetInputCount();
    int index = -1;
    // Takes the lowest input without a source: with three inputs and 1 removed, the new node goes
    // to 1 and the mixer does not grow.
    for (int i = 0; i < n && index < 0; ++i)
        if (!_playableDic.contains(i)) index = i;
    if (index < 0) {
        index = _mix.AddInput(node, 0, 1);
        // AddInput connects the node at once; it is taken off again so that PlayIndex makes the
        // connection for new and reused inputs alike.
        _mix.DisconnectInput(index);
    }
    _playableDic[index] = node;
    bool replaced = false;
    for (auto& [nm, i] : _playableNameDic)
        if (nm == name) {
            i = index;
            replaced = true;
        }
    if (!replaced) _playableNameDic.emplace_back(name, index);
    UpdateString();
    PlayIndex(index);
}

bool PlayableControllerAndClip::IsPlayableValid(int index) {
    auto it = _playableDic.find(index);
    if (it != _playableDic.end() && it->second.IsValid()) return true;
    RemoveDic(index);
    return false;
}

void PlayableControllerAndClip::RemovePlayable(const std::string& name) {
    int index = IndexOfName(name);
    if (index >= 0) RemovePlayable(index);
}

void PlayableControllerAndClip::RemovePlayable(int index) {
    if (index == _nowPlayIndex) {
        Log::Error("不能移除正在播放的Playable");
        return;
    }
    // The subgraph is destroyed first because RemoveDic erases the element that the iterator
    // points to.
    auto it = _playableDic.find(index);
    if (it == _playableDic.end()) return;
    if (it->second.IsValid()) it->second.DestroySubgraph();
    RemoveDic(index);
    UpdateString();
}

void PlayableControllerAndClip::RemoveDic(int index) {
    _playableDic.erase(index);
    for (auto it = _playableNameDic.begin(); it != _playableNameDic.end(); ++it)
        if (it->second == index) {
            // Erasing invalidates the iterator, so the loop must stop here.
            _playableNameDic.erase(it);
            break;
        }
}

void PlayableControllerAndClip::UpdateString() {
    Playables.clear();
    for (const auto& [name, index] : _playableNameDic) Playables += "{" + std::to_string(index) + "," + name + "}";
}

}  // namespace kz9
