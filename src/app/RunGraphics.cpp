// `kz9 run --capture DIR [--capture-every N]` and `--window`: draws the frames on the OpenGL ES
// device, headless into PNG files or into a desktop window. Without either, frames are culled and
// their before-render moments run, but nothing is drawn.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "app/RunContext.h"
#include "app/RunExitCodes.h"
#include "engine/core/Player.h"
#include "engine/device/Device.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/graphics/gles/GlesWindow.h"

namespace kz9::app {
namespace {
using namespace kz9::engine;

// State shared by the command-line options, Start and Stop. The options write capture, every and
// window; Start then creates either win or headless, never both, and frames only when a capture
// folder is given.
struct Drawing {
    std::string capture;
    int every = 1;
    bool window = false;
    std::unique_ptr<GlesWindow> win;
    std::unique_ptr<GlesDevice> headless;
    std::unique_ptr<FrameCapture> frames;
    int pollToken = 0;
};
// Built on first use and alive until the program exits, so the option bindings to its fields stay
// valid after parsing.
Drawing& D() {
    static Drawing d;
    return d;
}

void Start(RunContext& ctx) {
    auto& d = D();
    if (d.capture.empty() && !d.window) return;
    try {
        const auto& p = Device::Profile();
        GraphicsDevice* device = nullptr;
        // The window takes precedence: with both options, frames are still captured but no
        // headless device is made.
        if (d.window) {
            d.win = std::make_unique<GlesWindow>("kz9", p.screenWidth, p.screenHeight);
            device = &d.win->device();
            d.pollToken = ctx.Player().AddPoller([&ctx] {
                // A false Poll ends the run with exit code 0, like a normal quit.
                if (D().win && !D().win->Poll()) ctx.Player().Quit(0);
            });
        } else {
            d.headless = GlesDevice::CreateHeadless();
            device = d.headless.get();
        }
        GraphicsDevice::SetCurrent(device);
        std::printf("kz9 run: drawing with %s\n", device->description().c_str());
        if (!d.capture.empty()) d.frames = std::make_unique<FrameCapture>(d.capture, d.every);
        FrameCapture* frames = d.frames.get();
        const bool always = d.window;
        // A window submits every frame, while a headless run submits just those the capture wants.
        // The lambda holds a raw pointer to the capture, so the policy must be cleared before
        // frames is reset.
        RenderStep::SetSubmitPolicy([frames, always](std::int64_t frame) { return always || (frames && frames->Wants(frame)); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9 run: cannot draw: %s\n", e.what());
        ctx.Player().Quit(RunExit::BadSetup);
    }
}

void Stop(RunContext& ctx) {
    auto& d = D();
    if (d.frames)
        std::printf("kz9 run: %zu frames captured into %s\n", d.frames->written().size(), d.capture.c_str());
    // Zero means no poller was added, as in a headless run.
    if (d.pollToken) ctx.Player().RemovePoller(d.pollToken);
    // Policy and current device are cleared first because both point at objects destroyed below.
    RenderStep::SetSubmitPolicy(nullptr);
    GraphicsDevice::SetCurrent(nullptr);
    d.frames.reset();
    d.win.reset();
    d.headless.reset();
}

// The initializer registers the extension during static initialization, before any option is
// parsed.
const bool registered = [] {
    RegisterRunExtension({
        [](CLI::App& cmd) {
            auto& d = D();
            cmd.add_option("--capture", d.capture, "Draw headless and write frames into DIR as frame0000.png, ...");
            cmd.add_option("--capture-every", d.every, "Capture every N-th frame (default 1)")->check(CLI::PositiveNumber);
            cmd.add_flag("--window", d.window, "Show the frames in a window (needs a display)");
        },
        Start,
        Stop,
    });
    return true;
}();

}  // namespace
}  // namespace kz9::app
