#pragma once
// Keyed sound playback for the scripts, over the audio layer's banks and event instances.
//
//   Play(path, key, position)        start an event and keep it under `key`, unreleased: it lives
//                                    (a looping event keeps playing) until StopEvent(key)
//   PlayOneShot(path, volume, pos)   start, release at once (freed when it ends), set the volume
//   PlayOneShot1(path, key, v, pos)  the same, also kept under `key` until it ends
//   StopEvent(key, allowFadeout)     stop (fading out when allowed) and release; forget the key
//   SetVolume(key, value)            the kept instance's volume
//   LoadBank(name, loadSamples)      a bank by name: <writable folder>/out/Banks/<name>.bank or the
//   UnloadBank(name, isSure)         folder <name>/ there (downloaded content first), else the
//                                    package's assets/Banks/<name>.bank. Loads are counted; an
//                                    unload drops one, and isSure drops them all.
//
// Keeping under a key that holds an instance still playing leaves that instance playing, but not
// lost: it is kept as unowned under the key, and goes (stopped and released) when the key is
// stopped or its bank unloads. A warning says so. An earlier instance that has already stopped is
// released at once.
//
// Failures (no such bank or event, a sound that does not decode) are logged as errors; nothing is
// played and the caller goes on.
#include <map>
#include <string>

#include <glm/vec3.hpp>

#include "engine/audio/EventInstance.h"

namespace kz9 {

class FmodUtil {
public:
    static void Play(const std::string& path, int key, const glm::vec3& position);
    static void PlayOneShot(const std::string& path, float volume, const glm::vec3& position);
    static void PlayOneShot1(const std::string& path, int key, float volume, const glm::vec3& position);
    static void StopEvent(int key, bool allowFadeout);
    static void SetVolume(int key, float value);
    static void LoadBank(const std::string& bankName, bool loadSamples);
    static void UnloadBank(const std::string& bankName, bool isSure);

    // The instance kept under `key` (invalid when none), and how many unowned ones wait on it.
    static engine::EventInstance Kept(int key);
    static std::size_t UnownedCount(int key);
    static void ResetStatics();

private:
    static engine::EventInstance Start(const std::string& path, const glm::vec3& position, const char* caller);
    static void Remember(int key, const engine::EventInstance& instance);

    static inline std::map<int, engine::EventInstance> _eventDic;
    static inline std::multimap<int, engine::EventInstance> _unowned;
};

}  // namespace kz9
