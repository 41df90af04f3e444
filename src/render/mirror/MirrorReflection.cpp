/*
 * Keeps one command list per camera that redraws a cached set of renderers, mirrored, into a
 * shared texture bound to the surface. UpdateCommandCache or SetCommandCache must supply the draw
 * list first; AddCommandBuffer then attaches a list to the camera once and records it anew on each
 * call. Resize swaps the texture and records the existing lists again, since they name their
 * target. Teardown detaches the lists and returns the texture but keeps the draw list, so a later
 * AddCommandBuffer can start again.
 */
#include "render/mirror/MirrorReflection.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "scripting/CsData.h"

namespace kz9 {

using engine::Camera;
using engine::CameraEvent;
using engine::CommandBuffer;
using engine::RenderTexture;

namespace {
// The id of "_ReflectionTex", taken when the class is first used.
int ReflectionTexId() {
    // Function-local, so the id is not requested during static initialisation.
    static const int id = engine::PropertyToID("_ReflectionTex");
    return id;
}
const char* const kLightmapKeyword = "LIGHTMAP_ON";
const char* const kLightmapST = "kz9_LightmapST";
constexpr CameraEvent kAt = CameraEvent::BeforeForwardAlpha;

CommandCache Entry(const std::shared_ptr<engine::Renderer>& r, const std::shared_ptr<engine::Material>& m, int sub,
                   glm::vec4 lightmapScaleOffset) {
    CommandCache c;
    c.lightmapScaleOffset = lightmapScaleOffset;
    c.renderer = r;
    c.mat = m;
    c.subMeshIdx = sub;
    c.shaderPass = 0;
    // The shader is remembered so that UpdateCommandCache can notice when the material changes to
    // another one.
    c.shader = m->shader();
    c.bounds = r->bounds();
    return c;
}
}  // namespace

KZ9_LUA_BEHAVIOUR_FIELDS(MirrorReflection)

glm::vec4 MirrorReflection::Plane() const {
    return MirrorPlane(transform().position(), transform().up());
}

MirroredView MirrorReflection::ViewOf(const Camera& camera) const {
    return ComputeMirroredView(camera, transform().position(), transform().up());
}

// The first call builds the list, and an empty list counts as built. Later changes to Renderers
// are ignored until SetCommandCache clears the list with none.
void MirrorReflection::UpdateCommandCache() {
    if (!_commands) {
        std::vector<CommandCache> list;
        list.reserve(Renderers.size());
        for (const auto& r : Renderers) {
            if (engine::IsNil(r)) continue;
            for (std::size_t j = 0; j < r->sharedMaterials.size(); ++j) {
                const auto& m = r->sharedMaterials[j];
                if (engine::IsNil(m)) continue;
                // Material j is drawn with sub-mesh j, so a skipped material must not shift the
                // numbers of those after it.
                list.push_back(Entry(r, m, static_cast<int>(j), r->lightmapScaleOffset));
            }
        }
        _commands = std::move(list);
        return;
    }
    for (auto& c : *_commands) {
        if (!c.mat || engine::IsNil(c.renderer) || c.mat->shader() == c.shader) continue;
        // Bounds are read anew here, but the lightmap offset stays the cached one, which scripts
        // may have set themselves.
        c = Entry(c.renderer, c.mat, c.subMeshIdx, c.lightmapScaleOffset);
    }
}

void MirrorReflection::SetCommandCache(std::optional<std::vector<CommandCache>> list) { _commands = std::move(list); }

void MirrorReflection::BindToSurface(std::shared_ptr<engine::Texture> texture) {
    // Looked up again if the earlier renderer was destroyed; without one, the texture is still
    // stored in the block.
    if (engine::IsNil(_waterRenderer)) _waterRenderer = gameObject().GetComponent<engine::Renderer>();
    if (!_mpb) _mpb.emplace();
    _mpb->SetTextureById(ReflectionTexId(), std::move(texture));
    if (!engine::IsNil(_waterRenderer)) _waterRenderer->SetPropertyBlock(*_mpb);
}

void MirrorReflection::Resize() {
    // The clamped value is written back, so scripts see it: 0 becomes 1 and 5000 becomes 4096.
    TextureSize = std::clamp(TextureSize, 1, kMaxTextureSize);
    // The old texture is held until the end, after the surface and all lists have moved to the new
    // one.
    auto old = std::move(_rtMirror);
    _rtMirror = RenderTexture::GetTemporary(TextureSize, TextureSize, 16);
    _rtMirror->filterMode = engine::FilterMode::Point;
    BindToSurface(_rtMirror);
    // Lists recorded before still draw into the old texture: record them again before it goes back
    // to the pool, where another user could take it.
    for (auto it = _dic.begin(); it != _dic.end();) {
        auto cam = it->camera.lock();
        if (engine::IsNil(cam)) {
            // The list may still be referenced elsewhere, so it is emptied before its entry is
            // dropped.
            it->list->Clear();
            it = _dic.erase(it);
            continue;
        }
        if (_commands) Record(*it->list, ViewOf(*cam));
        else it->list->Clear();
        ++it;
    }
    if (old) RenderTexture::ReleaseTemporary(old);
}

void MirrorReflection::GetModifiedMatrix(const Camera& cam, std::vector<engine::Plane>& planes, CommandBuffer& cmd) {
    // Checked before anything is written, so a failed call leaves both planes and cmd unchanged.
    // Elements beyond the sixth are not touched.
    if (planes.size() < 6)
        throw std::invalid_argument("GetModifiedMatrix needs an array of 6 planes, not " + std::to_string(planes.size()));
    const MirroredView view = ViewOf(cam);
    std::copy(view.planes.begin(), view.planes.end(), planes.begin());
    // For a view that is not finite these are identity matrices.
    cmd.SetViewProjectionMatrices(view.view, view.projection);
}

std::shared_ptr<CommandBuffer> MirrorReflection::ListOf(const Camera& camera) const {
    for (const auto& e : _dic)
        if (e.key == &camera && !e.camera.expired()) return e.list;
    return nullptr;
}

void MirrorReflection::AddCommandBuffer(Camera& camera) {
    if (!_commands || camera.IsDestroyed()) return;
    const MirroredView view = ViewOf(camera);
    // Holds the planes of the camera handled last, not of each camera.
    _planes = view.planes;
    // Lists of cameras that are gone cannot run any more.
    std::erase_if(_dic, [](const CameraList& e) { return e.camera.expired(); });
    std::shared_ptr<CommandBuffer> list = ListOf(camera);
    if (!list) {
        list = std::make_shared<CommandBuffer>();
        list->name = "MirrorReflection";
        auto cam = std::static_pointer_cast<Camera>(camera.shared_from_this());
        // The camera is stored weakly, so the mirror does not keep it alive.
        _dic.push_back({cam, &camera, list});
        camera.AddCommandBuffer(kAt, list);
    }
    // Must come before Record, which draws into _rtMirror. Resize also records the new list, but
    // Record clears it first, so nothing is drawn twice.
    if (!_rtMirror) Resize();
    Record(*list, view);
}

// Needs _commands and _rtMirror to be set; the callers see to both. Clearing first lets the same
// list be recorded repeatedly while it stays attached to the camera.
void MirrorReflection::Record(CommandBuffer& list, const MirroredView& view) const {
    list.Clear();
    if (view.finite) list.SetViewProjectionMatrices(view.view, view.projection);
    // The old contents need not be loaded because the next command clears the whole target.
    list.SetRenderTarget(_rtMirror, engine::RenderBufferLoadAction::DontCare, engine::RenderBufferStoreAction::Store);
    // Recorded even for an unusable view, so the surface shows an empty reflection rather than an
    // old one.
    list.ClearRenderTarget(true, true, engine::Color(0, 0, 0, 0));
    if (!view.finite) return;  // a camera without a usable view reflects nothing
    // Mirroring reverses the triangle winding, so without this the back faces would be drawn. It
    // is switched off again after the draws.
    list.SetInvertCulling(true);
    list.EnableShaderKeyword(kLightmapKeyword);
    for (const auto& c : *_commands) {
        if (engine::IsNil(c.renderer) || engine::IsNil(c.mat)) continue;
        // Bounds are those stored in the cache, tested against the mirrored frustum rather than
        // the camera's own.
        if (!engine::TestBounds(view.frustum, c.bounds)) continue;
        list.SetGlobalVector(kLightmapST, c.lightmapScaleOffset);
        list.DrawRenderer(c.renderer, c.mat, c.subMeshIdx, c.shaderPass);
    }
    list.SetInvertCulling(false);
    // Back to what later draws expect: the keyword is not left on for the rest of the frame.
    list.RestoreShaderKeyword(kLightmapKeyword);
}

// Can run twice, as when RemoveCommandBuffers is followed by OnDestroy: the second pass finds no
// lists and no texture.
void MirrorReflection::Teardown() {
    for (auto& e : _dic) {
        auto cam = e.camera.lock();
        if (!engine::IsNil(cam)) cam->RemoveCommandBuffer(kAt, e.list);
        e.list->Clear();
    }
    _dic.clear();
    if (_rtMirror) {
        RenderTexture::ReleaseTemporary(_rtMirror);
        _rtMirror.reset();
    }
}

void MirrorReflection::RemoveCommandBuffers() {
    Teardown();
    // Replaces the released texture on the surface, which would otherwise go on reading a texture
    // another user may take from the pool.
    BindToSurface(engine::Texture2D::Black());
}

void MirrorReflection::OnWillRenderObject() { CallOnWillRenderObject(luaFuncName); }

void MirrorReflection::OnDestroy() {
    LuaBehaviour::OnDestroy();
    // The scripts normally tear down first; a mirror destroyed without it must not leave lists on
    // the cameras nor a pooled texture taken for good.
    Teardown();
}

}  // namespace kz9
