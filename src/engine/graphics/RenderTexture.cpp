/*
 * Two static lists hold the temporary textures: those handed out and those waiting for reuse.
 * GetTemporary moves a matching texture from waiting to handed out, or makes one, and
 * ReleaseTemporary moves it back. AgePool then ages the waiting ones only, so a texture still in
 * use is never dropped by it.
 */
#include "engine/graphics/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/core/StaticState.h"

namespace kz9::engine {

namespace {
struct Pooled {
    std::shared_ptr<RenderTexture> texture;
    // Counts AgePool calls since the release; ReleaseTemporary starts it at 0 again.
    int idleFrames = 0;
};
struct Pool {
    std::vector<Pooled> free;
    std::vector<std::shared_ptr<RenderTexture>> taken;
};
Pool& ThePool() {
    static Pool p;
    return p;
}
// Gives one of three depths: -1 becomes 0, 1 to 16 become 16, and 17 or more, such as 32, become
// 24.
int RoundDepth(int bits) { return bits <= 0 ? 0 : bits <= 16 ? 16 : 24; }
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(GpuKind::RenderTexture), width_(std::max(1, width)), height_(std::max(1, height)),
      depthBits_(RoundDepth(depthBits)) {
    set_name("RenderTexture");
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    auto& pool = ThePool();
    // The constructor's rounding is repeated before the search; otherwise a request for depth 10
    // would never match the pooled texture that stores 16.
    width = std::max(1, width);
    height = std::max(1, height);
    depthBits = RoundDepth(depthBits);
    for (auto it = pool.free.begin(); it != pool.free.end(); ++it) {
        auto& t = *it->texture;
        if (t.width() == width && t.height() == height && t.depthBits() == depthBits) {
            // The pointer is copied out first, because erasing the entry destroys the pool's own
            // reference.
            auto found = it->texture;
            pool.free.erase(it);
            pool.taken.push_back(found);
            return found;
        }
    }
    auto made = std::make_shared<RenderTexture>(width, height, depthBits);
    made->set_name("TempBuffer");
    pool.taken.push_back(made);
    return made;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    auto& pool = ThePool();
    auto it = std::find(pool.taken.begin(), pool.taken.end(), texture);
    if (it == pool.taken.end()) return;  // not a temporary one, or released twice
    pool.taken.erase(it);
    pool.free.push_back({texture, 0});
}

void RenderTexture::AgePool(int frames) {
    auto& f = ThePool().free;
    for (auto& p : f) ++p.idleFrames;
    // With `frames` at 3, a texture goes on the fourth call after its release.
    f.erase(std::remove_if(f.begin(), f.end(), [&](const Pooled& p) { return p.idleFrames > frames; }), f.end());
}

int RenderTexture::pooledCount() { return static_cast<int>(ThePool().free.size()); }
int RenderTexture::temporaryCount() { return static_cast<int>(ThePool().taken.size()); }
void RenderTexture::ClearPool() {
    ThePool().free.clear();
    // Holders keep their textures through their own pointers; releasing one of them later finds no
    // entry and does nothing.
    ThePool().taken.clear();
}

KZ9_STATIC_RESET(RenderTexturePool) { RenderTexture::ClearPool(); }

}  // namespace kz9::engine
