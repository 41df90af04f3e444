/*
 * Puts a loaded picture into a raw image; a load that yields null or something other than a
 * texture leaves the image without one.
 */
#include "authoring/RoguelikeInfo.h"

#include "authoring/AuthoringAssets.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/RawImage.h"

namespace kz9 {

void RoguelikeInfo::SetRawi(const std::string& path, engine::RawImage& rawi) {
    ShowRawI(AuthoringAssets::LoadTexture(path), rawi);
}

void RoguelikeInfo::ShowRawI(const std::shared_ptr<engine::Object>& loaded, engine::RawImage& rawi) {
    rawi.set_texture(std::dynamic_pointer_cast<engine::Texture>(loaded));
}

}  // namespace kz9
