#pragma once
// The frame's render step, run by the Player after LateUpdate. Every camera in depth order culls the
// renderers by layer and bounds, tests its visibility groups, calls OnWillRenderObject on the
// components of each object it will draw, then, when the frame is submitted, clears, draws opaque
// objects, runs its command lists at their points and draws transparent objects:
//   opaque, BeforeSkybox, BeforeForwardAlpha, transparent, BeforeImageEffects, AfterEverything.
// Overlays (the UI canvases) follow the cameras, then the frame-done hooks (capture). Last, the
// objects whose renderer became visible to some camera, or stopped being, get OnBecameVisible or
// OnBecameInvisible. A frame is
// submitted only when a device is current and the submit policy asks for it (a window, a capture);
// otherwise the culling and before-render calls still run, so scripts see the same frames.
#include <cstdint>
#include <functional>

namespace kz9::engine {

class GraphicsDevice;

class RenderStep {
public:
    struct Stats {
        int cameras = 0;
        int visible = 0;      // renderer-camera pairs that passed culling
        int culled = 0;       // pairs rejected by layer or bounds
        int willRender = 0;   // OnWillRenderObject calls
        bool submitted = false;
    };

    // Which frames go to the device (by frame count); none when unset.
    static void SetSubmitPolicy(std::function<bool(std::int64_t frame)> policy);
    static void SubmitEveryFrame() { SetSubmitPolicy([](std::int64_t) { return true; }); }

    // Drawn after the cameras into the frame target, in order of adding.
    static int AddOverlay(std::function<void(GraphicsDevice&)> overlay);
    static void RemoveOverlay(int token);
    // The UI's drawer, drawn after the overlays; installed once by the UI layer and kept by Reset.
    static void SetUiOverlay(std::function<void(GraphicsDevice&)> overlay);
    // After a submitted frame is drawn (its pixels can be read back).
    static int AddFrameDone(std::function<void(GraphicsDevice&, std::int64_t frame)> hook);
    static void RemoveFrameDone(int token);

    // One frame; `submit` as the policy decided (tests call it directly).
    static void Render(bool submit, std::int64_t frame = 0);
    static const Stats& lastFrame();
    static void Reset();  // policy, overlays and hooks
};

}  // namespace kz9::engine
