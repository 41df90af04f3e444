/*
 * Writes PNG pictures of chosen frames and of render textures through a headless device. Two
 * callbacks set by Arm share the work: the submit policy decides whether a frame is wanted and
 * notes in pending_ which extra screen it is for, and the frame-done callback then writes the
 * picture. Script requests wait in one process-wide queue, which both that callback and
 * TakeGameScreen empty. Arm has to come before TakeGameScreen, which takes both callbacks off
 * again.
 */
#include "app/DemoPictures.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/lua/LuaExport.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "startup/FirstLoadingView.h"

namespace kz9::app {

namespace {
struct PendingPicture {
    std::string name;
    std::shared_ptr<engine::RenderTexture> texture;
};
// Static because Capture has no object to work on. Each entry shares ownership of its texture
// until the picture is written.
std::vector<PendingPicture>& Pending() {
    static std::vector<PendingPicture> p;
    return p;
}

bool LoadingScreenShown() {
    auto* world = engine::World::CurrentOrNull();
    if (!world) return false;
    for (auto& root : world->roots())
        for (auto& v : root->GetComponentsInChildren<FirstLoadingView>()) {
            // The bar shows once the start-up has something to report.
            engine::Transform* bar = v->transform().Find("Trunk/slider_updatecr");
            if (v->isActiveAndEnabled() && bar && bar->gameObject().activeInHierarchy()) return true;
        }
    return false;
}
}  // namespace

DemoPictures::DemoPictures(std::filesystem::path folder) : folder_(std::move(folder)) {
    try {
        device_ = engine::GlesDevice::CreateHeadless();
    } catch (const std::exception& e) {
        // A missing device is not fatal: device_ stays null, Arm and TakeGameScreen then return at
        // once, and PrintSummary shows this text.
        why_ = e.what();
    }
}

DemoPictures::~DemoPictures() {
    // Both callbacks hold `this`, so they are taken off before the members go.
    engine::RenderStep::SetSubmitPolicy(nullptr);
    engine::RenderStep::RemoveFrameDone(token_);
    if (engine::GraphicsDevice::Current() == device_.get()) engine::GraphicsDevice::SetCurrent(nullptr);
}

void DemoPictures::Arm() {
    if (!device_) return;
    engine::GraphicsDevice::SetCurrent(device_.get());
    // A few frames after the loading screen appears, its texts and bar are laid out and moving.
    engine::RenderStep::SetSubmitPolicy([this](std::int64_t) {
        pending_ = nullptr;
        // Counts the polls in which shown() holds, not necessarily in a row: true on polls 4, 5
        // and 7 makes poll 7 the picture. The count equals 3 only once, so an entry gets one
        // attempt. An entry that is due ends the poll, leaving later entries and the loading count
        // untouched.
        for (auto& e : extras_)
            if (e.written.empty() && e.shown() && ++e.seen == 3) {
                pending_ = &e;
                return true;
            }
        if (!Pending().empty()) return true;
        if (!loading_.empty() || !LoadingScreenShown()) return false;
        return ++seen_ == 3;
    });
    token_ = engine::RenderStep::AddFrameDone([this](engine::GraphicsDevice& d, std::int64_t) {
        const bool scripts = !Pending().empty();
        for (auto& p : Pending()) {
            auto file = folder_ / (p.name + ".png");
            if (p.texture && engine::FrameCapture::WritePng(d, p.texture.get(), file)) scripted_.push_back(file);
        }
        // Cleared even where a write failed or a texture was null, so no request is tried twice.
        Pending().clear();
        if (pending_) {
            auto file = folder_ / pending_->file;
            // A failed write still fills `written`, which stops the polling; Took compares file
            // names and so reports false for it.
            pending_->written = engine::FrameCapture::WritePng(d, nullptr, file) ? file : folder_ / "(not written)";
            pending_ = nullptr;
            return;
        }
        if (scripts || !loading_.empty()) return;
        auto file = folder_ / "loading.png";
        if (engine::FrameCapture::WritePng(d, nullptr, file)) loading_ = file;
    });
}

void DemoPictures::TakeGameScreen() {
    if (!device_) return;
    // Off before Render, or the callback would also run on this frame and could store it as
    // loading.png.
    engine::RenderStep::SetSubmitPolicy(nullptr);
    engine::RenderStep::RemoveFrameDone(token_);
    token_ = 0;
    auto* p = engine::Player::CurrentOrNull();
    engine::RenderStep::Render(true, p ? p->time().frameCount : 0);
    auto file = folder_ / "game.png";
    if (engine::FrameCapture::WritePng(*device_, nullptr, file)) game_ = file;
    // Pictures the scripts asked for in the last frame: that frame is the one just drawn.
    for (auto& p : Pending()) {
        auto shot = folder_ / (p.name + ".png");
        if (p.texture && engine::FrameCapture::WritePng(*device_, p.texture.get(), shot)) scripted_.push_back(shot);
    }
    Pending().clear();
}

// A bad name is dropped without an error: "shot-1" is queued, "Shot.1" is not.
void DemoPictures::Capture(const std::string& name, std::shared_ptr<engine::RenderTexture> texture) {
    // Plain names only: the picture lands in the demo's folder and nowhere else.
    if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos) return;
    Pending().push_back({name, std::move(texture)});
}

KZ9_LUA_EXPORTS(DemoPictures) {
    x.Function("DemoPictures.Capture", &DemoPictures::Capture);
}

void DemoPictures::CaptureWhen(std::string title, std::string file, std::function<bool()> shown) {
    extras_.push_back({std::move(title), std::move(file), std::move(shown)});
}

bool DemoPictures::Took(const std::string& file) const {
    for (const auto& e : extras_)
        if (e.file == file) return !e.written.empty() && e.written.filename() == file;
    return false;
}

void DemoPictures::PrintSummary() const {
    std::printf("pictures:\n");
    if (!device_) {
        std::printf("  none: %s\n", why_.c_str());
        return;
    }
    std::printf("  loading screen  %s\n", loading_.empty() ? "(not drawn)" : loading_.string().c_str());
    std::printf("  game screen     %s\n", game_.empty() ? "(not drawn)" : game_.string().c_str());
    for (const auto& e : extras_)
        std::printf("  %-15s %s\n", e.title.c_str(), e.written.empty() ? "(not drawn)" : e.written.string().c_str());
    for (const auto& p : scripted_) std::printf("  scene           %s\n", p.string().c_str());
}

}  // namespace kz9::app
