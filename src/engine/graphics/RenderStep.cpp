/*
 * Renders one frame: collects the renderers, lets each active camera cull, sort and draw them,
 * then runs overlays, the UI and the frame-done hooks. Without a device, culling, the before- and
 * after-render calls and visibility changes still run, but nothing is drawn. Callbacks may add,
 * remove or destroy objects midway, hence the copied lists and repeated checks. A standard
 * exception from a component goes to the current Player, or on to the caller when there is none.
 */
#include "engine/graphics/RenderStep.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CameraHooks.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VisibilityGroup.h"

namespace kz9::engine {

namespace {
// Overlays and frame-done hooks take tokens from one counter, and the ordered maps run them by
// token, which is the order they were added.
struct State {
    std::function<bool(std::int64_t)> policy;
    std::map<int, std::function<void(GraphicsDevice&)>> overlays;
    std::map<int, std::function<void(GraphicsDevice&, std::int64_t)>> frameDone;
    int nextToken = 1;
    RenderStep::Stats stats;
    std::function<void(GraphicsDevice&)> ui;
    // Per-frame lists, kept so that their storage is reused.
    std::vector<Renderer*> renderers;
    std::vector<char> wasVisible;
};
State& S() {
    static State s;
    return s;
}

struct Visible {
    Renderer* renderer;
    int queue;
    float distance;
};

// Called for each visible renderer and camera, so an object seen by two cameras gets two calls.
void CallWillRender(GameObject& go, RenderStep::Stats& stats) {
    // Copy: a before-render call may add or remove components.
    auto components = go.components();
    for (auto& c : components) {
        if (!c->IsBehaviour() || !c->isActiveAndEnabled()) continue;
        ++stats.willRender;
        try {
            c->OnWillRenderObject();
        } catch (const std::exception& e) {
            if (auto* p = Player::CurrentOrNull()) p->ReportException(e, "OnWillRenderObject");
            else throw;
        }
    }
}

void DrawRenderer(GraphicsDevice& device, Renderer& r) {
    auto mesh = r.drawnMesh();
    if (!mesh || r.sharedMaterials.empty()) return;
    // A mesh without sub-meshes still gets one draw call, for sub-mesh 0.
    const int subs = std::max(1, mesh->subMeshCount());
    for (int i = 0; i < subs; ++i) {
        // The last material serves the sub-meshes left over: three sub-meshes with two materials
        // use 0, 1, 1. An empty slot skips just its own sub-mesh.
        auto& m = r.sharedMaterials[std::min<std::size_t>(static_cast<std::size_t>(i), r.sharedMaterials.size() - 1)];
        if (!m) continue;
        DrawCall call;
        call.mesh = mesh.get();
        call.subMesh = i;
        call.material = m.get();
        call.properties = r.propertyBlock();
        call.objectToWorld = r.transform().localToWorldMatrix();
        device.Draw(call);
    }
}

void RunLists(GraphicsDevice* device, const Camera& cam, CameraEvent at,
              const std::shared_ptr<RenderTexture>& target = nullptr) {
    // Copy: a list may be detached while the camera runs it.
    auto lists = cam.GetCommandBuffers(at);
    const std::shared_ptr<RenderTexture> camTarget = cam.mainTarget();
    // A given target replaces the camera's own, so with image effects on the lists draw into the
    // same temporary texture as the renderers.
    for (auto& l : lists) l->Execute(device, target ? target : camTarget);
}

// The camera's target texture, else its colour and depth buffers when it has them (a target
// texture set after the buffers wins, as it does for the camera's size).
void BindCameraTarget(GraphicsDevice& device, const Camera& cam) {
    const auto& colors = cam.targetColorBuffers();
    if (cam.targetTexture || (colors.empty() && !cam.targetDepthBuffer())) {
        device.SetRenderTarget(cam.targetTexture.get());
        return;
    }
    const RenderTexture* list[8] = {};
    // Colour buffers past the eighth are ignored; with none, only the depth buffer is bound.
    const std::size_t n = std::min<std::size_t>(colors.size(), 8);
    for (std::size_t i = 0; i < n; ++i) list[i] = colors[i].get();
    device.SetRenderTargets(std::span<const RenderTexture* const>(list, n), cam.targetDepthBuffer().get());
}

void SetCameraGlobals(const Camera& cam, GraphicsDevice& device, bool intoTexture) {
    static const int kV = PropertyToID("kz9_MatrixV"), kP = PropertyToID("kz9_MatrixP"),
                     kVP = PropertyToID("kz9_MatrixVP"), kEye = PropertyToID("kz9_CameraPosition"),
                     kLightDir = PropertyToID("kz9_LightDirection"), kLightColor = PropertyToID("kz9_LightColor");
    const glm::mat4 view = cam.worldToCameraMatrix();
    // Culling uses the camera's plain projection; shaders get the device's form of it, which is
    // told whether the target is a texture.
    const glm::mat4 proj = device.GpuProjection(cam.projectionMatrix(), intoTexture);
    Shader::SetGlobalMatrixById(kV, view);
    Shader::SetGlobalMatrixById(kP, proj);
    Shader::SetGlobalMatrixById(kVP, proj * view);
    Shader::SetGlobalVectorById(kEye, glm::vec4(cam.transform().position(), 1));
    if (Light* l = Light::MainDirectional()) {
        // The light shines along forward and shaders want the way back to it: a forward of (0, -1,
        // 0) gives (0, 1, 0). Its w is 0 as a direction, while the eye position above has 1.
        glm::vec3 towards = -l->transform().forward();
        Shader::SetGlobalVectorById(kLightDir, glm::vec4(glm::normalize(towards), 0));
        Shader::SetGlobalColorById(kLightColor, l->color * l->intensity);
    } else {
        // Written even with no light, or the last light's values would stay; with a black light
        // the direction hardly matters.
        Shader::SetGlobalVectorById(kLightDir, glm::vec4(0, 0, 1, 0));
        Shader::SetGlobalColorById(kLightColor, Color::black());
    }
}

// OnBecameVisible / OnBecameInvisible for the objects whose renderer changed between frames.
void CallVisibilityChanges(const std::vector<Renderer*>& renderers, const std::vector<char>& before) {
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        Renderer* r = renderers[i];
        const bool now = r->isVisible();
        // Only a change since the last frame is reported; being seen by one camera or by several
        // counts the same.
        if (r->IsDestroyed() || now == static_cast<bool>(before[i])) continue;
        auto components = r->gameObject().components();
        for (auto& c : components) {
            if (!c->IsBehaviour() || !c->isActiveAndEnabled()) continue;
            try {
                now ? c->OnBecameVisible() : c->OnBecameInvisible();
            } catch (const std::exception& e) {
                if (auto* p = Player::CurrentOrNull()) p->ReportException(e, now ? "OnBecameVisible" : "OnBecameInvisible");
                else throw;
            }
        }
    }
}

// The enabled behaviours on the camera's object that take part in its rendering.
std::vector<std::shared_ptr<Component>> CameraHookComponents(const Camera& cam) {
    // Shared pointers keep these components alive while the camera renders, even if a callback
    // removes them.
    std::vector<std::shared_ptr<Component>> out;
    for (auto& c : cam.gameObject().components())
        if (c->IsBehaviour() && c->isActiveAndEnabled() && dynamic_cast<CameraHooks*>(c.get())) out.push_back(c);
    return out;
}

template <class F>
void EachHook(const std::vector<std::shared_ptr<Component>>& hooks, const char* where, F&& f) {
    for (auto& c : hooks) {
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        try {
            f(*dynamic_cast<CameraHooks*>(c.get()));
        } catch (const std::exception& e) {
            if (auto* p = Player::CurrentOrNull()) p->ReportException(e, where);
            else throw;
        }
    }
}

// Image effects in component order: each reads the last one's picture; the last writes the
// camera's own target.
void RunImageEffects(const Camera& cam, GraphicsDevice& device, const std::vector<std::shared_ptr<Component>>& hooks,
                     std::shared_ptr<RenderTexture> source) {
    std::vector<CameraHooks*> effects;
    for (auto& c : hooks)
        if (auto* h = dynamic_cast<CameraHooks*>(c.get()); h && !c->IsDestroyed() && c->isActiveAndEnabled() && h->HasImageEffect())
            effects.push_back(h);
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const bool last = i + 1 == effects.size();
        // Three effects run source to A, A to B, B to the camera's target, so only the steps in
        // between need a temporary texture, sized like the source.
        auto destination = last ? cam.mainTarget() : RenderTexture::GetTemporary(source->width(), source->height());
        try {
            effects[i]->OnRenderImage(source, destination);
        } catch (const std::exception& e) {
            if (auto* p = Player::CurrentOrNull()) p->ReportException(e, "OnRenderImage");
            else throw;
        }
        // Each picture is released once read, also after a reported exception; the next effect
        // then reads the destination as it was left.
        RenderTexture::ReleaseTemporary(source);
        source = destination;
    }
    BindCameraTarget(device, cam);
}

