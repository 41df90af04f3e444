#pragma once
// A planar reflection for a flat water or floor surface. For each camera that renders the surface, a
// command list run before transparent objects re-draws the listed renderers mirrored about the
// surface's plane into a square texture from the temporary pool, with the mirror as the near plane;
// the surface's renderer reads it as "_ReflectionTex". The scripts (MirrorReflectionMgr) decide when
// lists are built and torn down; the before-render moment calls
// "MirrorReflectionMgr.OnWillRenderObject".
#include <boost/describe.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "render/mirror/CommandCache.h"
#include "render/mirror/MirroredView.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class Camera;
class CommandBuffer;
class Renderer;
class RenderTexture;
}  // namespace kz9::engine

namespace kz9 {

class MirrorReflection : public LuaBehaviour {
public:
    static constexpr int kMaxTextureSize = 4096;
    static inline const std::string luaFuncName = "MirrorReflectionMgr.OnWillRenderObject";

    std::vector<std::shared_ptr<engine::Renderer>> Renderers;
    int TextureSize = 256;

    KZ9_LUA_BEHAVIOUR(MirrorReflection)

    // Builds the draw list from Renderers the first time; later, refreshes the entries whose
    // material now has another shader.
    void UpdateCommandCache();
    // Replaces the draw list (none: AddCommandBuffer records nothing until there is one).
    void SetCommandCache(std::optional<std::vector<CommandCache>> list);
    // A new reflection texture of TextureSize (kept within 1..4096), bound to the surface. Lists
    // already recorded are recorded again into it before the old texture goes back to the pool.
    void Resize();
    // The mirrored view of `camera` into `planes` (six or more) and its view and projection
    // matrices appended to `cmd`. Throws std::invalid_argument for fewer than six planes.
    void GetModifiedMatrix(const engine::Camera& cam, std::vector<engine::Plane>& planes, engine::CommandBuffer& cmd);
    // Records (or records again) the camera's list; nothing without a draw list.
    void AddCommandBuffer(engine::Camera& camera);
    // Detaches every list, returns the texture to the pool and binds black to the surface.
    void RemoveCommandBuffers();

    void OnWillRenderObject() override;
    void OnDestroy() override;

    // ---- state the scripts do not see ----
    const std::shared_ptr<engine::RenderTexture>& reflectionTexture() const { return _rtMirror; }
    const std::optional<std::vector<CommandCache>>& commands() const { return _commands; }
    const std::array<engine::Plane, 6>& planes() const { return _planes; }
    std::shared_ptr<engine::CommandBuffer> ListOf(const engine::Camera& camera) const;
    int listCount() const { return static_cast<int>(_dic.size()); }
    glm::vec4 Plane() const;  // the mirror plane in world space

private:
    struct CameraList {
        std::weak_ptr<engine::Camera> camera;
        const engine::Camera* key;
        std::shared_ptr<engine::CommandBuffer> list;
    };
    MirroredView ViewOf(const engine::Camera& camera) const;
    void Record(engine::CommandBuffer& list, const MirroredView& view) const;
    void BindToSurface(std::shared_ptr<engine::Texture> texture);
    void Teardown();

    std::shared_ptr<engine::RenderTexture> _rtMirror;
    std::optional<engine::MaterialPropertyBlock> _mpb;
    std::shared_ptr<engine::Renderer> _waterRenderer;
    std::vector<CameraList> _dic;
    std::optional<std::vector<CommandCache>> _commands;
    std::array<engine::Plane, 6> _planes{};
};

// In the class's namespace, where argument-dependent lookup finds it.
BOOST_DESCRIBE_STRUCT(MirrorReflection, (LuaBehaviour), (Renderers, TextureSize))

}  // namespace kz9
