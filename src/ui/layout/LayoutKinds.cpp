// The layout widgets as template kinds and in the UI clone.
#include "engine/gui/UiCloneKinds.h"
#include "engine/gui/UiTemplateFields.h"
// Every type the widgets' tables refer to, complete for the field walkers.
#include "engine/graphics/Sprite.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"
#include "ui/layout/ChildScrollRect.h"
#include "ui/layout/MultiFuncDropdown.h"
#include "ui/layout/UIWorldPosAndSize.h"

namespace kz9 {
namespace {

struct Registrar {
    Registrar() {
        using engine::uitemplates::RegisterKind;
        RegisterKind<AutoSizeGridLayoutGroup>("AutoSizeGridLayoutGroup");
        RegisterKind<ChildScrollRect>("ChildScrollRect");
        RegisterKind<MultiFuncDropdown>("MultiFuncDropdown");
        RegisterKind<UIWorldPosAndSize>("UIWorldPosAndSize");
        engine::RegisterClonedKind<AutoSizeGridLayoutGroup>();
        engine::RegisterClonedKind<ChildScrollRect>();
        engine::RegisterClonedKind<MultiFuncDropdown>();
        engine::RegisterClonedKind<UIWorldPosAndSize>();
    }
} registrar;

}  // namespace
}  // namespace kz9
