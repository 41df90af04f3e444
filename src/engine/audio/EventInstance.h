#pragma once
// A handle to one playing (or playable) event of a loaded bank, as the audio middleware hands out:
// cheap to copy, and safe after the instance is gone (isValid() turns false; the rest do nothing).
//
//   start()            plays from the beginning (again, when it already plays)
//   stop(fade)         with fade, the level falls to silence over the event's fade-out, then it
//                      stops; without, it stops now
//   release()          frees the instance once it has stopped: a released one-shot goes by itself
//                      when it ends; a released instance that never started goes now
//   setVolume(v)       the instance's own volume, on top of the event's
//   set3DAttributes(p) its place in the world; the listener follows the main camera
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace kz9::engine {

enum class PlaybackState { Playing, Stopping, Stopped };

class EventInstance {
public:
    EventInstance() = default;

    bool isValid() const;
    void start() const;
    void stop(bool allowFadeout) const;
    void release() const;
    void setVolume(float volume) const;
    float getVolume() const;
    void set3DAttributes(const glm::vec3& position) const;
    bool isPlaying() const;  // playing or fading out
    PlaybackState getPlaybackState() const;
    std::string eventPath() const;

    std::uint64_t id() const { return id_; }
    bool operator==(const EventInstance& o) const { return id_ == o.id_; }

private:
    friend class AudioSystem;
    explicit EventInstance(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

}  // namespace kz9::engine
