#pragma once
// Authoring tool: records what its camera draws as transparent PNG frames, "frame0000.png" onwards,
// at a fixed frame rate for lastTime seconds. Particle materials draw with capture variants that keep
// their alpha. A frame that cannot be read or written is logged, and recording goes on.
#include <filesystem>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/NullableString.h"
#include "engine/graphics/CameraHooks.h"

namespace kz9::engine {
class RenderTexture;
}

namespace kz9 {

class CaptureScreen : public engine::Component, public engine::CameraHooks {
public:
    static constexpr const char* kMissingShaders = "没找到录屏用的shader，请先导入项目";

    std::string TypeName() const override { return "CaptureScreen"; }
    engine::NullableString savePath;
    int frameRate = 60;
    float lastTime = 0;

    // savePath when set; else "EffectCaptures" beside the project folder (two levels above the data
    // folder), made when missing.
    std::filesystem::path SavePath() const;
    // The capture shader of a particle shader's name, or empty for other shaders.
    static std::string CaptureVariantOf(const std::string& shaderName);

    void Start() override;
    void OnPostRender() override;
    int nextFrame() const { return static_cast<int>(_idx); }
    const std::shared_ptr<engine::RenderTexture>& target() const { return _target; }

private:
    void SwapParticleShaders();
    float _startTime = 0;
    float _idx = 0;
    std::shared_ptr<engine::RenderTexture> _target;
};

}  // namespace kz9
