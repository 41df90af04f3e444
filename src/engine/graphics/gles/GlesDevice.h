#pragma once
// The OpenGL ES 3.2 device. Headless by default: an EGL context on Mesa's surfaceless platform,
// no window surface, every frame drawn into a framebuffer object (Mesa's software rasterizer serves
// machines without a GPU). With a window, the frame is copied to the window's framebuffer at the
// end of each frame. Shader variants compile on first use; one that fails logs its compiler output
// (file and line) on one console line and draws with the magenta error shader.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/graphics/GraphicsDevice.h"

namespace kz9::engine {

class Shader;
struct RenderState;

class GlesDevice : public GraphicsDevice {
public:
    // Throws std::runtime_error saying which step failed (no EGL display, no ES 3.2 context, ...).
    static std::unique_ptr<GlesDevice> CreateHeadless();
    // On a context the caller made current (a window); `present` shows the window's framebuffer.
    static std::unique_ptr<GlesDevice> CreateOnCurrentContext(std::function<void()> present);
    ~GlesDevice() override;

    std::string description() const override { return description_; }
    void BeginFrame(int width, int height) override;
    void EndFrame() override;
    void SetRenderTarget(const RenderTexture* target) override;
    // A framebuffer per combination of textures, made on first use; at most as many colour
    // targets as the context has draw buffers (the rest are left out, with an error line).
    void SetRenderTargets(std::span<const RenderTexture* const> colors, const RenderTexture* depth) override;
    void Clear(bool color, bool depth, const Color& c) override;
    void SetInvertCulling(bool invert) override;
    void Draw(const DrawCall& call) override;
    void Blit(const Texture* source, const RenderTexture* target, const Material* material, int pass) override;
    bool ReadPixels(const RenderTexture* source, Texture2D& out) override;

    // The size of the window framebuffer the frame is scaled into at the end of each frame.
    void SetPresentSize(std::function<void(int& width, int& height)> size) { presentSize_ = std::move(size); }
    int programCount() const { return static_cast<int>(programs_.size()); }
    // The compiler and linker output of the last shader variant that failed (empty when none did).
    const std::string& lastShaderLog() const { return lastShaderLog_; }
    // Waits for the GPU to finish (benchmarks).
    void Finish();
    // Forgets the GL state the device keeps track of, after GL calls made outside it.
    void InvalidateState();

    struct Impl;

protected:
    void FreeGpu(GpuKind kind, std::uint64_t handle) override;

private:
    GlesDevice();
    void Init();
    struct Program;
    Program& ProgramFor(const Shader& shader, const std::vector<std::string>& keywords, int pass);
    void UseMesh(const Mesh& mesh);
    unsigned TextureName(const Texture* t, bool is3D, unsigned unit);
    unsigned BufferName(const GraphicsBuffer& b);
    void ApplyState(const RenderState& s);
    void BindProperties(Program& p, const DrawCall* call, const Material* material, const Texture* mainTex);
    void BindTarget(const RenderTexture* target);
    void EnsureTarget(const RenderTexture& target);
    std::size_t PushInstances(const glm::mat4* m, std::size_t count);
    void UseProgram(unsigned program);
    void BindVao(unsigned vao);
    void BindUnitTexture(unsigned unit, unsigned target, unsigned name);

    std::unique_ptr<Impl> impl_;
    std::string description_;
    std::map<std::string, std::unique_ptr<Program>> programs_;
    std::string lastShaderLog_;
    std::function<void(int&, int&)> presentSize_;
};

}  // namespace kz9::engine
