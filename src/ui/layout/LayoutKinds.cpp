// The layout widgets as template kinds and kinds the UI clone copies.
#include "engine/gui/UiKinds.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"
#include "ui/layout/ChildScrollRect.h"
#include "ui/layout/MultiFuncDropdown.h"
#include "ui/layout/UIWorldPosAndSize.h"

namespace kz9 {
namespace {

struct Registrar {
    Registrar() {
        engine::RegisterUiKind<AutoSizeGridLayoutGroup>("AutoSizeGridLayoutGroup");
        engine::RegisterUiKind<ChildScrollRect>("ChildScrollRect");
        engine::RegisterUiKind<MultiFuncDropdown>("MultiFuncDropdown");
        engine::RegisterUiKind<UIWorldPosAndSize>("UIWorldPosAndSize");
    }
} registrar;

}  // namespace
}  // namespace kz9
