// The emoji-refusing input field as a template kind and in the UI clone.
#include "engine/gui/Text.h"
#include "engine/gui/UiCloneKinds.h"
#include "engine/gui/UiTemplateFields.h"
#include "ui/input/PlimInputField.h"

namespace kz9 {
namespace {

struct Registrar {
    Registrar() {
        engine::uitemplates::RegisterKind<PlimInputField>("PlimInputField");
        engine::RegisterClonedKind<PlimInputField>();
    }
} registrar;

}  // namespace
}  // namespace kz9
