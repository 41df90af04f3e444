#pragma once
// Turns the clips' "PlayEffect" animation event (its string parameter is a bone name) into a script
// callback. Once the app is quitting no script is called.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace kz9 {

class AnimEventReceiver : public engine::Component {
public:
    std::string TypeName() const override { return "AnimEventReceiver"; }
    bool IsBehaviour() const override { return false; }

    std::function<void(std::string)> OnPlayEffect;

    void PlayEffect(const std::string& boneName);
    bool ReceiveMessage(const std::string& method, const std::string& arg) override;
};

KZ9_FIELDS(AnimEventReceiver, engine::Component, Field("OnPlayEffect", &AnimEventReceiver::OnPlayEffect))

}  // namespace kz9
