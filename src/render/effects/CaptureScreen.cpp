/*
 * Draws a camera into an off-screen texture and writes that texture to disk as one numbered PNG
 * per post-render callback. Start has to run first: it creates the target, fixes the frame step,
 * records the start time and swaps the particle materials. OnPostRender then works from that same
 * target, start time and frame counter. The swap happens once, so renderers that appear later keep
 * their ordinary shaders.
 */
#include "render/effects/CaptureScreen.h"

#include <cstdio>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"

namespace kz9 {

namespace {
constexpr const char* kCaptureAdditive = "Hidden/KZ9/ParticlesCapture/Additive";
constexpr const char* kCaptureAlphaBlend = "Hidden/KZ9/ParticlesCapture/AlphaBlend";

float Now() {
    auto* p = engine::Player::CurrentOrNull();
    return p ? static_cast<float>(p->time().time) : 0.f;
}
}  // namespace

// Names are matched exactly, and the scene and UI forms of a blend mode share one capture shader.
std::string CaptureScreen::CaptureVariantOf(const std::string& name) {
    if (name == "KZ9/Particles/Additive" || name == "Hidden/KZ9/Particles/UI/Additive") return kCaptureAdditive;
    if (name == "KZ9/Particles/AlphaBlend" || name == "Hidden/KZ9/Particles/UI/AlphaBlend") return kCaptureAlphaBlend;
    return {};
}

std::filesystem::path CaptureScreen::SavePath() const {
    if (!savePath.IsNull()) return std::filesystem::path(std::string(savePath));
    const std::filesystem::path data = std::filesystem::absolute(engine::Device::Profile().dataPath);
    // Going up twice turns "/work/Game/Data" into "/work", giving "/work/EffectCaptures". A
    // trailing separator on the data path would use up one of the two steps.
    auto folder = data.parent_path().parent_path() / "EffectCaptures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void CaptureScreen::Start() {
    if (auto cam = gameObject().GetComponent<engine::Camera>()) {
        _target = std::make_shared<engine::RenderTexture>(cam->pixelWidth(), cam->pixelHeight(), 24);
        cam->targetTexture = _target;
    }
    // A frameRate of 60 makes every frame advance game time by 1/60 s, however long the PNG takes
    // to write. Zero or a negative rate leaves the player's timing alone and avoids the division.
    if (auto* p = engine::Player::CurrentOrNull(); p && frameRate > 0) p->set_fixedFrameTime(1.0 / frameRate);
    _startTime = Now();
    _idx = 0;
    std::error_code ec;  // a folder that cannot be made shows as frames that cannot be written
    std::filesystem::create_directories(SavePath(), ec);
    SwapParticleShaders();
}

void CaptureScreen::SwapParticleShaders() {
    auto additive = engine::Shader::Find(kCaptureAdditive);
    auto alphaBlend = engine::Shader::Find(kCaptureAlphaBlend);
    // Both shaders are required before any material is touched, so a half-swapped scene cannot
    // arise; recording itself still goes on.
    if (!additive || !alphaBlend) {
        engine::Console::Error(kMissingShaders);
        return;
    }
    auto* p = engine::Player::CurrentOrNull();
    if (!p) return;
    // Copy: the roots may change while renderers take their new materials.
    auto roots = p->world().roots();
    for (auto& root : roots) {
        if (engine::IsNil(root)) continue;
        for (auto& r : root->GetComponentsInChildren<engine::Renderer>(true))
            for (auto& m : r->sharedMaterials) {
                if (!m) continue;
                const std::string variant = CaptureVariantOf(m->shaderName());
                if (variant.empty()) continue;
                // The renderer's own instance: the shared material stays as it is.
                auto instance = std::make_shared<engine::Material>(*m);
                instance->set_shader(variant == kCaptureAdditive ? additive : alphaBlend);
                // Assigning through the reference replaces this slot of the renderer. Two slots
                // that shared a material end up with separate copies.
                m = instance;
            }
    }
}

void CaptureScreen::OnPostRender() {
    // The comparison is strict, so a frame exactly lastTime seconds after the start is still
    // written.
    if (Now() - _startTime > lastTime) return;
    char name[32];
    // Four digits are a minimum width: index 7 gives "frame0007.png", 12345 gives
    // "frame12345.png".
    std::snprintf(name, sizeof name, "frame%04d.png", static_cast<int>(_idx));
    const auto file = SavePath() / name;
    // Advances before the checks below, so a failed frame leaves a gap in the numbering and later
    // files keep their place in time.
    _idx += 1;
    // Only a submitted frame has pixels of this frame in the target.
    auto* device = engine::RenderStep::lastFrame().submitted ? engine::GraphicsDevice::Current() : nullptr;
    if (!device || !_target) {
        engine::Console::Error("capture: frame " + file.string() + " was not drawn");
        return;
    }
    if (!engine::FrameCapture::WritePng(*device, _target.get(), file))
        engine::Console::Error("capture: cannot write " + file.string());
}

}  // namespace kz9
