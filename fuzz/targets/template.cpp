// Scene-object templates: parse, instantiate (with the UI toolkit's kinds) and run one layout and
// graphics pass. Bad input must be refused with an exception, never undefined behaviour.
#include <stdexcept>

#include "FuzzTarget.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasUpdateRegistry.h"

KZ9_FUZZ_TARGET(template) {
    {
        kz9::engine::World world;
        world.MakeCurrent();
        try {
            auto t = kz9::engine::Template::Parse(kz9::fuzz::Text(data, size), "fuzz");
            auto go = t->Instantiate();
            kz9::engine::CanvasUpdateRegistry::PerformUpdate();
        } catch (const std::runtime_error&) {
        }
    }
    // Objects destroyed with the world may have queued themselves again; let the queue go too.
    kz9::engine::CanvasUpdateRegistry::PerformUpdate();
}
