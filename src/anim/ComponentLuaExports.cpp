// The animation components as scripts see them.
#include "anim/AnimClipPrefab.h"
#include "anim/AnimEventReceiver.h"
#include "anim/AnimatorSpeed.h"
#include "anim/PlayableClip.h"
#include "anim/PlayableControllerAndClip.h"
#include "engine/animation/PlayableLuaTypes.h"

namespace kz9 {

// AnimatorSpeed and AnimClipPrefab export their declared fields alone, while the other three
// components also get methods. Names registered here are what scripts call, so renaming a string
// breaks scripts even if the C++ still builds.
KZ9_LUA_EXPORTS(AnimComponents) {
    using engine::Component;
    // Scripts may call Init at will: once the graph is built, or while Clip is unset, it returns
    // without doing anything.
    x.Class<PlayableClip>("PlayableClip")
        .Base<Component>()
        .Fields()
        .Method("Init", &PlayableClip::Init)
        .Method("GetAnimationClips", [](const PlayableClip& c) {
            // Turns the out-parameter of the member into a return value: one element when Clip is
            // set, an empty list otherwise.
            std::vector<std::shared_ptr<engine::AnimationClip>> results;
            c.GetAnimationClips(results);
            return results;
        })
        .Method("GetClipAndDeleteController", &PlayableClip::GetClipAndDeleteController);

    using P = PlayableControllerAndClip;
    // RemovePlayable has two overloads, so a plain member pointer would be ambiguous; each lambda
    // fixes one parameter type.
    x.Class<P>("PlayableControllerAndClip")
        .Base<Component>()
        .Fields()
        .Method("Init", &P::Init)
        .Method("PlayController", &P::PlayController)
        .Method("PlayClip", &P::PlayClip)
        .Method("PlayName", &P::PlayName)
        .Method("PlayIndex", &P::PlayIndex)
        .Method("AddControllerPlayable", &P::AddControllerPlayable)
        .Method("AddClipPlayable", &P::AddClipPlayable)
        .Method("AddPlayable", &P::AddPlayable)
        .Method("IsPlayableValid", &P::IsPlayableValid)
        .Method("RemovePlayable", [](P& p, int index) { p.RemovePlayable(index); })
        .Method("RemovePlayable", [](P& p, const std::string& name) { p.RemovePlayable(name); })
        .Method("RemoveDic", &P::RemoveDic)
        .Method("UpdateString", &P::UpdateString);

    x.Class<AnimatorSpeed>("AnimatorSpeed").Base<Component>().Fields();
    x.Class<AnimEventReceiver>("AnimEventReceiver")
        .Base<Component>()
        .Fields()
        .Method("PlayEffect", &AnimEventReceiver::PlayEffect);
    x.Class<AnimClipPrefab>("AnimClipPrefab").Base<Component>().Fields();
}

}  // namespace kz9