// The order is culling, before-render calls, OnPreRender, opaque renderers, lists, transparent
// renderers, image effects, last lists, OnPostRender. The list of visible renderers is settled
// before the before-render calls, so an object moved in one of them doesn't come into or drop out
// of this camera's picture.
void RenderCamera(Camera& cam, GraphicsDevice* device, const std::vector<Renderer*>& renderers, RenderStep::Stats& stats) {
    const auto hooks = CameraHookComponents(cam);
    const glm::mat4 view = cam.worldToCameraMatrix();
    const Frustum frustum = FrustumPlanes(cam.projectionMatrix() * view);
    for (VisibilityGroup* g : VisibilityGroup::Active()) g->Evaluate(cam, frustum);

    std::vector<Visible> visible;
    const glm::vec3 eye = cam.transform().position();
    for (Renderer* r : renderers) {
        // Counted for each camera: a renderer that one of two cameras sees adds one to visible and
        // one to culled.
        if (!cam.DrawsLayer(r->gameObject().layer()) || !TestBounds(frustum, r->bounds())) {
            ++stats.culled;
            continue;
        }
        auto m = r->sharedMaterial();
        visible.push_back({r, m ? m->renderQueue : 2000, glm::length(r->bounds().center - eye)});
    }
    stats.visible += static_cast<int>(visible.size());
    // A separate pass, since these calls may change the scene, which the culling loop above is
    // still reading.
    for (auto& v : visible) {
        v.renderer->MarkVisible(true);
        CallWillRender(v.renderer->gameObject(), stats);
    }

    EachHook(hooks, "OnPreRender", [](CameraHooks& h) { h.OnPreRender(); });
    if (!device) {
        // Global changes of the lists still apply, as scripts may read them back.
        for (CameraEvent at : {CameraEvent::BeforeSkybox, CameraEvent::BeforeForwardAlpha,
                               CameraEvent::BeforeImageEffects, CameraEvent::AfterEverything})
            RunLists(nullptr, cam, at);
        EachHook(hooks, "OnPostRender", [](CameraHooks& h) { h.OnPostRender(); });
        return;
    }
    // With an image effect the camera draws into a temporary texture the effects read.
    std::shared_ptr<RenderTexture> effectSource;
    for (auto& c : hooks)
        if (!effectSource && dynamic_cast<CameraHooks*>(c.get())->HasImageEffect())
            effectSource = RenderTexture::GetTemporary(cam.pixelWidth(), cam.pixelHeight(), 24);
    auto bindTarget = [&] {
        if (effectSource) device->SetRenderTarget(effectSource.get());
        else BindCameraTarget(*device, cam);
    };
    bindTarget();
    // A camera that draws to the screen still counts as drawing into a texture while effects are
    // on, because the temporary one is bound.
    SetCameraGlobals(cam, *device, effectSource || cam.drawsIntoTexture());
    // Skybox clears to the background colour just as SolidColor does. Depth keeps the colours
    // already there, so a later camera can draw over an earlier one's picture.
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor: device->Clear(true, true, cam.backgroundColor); break;
        case CameraClearFlags::Depth: device->Clear(false, true, cam.backgroundColor); break;
        case CameraClearFlags::Nothing: break;
    }
    // Queues above 2500 count as transparent and draw last. Within a queue, opaque renderers go
    // near to far, so hidden pixels can fail the depth test early; transparent ones go far to
    // near, so they blend over what lies behind. Queue 2000 at distances 10 and 2 with queue 3000
    // at 5 and 9 draws as 2, 10, 9, 5. Ties keep the collected order.
    std::stable_sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) {
        const bool ta = a.queue > 2500, tb = b.queue > 2500;
        if (ta != tb) return !ta;
        if (a.queue != b.queue) return a.queue < b.queue;
        return ta ? a.distance > b.distance : a.distance < b.distance;
    });
    auto firstTransparent = std::find_if(visible.begin(), visible.end(), [](const Visible& v) { return v.queue > 2500; });
    for (auto it = visible.begin(); it != firstTransparent; ++it)
        if (!it->renderer->IsDestroyed()) DrawRenderer(*device, *it->renderer);
    RunLists(device, cam, CameraEvent::BeforeSkybox, effectSource);
    RunLists(device, cam, CameraEvent::BeforeForwardAlpha, effectSource);
    bindTarget();
    // A list may have drawn another view (a mirror's): the camera's own comes back for what follows.
    device->SetInvertCulling(false);
    SetCameraGlobals(cam, *device, effectSource || cam.drawsIntoTexture());
    for (auto it = firstTransparent; it != visible.end(); ++it)
        if (!it->renderer->IsDestroyed()) DrawRenderer(*device, *it->renderer);
    RunLists(device, cam, CameraEvent::BeforeImageEffects, effectSource);
    if (effectSource) RunImageEffects(cam, *device, hooks, effectSource);
    // No other target is passed: after image effects the picture is in the camera's own target and
    // the temporary texture has been released.
    RunLists(device, cam, CameraEvent::AfterEverything);
    EachHook(hooks, "OnPostRender", [](CameraHooks& h) { h.OnPostRender(); });
}
}  // namespace

