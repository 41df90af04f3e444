#pragma once
// The demo's pictures: the loading screen while the start-up runs and the game screen at the end,
// drawn headless on the OpenGL ES device into the demo's folder. Without a device the demo runs on
// and the summary says why there are no pictures.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kz9::engine {
class GlesDevice;
class RenderTexture;
}  // namespace kz9::engine

namespace kz9::app {

class DemoPictures {
public:
    explicit DemoPictures(std::filesystem::path folder);
    ~DemoPictures();
    // Before the loop: the loading screen is drawn and written a few frames after it appears.
    void Arm();
    // After the loop, while the scene still stands: draws one more frame as the game screen.
    void TakeGameScreen();
    // A screen of its own: drawn and written to `file` in the folder a few frames after `shown()`
    // first holds (before the game screen, once). `title` names it in the summary.
    void CaptureWhen(std::string title, std::string file, std::function<bool()> shown);
    // Whether the picture of `file` was written.
    bool Took(const std::string& file) const;
    void PrintSummary() const;
    bool drawing() const { return device_ != nullptr; }
    bool tookLoading() const { return !loading_.empty(); }
    bool tookGame() const { return !game_.empty(); }
    // The scripts' own pictures: `name`.png of a render texture, written after the next frame is
    // drawn (DemoPictures.Capture from Lua).
    static void Capture(const std::string& name, std::shared_ptr<engine::RenderTexture> texture);
    const std::vector<std::filesystem::path>& scriptPictures() const { return scripted_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<engine::GlesDevice> device_;
    std::string why_;
    std::filesystem::path loading_, game_;
    std::vector<std::filesystem::path> scripted_;
    int seen_ = 0;
    struct Extra {
        std::string title, file;
        std::function<bool()> shown;
        int seen = 0;
        std::filesystem::path written;
    };
    std::vector<Extra> extras_;
    Extra* pending_ = nullptr;  // the extra screen the next drawn frame is for
    int token_ = 0;
};

}  // namespace kz9::app
