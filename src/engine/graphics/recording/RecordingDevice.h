#pragma once
// A device that draws nothing and keeps every call with its arguments, for fast tests of logic:
// which mesh, which material and pass, how many instances, which properties a draw saw.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/PropertySheet.h"

namespace kz9::engine {

struct RecordedCall {
    enum class Kind { BeginFrame, SetRenderTarget, Clear, Draw, DrawInstanced, DrawIndirect, Blit, ReadPixels, EndFrame };
    Kind kind = Kind::Draw;
    std::string mesh;       // mesh name (draws)
    int subMesh = 0;
    std::string shader;     // material's shader (draws, blits)
    std::string material;   // material name
    std::vector<std::string> keywords;  // the variant's keywords
    int pass = 0;
    int instanceCount = 0;  // 1 for plain draws; from the argument buffer for indirect draws
    std::string target;     // render target name, "frame" for the frame target
    glm::mat4 matrix{1};    // object to world (plain draws)
    std::vector<glm::mat4> instances;
    Color clearColor;
    bool clearColorBuffer = false, clearDepth = false;
    bool invertCulling = false;  // draws: front faces wound the other way
    // Every property the draw resolved (set, then material, then globals), by name.
    std::map<std::string, PropertyValue> properties;
};

class RecordingDevice : public GraphicsDevice {
public:
    RecordingDevice() = default;
    ~RecordingDevice() override { DetachAll(); }
    std::string description() const override { return "recording"; }

    void BeginFrame(int width, int height) override;
    void EndFrame() override;
    void SetRenderTarget(const RenderTexture* target) override;
    // Recorded as one SetRenderTarget call whose target is the colour names joined by "+", then
    // " depth " and the depth target's name when there is one.
    void SetRenderTargets(std::span<const RenderTexture* const> colors, const RenderTexture* depth) override;
    void Clear(bool color, bool depth, const Color& c) override;
    void Draw(const DrawCall& call) override;
    void Blit(const Texture* source, const RenderTexture* target, const Material* material, int pass) override;
    bool ReadPixels(const RenderTexture* source, Texture2D& out) override;

    std::vector<RecordedCall> calls;
    std::vector<const RecordedCall*> Draws() const;  // every kind of draw, in order
    void ClearCalls() { calls.clear(); }
    int uploads = 0;  // GPU copies made or refreshed

protected:
    void FreeGpu(GpuKind, std::uint64_t) override {}

private:
    void Use(const GpuResource& r);
    std::uint64_t nextHandle_ = 1;
    std::string target_ = "frame";
};

}  // namespace kz9::engine
