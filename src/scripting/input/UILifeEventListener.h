#pragma once
// Tells a script about its scene object's life moments: creation, first frame, enable, disable and
// destruction (the last two not while the app shuts down). After destruction every handler is
// emptied.
#include <memory>

#include "engine/core/Component.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class UILifeEventListener : public engine::Component {
public:
    using Handler = engine::Delegate<void(std::shared_ptr<engine::GameObject>)>;
    std::string TypeName() const override { return "UILifeEventListener"; }

    Handler onAwake, onStart, onEnable, onDisable, onDestroy;

    static std::shared_ptr<UILifeEventListener> Get(engine::GameObject& go);

    void Awake() override { Call(onAwake); }
    void Start() override { Call(onStart); }
    void OnEnable() override { Call(onEnable); }
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Call(const Handler& h);
};

}  // namespace kz9
