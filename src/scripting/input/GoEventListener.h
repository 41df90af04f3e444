#pragma once
// Tells a script when its scene object is destroyed (not while the app shuts down).
#include <memory>

#include "engine/core/Component.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class GoEventListener : public engine::Component {
public:
    using Handler = engine::Delegate<void()>;
    std::string TypeName() const override { return "GoEventListener"; }
    bool IsBehaviour() const override { return false; }

    Handler onDestroy;

    static std::shared_ptr<GoEventListener> Get(engine::GameObject& go);     // find or add
    static std::shared_ptr<GoEventListener> GetOne(engine::GameObject& go);  // always a new one
    void AddCallback(const Handler& h) { onDestroy += h; }
    void RemoveCallback(const Handler& h) { onDestroy -= h; }

    void OnDestroy() override;
};

}  // namespace kz9
