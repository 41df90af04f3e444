#pragma once
// UI components defined above the toolkit (the host's widgets) become template kinds and kinds the
// UI clone copies, both through their field tables:
//   RegisterUiKind<MultiFuncDropdown>("MultiFuncDropdown");
// Call it from a static registrar in the kind's folder. This header carries the field walkers:
// include it only where kinds are registered.
#include <typeindex>

#include "engine/assets/TemplateRegistry.h"
// The walkers need every type a kind's table refers to complete: the toolkit's usual ones.
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Image.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"
#include "engine/gui/UiCloneFields.h"
#include "engine/gui/UiTemplateFields.h"

namespace kz9::engine {

template <class T>
void RegisterUiKind(const char* name) {
    TemplateRegistry::Register(name, [](GameObject& go, const boost::json::object& s) {
        uifields::ApplyFields(go, go.AddComponent<T>(), s);
    });
    RegisterUiCloneKind(std::type_index(typeid(T)), [](const Component& c, GameObject& go, CloneMap& map) {
        return CloneAs<T>(static_cast<const T&>(c), go, map);
    });
}

}  // namespace kz9::engine
