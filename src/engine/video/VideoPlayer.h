#pragma once
// Plays a video clip into a texture in step with game time. At the clip's end it fires
// loopPointReached and, when looping, starts over; a clip that cannot be opened or decoded fires
// errorReceived with the reason (on the next frame, so handlers added after Play hear it) and stops.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/lua/Delegate.h"
#include "engine/video/VideoDecoder.h"

namespace kz9::engine {

class Texture2D;

class VideoPlayer : public Component {
public:
    using EventHandler = Delegate<void(std::shared_ptr<VideoPlayer>)>;
    using ErrorEventHandler = Delegate<void(std::shared_ptr<VideoPlayer>, std::string)>;

    VideoPlayer();
    ~VideoPlayer() override;
    std::string TypeName() const override { return "VideoPlayer"; }

    std::string url;           // a file path
    bool isLooping = false;
    bool playOnAwake = true;   // starts playing when the game starts the component
    EventHandler loopPointReached;
    ErrorEventHandler errorReceived;

    // Opens the clip when needed and plays from where it is.
    void Play();
    void Pause();
    // Back to the start, not playing; the clip is closed.
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return decoder_.isOpen(); }
    double time() const { return time_; }
    long long frame() const { return frame_; }  // frames shown since the clip's start, -1 before the first
    double length() const { return decoder_.length(); }
    int width() const { return decoder_.width(); }
    int height() const { return decoder_.height(); }
    double frameRate() const { return decoder_.frameRate(); }
    // The picture of the current frame (2 x 2 transparent until one is shown).
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override { decoder_.Close(); }

    // Advances the clip by `seconds` of game time (Update does it with the frame time).
    void Advance(double seconds);

private:
    bool Open();
    void Fail(std::string reason);
    void Show();

    VideoDecoder decoder_;
    std::shared_ptr<Texture2D> texture_;
    bool playing_ = false;
    bool held_ = false;     // a decoded frame waits for its time
    double heldTime_ = 0;
    double time_ = 0;
    double lastShown_ = 0;
    long long frame_ = -1;
    std::string pendingError_;
};

KZ9_FIELDS(VideoPlayer, Component,
    Field("url", &VideoPlayer::url),
    Field("isLooping", &VideoPlayer::isLooping),
    Field("playOnAwake", &VideoPlayer::playOnAwake))

}  // namespace kz9::engine
