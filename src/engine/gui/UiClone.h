#pragma once
// Copies a UI object tree (names, active flags, layers, rectangles and the UI toolkit's components,
// each through its field table), remapping references inside the tree (a toggle's check mark, a button's target graphic) to the
// copies. Components of other kinds are not copied. Used for runtime lists built from a template
// child, such as a dropdown's option list.
#include <memory>

namespace kz9::engine {

class GameObject;

std::shared_ptr<GameObject> CloneUiTree(const GameObject& source, const std::shared_ptr<GameObject>& parent);

}  // namespace kz9::engine
