#pragma once
// A command list: draws, instanced draws (at most 1023 instances a call), indirect instanced draws,
// render-target changes, clears, blits through a material pass and global property changes,
// recorded now and run by a camera at the point it is attached to (or by hand through Execute).
// A per-draw property set is copied when the draw is recorded: later changes do not reach it.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Color.h"
#include "engine/graphics/Material.h"

namespace kz9::engine {

class GraphicsBuffer;
class GraphicsDevice;
class Mesh;
class Renderer;
class RenderTexture;
class Texture;

// What happens to a target's earlier contents when a list switches to it, and to what it draws.
enum class RenderBufferLoadAction { Load = 0, DontCare = 2 };
enum class RenderBufferStoreAction { Store = 0, DontCare = 1 };

class CommandBuffer {
public:
    static constexpr int kMaxInstances = 1023;

    struct Draw {
        std::shared_ptr<Mesh> mesh;
        int subMesh = 0;
        std::shared_ptr<Material> material;
        int pass = 0;
        std::optional<MaterialPropertyBlock> properties;
        glm::mat4 matrix{1};
        std::vector<glm::mat4> instances;  // instanced when not empty
        std::shared_ptr<GraphicsBuffer> arguments;  // indirect when set
        int argumentsOffset = 0;
    };
    struct SetTarget {
        std::shared_ptr<RenderTexture> target;  // null: the camera's target
        RenderBufferLoadAction load = RenderBufferLoadAction::Load;
        RenderBufferStoreAction store = RenderBufferStoreAction::Store;
    };
    struct SetTargets {
        std::vector<std::shared_ptr<RenderTexture>> colors;
        std::shared_ptr<RenderTexture> depth;
    };
    struct ClearTarget { bool depth; bool color; Color background; };
    struct Blit {
        std::shared_ptr<Texture> source;         // null: the camera's target as it stands
        std::shared_ptr<RenderTexture> target;   // null: the camera's target
        std::shared_ptr<Material> material;      // null: a plain copy
        int pass = 0;
    };
    struct SetGlobal { int id; PropertyValue value; };
    struct SetKeyword {
        std::string keyword;
        bool enabled;
        bool restore = false;          // back to the state before this list's last change of it
        mutable bool before = false;   // the state this change found, while the list runs
    };
    // A renderer's mesh with its transform and property set as they are when the list runs; a
    // renderer destroyed by then is skipped.
    struct DrawRendererCommand {
        std::weak_ptr<Renderer> renderer;
        std::shared_ptr<Material> material;
        int subMesh = 0;
        int pass = 0;
    };
    // The view and projection later draws use (the camera's own are set again when it draws next).
    struct SetViewProjection { glm::mat4 view; glm::mat4 projection; };
    struct InvertCulling { bool invert; };
    using Command = std::variant<Draw, SetTarget, ClearTarget, Blit, SetGlobal, SetKeyword, SetTargets,
                                 DrawRendererCommand, SetViewProjection, InvertCulling>;

    std::string name;

    void DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix, std::shared_ptr<Material> material,
                  int subMesh = 0, int pass = 0, const MaterialPropertyBlock* properties = nullptr);
    // Throws std::invalid_argument for more than kMaxInstances or a count beyond the matrices; a count of
    // 0 records nothing.
    void DrawMeshInstanced(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material, int pass,
                           const glm::mat4* matrices, int count, const MaterialPropertyBlock* properties = nullptr);
    // Throws std::invalid_argument when `arguments` is no indirect-argument buffer.
    void DrawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material,
                                   int pass, std::shared_ptr<GraphicsBuffer> arguments, int argumentsOffset = 0,
                                   const MaterialPropertyBlock* properties = nullptr);
    void SetRenderTarget(std::shared_ptr<RenderTexture> target);
    void SetRenderTarget(std::shared_ptr<RenderTexture> target, RenderBufferLoadAction load,
                         RenderBufferStoreAction store);
    // Several colour targets and one depth target; absent colour entries are left out.
    void SetRenderTarget(std::vector<std::shared_ptr<RenderTexture>> colors, std::shared_ptr<RenderTexture> depth);
    void DrawRenderer(const std::shared_ptr<Renderer>& renderer, std::shared_ptr<Material> material, int subMesh = 0,
                      int pass = 0);
    void SetViewProjectionMatrices(const glm::mat4& view, const glm::mat4& projection) {
        commands_.push_back(SetViewProjection{view, projection});
    }
    // Front faces wind the other way (for views mirrored by a reflection); false restores normal culling.
    void SetInvertCulling(bool invert) { commands_.push_back(InvertCulling{invert}); }
    void ClearRenderTarget(bool depth, bool color, const Color& background);
    void BlitTexture(std::shared_ptr<Texture> source, std::shared_ptr<RenderTexture> target,
                     std::shared_ptr<Material> material = nullptr, int pass = 0);
    void SetGlobalFloat(std::string_view name, float v);
    void SetGlobalVector(std::string_view name, const glm::vec4& v);
    void SetGlobalMatrix(std::string_view name, const glm::mat4& m);
    void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> t);
    void EnableShaderKeyword(const std::string& k) { commands_.push_back(SetKeyword{k, true}); }
    void DisableShaderKeyword(const std::string& k) { commands_.push_back(SetKeyword{k, false}); }
    // Puts the global keyword back as it was before this list last enabled or disabled it.
    void RestoreShaderKeyword(const std::string& k) { commands_.push_back(SetKeyword{k, false, true}); }
    void Clear() { commands_.clear(); }
    int sizeInCommands() const { return static_cast<int>(commands_.size()); }
    const std::vector<Command>& commands() const { return commands_; }

    // Runs the commands on `device` (global changes also without one); `cameraTarget` is what a
    // null target means.
    void Execute(GraphicsDevice* device, const std::shared_ptr<RenderTexture>& cameraTarget) const;

private:
    std::vector<Command> commands_;
};

}  // namespace kz9::engine
