// The script-driven text effects as template kinds and in the UI clone.
#include "engine/gui/UiCloneKinds.h"
#include "engine/gui/UiTemplateFields.h"
#include "ui/text/CommonMeshModify.h"
#include "ui/text/Underline.h"

namespace kz9 {
namespace {

struct Registrar {
    Registrar() {
        using engine::uitemplates::RegisterKind;
        RegisterKind<CommonMeshModify>("CommonMeshModify");
        RegisterKind<Underline>("Underline");
        RegisterKind<CustomTextMotion>("CustomTextMotion");
        engine::RegisterClonedKind<CommonMeshModify>();
        engine::RegisterClonedKind<Underline>();
        engine::RegisterClonedKind<CustomTextMotion>();
    }
} registrar;

}  // namespace
}  // namespace kz9
