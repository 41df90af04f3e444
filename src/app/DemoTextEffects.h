#pragma once
// The demo's text-effects screen: when the game says "demo: text effects", the screen of
// examples/demo/ui/TextEffects.tmpl goes on top of everything, on a canvas of its own and with the
// game font, for the game's scripts to drive; it is pictured as text-effects.png and taken down a
// few frames later.
#include <filesystem>
#include <memory>

namespace kz9::engine {
class GameObject;
class Player;
}  // namespace kz9::engine

namespace kz9::app {

class DemoPictures;

class DemoTextEffects {
public:
    static constexpr const char* kPicture = "text-effects.png";
    DemoTextEffects(engine::Player& player, const std::filesystem::path& examples, DemoPictures& pictures);
    ~DemoTextEffects();
    DemoTextEffects(const DemoTextEffects&) = delete;
    DemoTextEffects& operator=(const DemoTextEffects&) = delete;

    bool shown() const { return built_; }

private:
    void EndOfFrame();
    engine::Player* player_;
    std::filesystem::path template_;
    DemoPictures* pictures_;
    int hook_ = 0, sink_ = 0;
    bool asked_ = false, built_ = false, removed_ = false;
    int frames_ = 0;
    std::shared_ptr<std::weak_ptr<engine::GameObject>> screen_ = std::make_shared<std::weak_ptr<engine::GameObject>>();
};

}  // namespace kz9::app
