/*
 * Shows a screen once on request and takes it down again. A console sink turns a matching line
 * into the asked_ flag; the end-of-frame hook then builds the screen in one frame and counts the
 * following ones until the picture is taken or a limit is reached. The flags asked_, built_ and
 * removed_ are never cleared, so a second request does nothing.
 */
#include "app/DemoTextEffects.h"

#include <stdexcept>

#include "app/DemoPictures.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/graphics/Font.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"

namespace kz9::app {

namespace {
constexpr const char* kAsk = "demo: text effects";
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kName = "DemoTextEffects";
// Frames the screen stays when nothing pictures it.
constexpr int kFramesWithoutPicture = 10;

void Watch(const engine::ConsoleLine& line, void* user) {
    // With position 0, rfind can match just at the start, so this is a prefix test.
    if (line.text.rfind(kAsk, 0) == 0) *static_cast<bool*>(user) = true;
}
}  // namespace

DemoTextEffects::DemoTextEffects(engine::Player& player, const std::filesystem::path& examples, DemoPictures& pictures)
    : player_(&player), template_(examples / "demo" / "ui" / "TextEffects.tmpl"), pictures_(&pictures) {
    sink_ = engine::Console::AddSink(&Watch, &asked_);
    hook_ = player.AddEndOfFrame([this] { EndOfFrame(); });
    // The pictures may outlive this object: the check holds the screen's handle, not this.
    pictures.CaptureWhen("text effects", kPicture, [screen = screen_] {
        auto s = screen->lock();
        return s && !s->IsDestroyed() && s->activeInHierarchy();
    });
}

DemoTextEffects::~DemoTextEffects() {
    // The hook captured this and the sink was given &asked_, so both must be gone before the
    // members are.
    player_->RemoveEndOfFrame(hook_);
    engine::Console::RemoveSink(sink_);
}

void DemoTextEffects::EndOfFrame() {
    if (asked_ && !built_) {
        // Set before the try, so a build that throws is not tried again on the next frame.
        built_ = true;
        try {
            // A canvas of its own above the game's and the demo's (whose tapped button would show).
            auto root = engine::GameObject::CreateWith<engine::RectTransform>("DemoTextEffectsCanvas");
            root->AddComponent<engine::Canvas>()->sortingOrder = 200;
            *screen_ = root;
            auto bytes = engine::ReadWholeFile(template_);
            auto screen = engine::Template::Parse(std::string(bytes.begin(), bytes.end()), kName)->Instantiate(root);
            if (auto* rect = engine::RectOf(*screen)) rect->Stretch();
            auto font = engine::Font::FromFile(kFont);
            for (auto& text : screen->GetComponentsInChildren<engine::Text>(true)) text->set_font(font);
        } catch (const std::exception& e) {
            engine::Console::Error(std::string("demo: the text effects screen failed: ") + e.what());
            if (auto root = screen_->lock()) engine::Destroy(root);
        }
        return;
    }
    auto screen = screen_->lock();
    if (!built_ || removed_ || !screen) return;
    ++frames_;
    // Counting starts on the frame after the build. With nothing drawing, the screen goes when
    // frames_ reaches 10; while drawing goes on without the picture, it goes at 121.
    if (pictures_->Took(kPicture) || (!pictures_->drawing() && frames_ >= kFramesWithoutPicture) || frames_ > 120) {
        removed_ = true;
        engine::Destroy(screen);
    }
}

}  // namespace kz9::app
