#pragma once
// Moves the object once from where it was created along Speed (units per second) for LastTime
// seconds, the progress shaped by Curve; with HideAfterDone its children are hidden at the end.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/gui/AnimationCurve.h"

namespace kz9 {

class EffectTranslate : public engine::Component {
public:
    std::string TypeName() const override { return "EffectTranslate"; }
    glm::vec3 Speed{0, 0, 0};
    float LastTime = 0;
    engine::AnimationCurve Curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    bool HideAfterDone = false;
    bool IsDone() const { return _done; }
    void Restart();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void Finish();
    engine::Transform* _trans = nullptr;
    float _timer = 0;
    bool _done = false;
    bool _isExecuteStart = false;
    glm::vec3 _startPos{0, 0, 0};
    glm::vec3 _destPos{0, 0, 0};
};

}  // namespace kz9
