/*
 * Finds a mask's clip rectangle through its object's transform, null when that is no
 * RectTransform.
 */
#include "engine/gui/Mask.h"

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

RectTransform* Mask::rectTransform() const { return RectOf(gameObject()); }
RectTransform* RectMask2D::rectTransform() const { return RectOf(gameObject()); }

}  // namespace kz9::engine
