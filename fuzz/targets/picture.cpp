// Pictures (PNG, JPEG) through the one decoder: a failure always has a text, a success has exactly
// width*height RGBA pixels within the budget, and a texture decodes the same bytes the same way.
#include <string>

#include "FuzzTarget.h"
#include "engine/assets/Picture.h"
#include "engine/graphics/Texture.h"

using kz9::engine::Picture;

KZ9_FUZZ_TARGET(picture) {
    std::string why;
    auto picture = Picture::Decode({data, size}, "fuzz", &why);
    if (!picture) {
        if (why.empty()) kz9::fuzz::Fail("a failed decode gave no reason");
        return;
    }
    const auto pixels = static_cast<long long>(picture->width()) * picture->height();
    if (picture->width() < 1 || picture->height() < 1 || pixels > Picture::PixelBudget())
        kz9::fuzz::Fail("a decoded picture is empty or above the budget");
    if (picture->pixels().size() != static_cast<std::size_t>(pixels) * 4) kz9::fuzz::Fail("pixel count differs from the size");
    kz9::engine::Texture2D texture;
    if (!texture.LoadImage(data, size) || texture.width() != picture->width() || texture.height() != picture->height())
        kz9::fuzz::Fail("the texture decodes differently");
}