void RenderStep::SetSubmitPolicy(std::function<bool(std::int64_t)> policy) { S().policy = std::move(policy); }

int RenderStep::AddOverlay(std::function<void(GraphicsDevice&)> overlay) {
    int t = S().nextToken++;
    S().overlays[t] = std::move(overlay);
    return t;
}
void RenderStep::SetUiOverlay(std::function<void(GraphicsDevice&)> overlay) { S().ui = std::move(overlay); }
void RenderStep::RemoveOverlay(int token) { S().overlays.erase(token); }
int RenderStep::AddFrameDone(std::function<void(GraphicsDevice&, std::int64_t)> hook) {
    int t = S().nextToken++;
    S().frameDone[t] = std::move(hook);
    return t;
}
void RenderStep::RemoveFrameDone(int token) { S().frameDone.erase(token); }
// A reference to the live counters, which the next Render sets back to zero.
const RenderStep::Stats& RenderStep::lastFrame() { return S().stats; }

// nextToken keeps counting, so a token from before the reset can't remove something added after
// it.
void RenderStep::Reset() {
    auto& s = S();
    s.policy = nullptr;
    s.overlays.clear();
    s.frameDone.clear();
    s.stats = {};
}

void RenderStep::Render(bool submit, std::int64_t frame) {
    auto& s = S();
    s.stats = {};
    GraphicsDevice* device = submit ? GraphicsDevice::Current() : nullptr;
    s.stats.submitted = device != nullptr;
    // Copies of the kept lists (swapped back below): a before-render call may render again.
    std::vector<Renderer*> renderers;
    std::vector<char> wasVisible;
    // The shared lists are empty meanwhile, so a nested Render fills its own and can't disturb the
    // loops here.
    renderers.swap(s.renderers);
    wasVisible.swap(s.wasVisible);
    Renderer::CollectRenderers(renderers);
    wasVisible.assign(renderers.size(), 0);
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        // Saved before the mark is cleared; a camera that sees the renderer sets the mark again.
        wasVisible[i] = renderers[i]->isVisible();
        renderers[i]->MarkVisible(false);
    }
    auto cameras = Camera::AllCameras();
    s.stats.cameras = static_cast<int>(cameras.size());
    if (device) {
        const auto& p = Device::Profile();
        device->BeginFrame(p.screenWidth, p.screenHeight);
        device->SetRenderTarget(nullptr);
        device->Clear(true, true, Color::black());
    }
    for (Camera* cam : cameras) {
        // An earlier camera's callbacks may have destroyed or disabled this one.
        if (cam->IsDestroyed() || !cam->isActiveAndEnabled()) continue;
        Camera::set_current(cam);
        RenderCamera(*cam, device, renderers, s.stats);
        Camera::set_current(nullptr);
    }
    if (device) {
        device->SetRenderTarget(nullptr);
        // Copied, so an overlay may add or remove overlays while running; the change counts from
        // the next frame.
        auto overlays = s.overlays;
        for (auto& [t, o] : overlays) o(*device);
        // The UI comes after the overlays and lands on top. An overlay may have bound another
        // target, so the screen is bound again.
        if (s.ui) {
            device->SetRenderTarget(nullptr);
            s.ui(*device);
        }
        // These hooks run after the UI is drawn but before EndFrame, while the device's frame is
        // still open.
        auto hooks = s.frameDone;
        for (auto& [t, h] : hooks) h(*device, frame);
        device->EndFrame();
    }
    CallVisibilityChanges(renderers, wasVisible);
    // Hands the storage back for the next frame to reuse.
    s.renderers.swap(renderers);
    s.wasVisible.swap(wasVisible);
    RenderTexture::AgePool();
}

namespace {
// Every Player runs the render step.
const bool installed = [] {
    // Registered while the program's globals are initialised; the bool is there only to make this
    // call run then.
    Player::SetRenderStep([] {
        auto* p = Player::CurrentOrNull();
        const std::int64_t frame = p ? p->time().frameCount : 0;
        auto& policy = S().policy;
        // The policy is asked only when one is set and a device exists; otherwise the frame runs
        // without drawing.
        RenderStep::Render(policy && GraphicsDevice::Current() && policy(frame), frame);
    });
    return true;
}();
}  // namespace

KZ9_STATIC_RESET(RenderStep) { RenderStep::Reset(); }

}  // namespace kz9::engine
