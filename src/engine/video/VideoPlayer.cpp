/*
 * Turns elapsed game time into decoded frames copied to a texture. Update first delivers a stored
 * error; otherwise, while playing, it hands the frame time to Advance, which adds it to the clip
 * time, decodes one frame ahead and shows each frame whose time has come. Open, Stop and Fail all
 * drop the held frame, since it belongs to a decoding that is over.
 */
#include "engine/video/VideoPlayer.h"

#include "engine/core/Player.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

VideoPlayer::VideoPlayer() : texture_(std::make_shared<Texture2D>(2, 2)) {}
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Start() {
    if (playOnAwake) Play();
}

bool VideoPlayer::Open() {
    std::string error;
    if (!decoder_.Open(url, error)) {
        Fail(error);
        return false;
    }
    texture_->Resize(decoder_.width(), decoder_.height());
    held_ = false;
    time_ = 0;
    frame_ = -1;
    return true;
}

void VideoPlayer::Play() {
    if (!decoder_.isOpen() && !Open()) return;
    playing_ = true;
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::Stop() {
    playing_ = false;
    decoder_.Close();
    held_ = false;
    time_ = 0;
    frame_ = -1;
}

void VideoPlayer::Fail(std::string reason) {
    playing_ = false;
    decoder_.Close();
    held_ = false;
    pendingError_ = std::move(reason);
}

void VideoPlayer::Update() {
    if (!pendingError_.empty()) {
        std::string reason = std::move(pendingError_);
        // Emptied before the handlers run, so a Play inside one that fails again stores its new
        // reason for the next Update.
        pendingError_.clear();
        auto self = std::static_pointer_cast<VideoPlayer>(shared_from_this());
        errorReceived(self, reason);
        return;
    }
    if (!playing_) return;
    auto* p = Player::CurrentOrNull();
    Advance(p ? p->time().deltaTime : 0);
}

void VideoPlayer::Show() {
    // The texture must still have the size Open gave it, since CopyHeld writes width * height * 4
    // bytes.
    decoder_.CopyHeld(texture_->mutableRawData().data());
    lastShown_ = heldTime_;
    held_ = false;
    ++frame_;
}

void VideoPlayer::Advance(double seconds) {
    if (!playing_ || !decoder_.isOpen()) return;
    time_ += seconds;
    // Each pass shows at most one clip's worth of frames, so a huge step cannot spin for ever.
    for (int loops = 0; playing_ && loops < 2; ++loops) {
        for (;;) {
            if (!held_) {
                std::string error;
                const auto r = decoder_.Next(heldTime_, error);
                if (r == VideoDecoder::Result::Error) {
                    Fail(error);
                    return;
                }
                if (r == VideoDecoder::Result::End) break;
                held_ = true;
            }
            // With frames at 0, 0.04 and 0.08 s and the time at 0.05, the first two are shown and
            // the third stays held for a later call.
            if (heldTime_ > time_) return;
            Show();
        }
        // The end of the clip.
        if (frame_ < 0) {
            Fail("the clip " + url + " has no frame that can be decoded");
            return;
        }
        decoder_.NoteEnd(lastShown_);
        const double length = decoder_.length();
        if (time_ < length) return;  // the last frame stays up until the clip's time is over
        auto self = std::static_pointer_cast<VideoPlayer>(shared_from_this());
        loopPointReached(self);
        if (!isLooping) {
            playing_ = false;
            time_ = length;
            return;
        }
        std::string error;
        if (!decoder_.Rewind(error)) {
            Fail(error);
            return;
        }
        // The overrun carries into the next round: at 10.03 s in a 10 s clip the new time is 0.03,
        // so loops do not drift.
        time_ = length > 0 ? time_ - length : 0;
        frame_ = -1;
    }
}

}  // namespace kz9::engine
