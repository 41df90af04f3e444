#pragma once
// Reveals the object's children after DelayTime seconds: they are hidden at creation, shown once the
// delay has run out, and hidden again by a restart or a later enable.
#include "engine/core/Component.h"

namespace kz9 {

class EffectDelay : public engine::Component {
public:
    std::string TypeName() const override { return "EffectDelay"; }
    float DelayTime = 0;
    bool IsDone() const { return _done; }
    void Restart();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void SetChildrenActive(bool active);
    void Finish();
    engine::Transform* _trans = nullptr;
    float _timer = 0;
    bool _done = false;
    bool _isExecuteStart = false;
};

}  // namespace kz9
