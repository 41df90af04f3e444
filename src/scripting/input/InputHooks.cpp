/*
 * Empties both hooks on a static reset, releasing whatever they captured.
 */
#include "scripting/input/InputHooks.h"

#include "engine/core/StaticState.h"

KZ9_STATIC_RESET(InputHooks) {
    kz9::InputHooks::ClickSound = nullptr;
    kz9::InputHooks::IsQuitApp = nullptr;
}
