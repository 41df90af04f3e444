#pragma once
// The mixer: one OpenAL Soft device and context for the process, the loaded sound banks and the
// event instances made from them.
//
// Output. A sound device when the machine has one; otherwise (and whenever a WAV file is asked
// for) OpenAL Soft's loopback device, which mixes only when the host asks it to. The loopback mix
// follows the frame loop: each frame renders exactly the frame's real duration, so a run with a
// fixed frame time always gives the same samples, and the mix can be written to a WAV file or kept
// in memory. On a server without audio hardware this is what makes `kz9 run` work.
//
// Frames. Once open, the mixer pumps itself at the start of every frame of the current Player:
// the listener takes the main camera's pose, fades advance, the loopback device renders, and
// released instances that have stopped are freed. Advance(seconds) does the same by hand.
//
// Coordinates are the engine's (left-handed, +Z forward); OpenAL's right-handed space is the
// same with Z turned round. Only mono sounds are placed in 3D; stereo sounds play as they are.
//
// Main thread only (OpenAL's own mixer thread, in device mode, is OpenAL's business).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/audio/EventInstance.h"
#include "engine/audio/SoundBank.h"

namespace kz9::engine {

class Camera;

enum class AudioOutput {
    Auto,      // the sound device when there is one, else the loopback mix
    Device,    // the sound device, or AudioError
    Loopback,  // the loopback mix
};

struct AudioOptions {
    AudioOutput output = AudioOutput::Auto;
    std::filesystem::path wavPath;  // the mix as 16-bit stereo WAV; asks for the loopback mix
    int sampleRate = 48000;
    bool keepMix = false;           // loopback: keep the whole mix in memory as well (tests)
};

class AudioSystem {
public:
    // Closes any open mixer first. Throws AudioError when no output opens or the WAV file cannot
    // be written.
    static AudioSystem& Open(const AudioOptions& options = {});
    static AudioSystem* Instance();
    // The open mixer, opened with the defaults when there is none.
    static AudioSystem& Ensure();
    // Frees every instance, buffer and bank, and finishes the WAV file.
    static void Close();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool loopback() const { return loopback_; }
    int sampleRate() const { return rate_; }
    const std::string& outputName() const { return outputName_; }
    // Loopback: sample frames mixed so far, and the kept mix (interleaved stereo) with keepMix.
    std::int64_t mixedFrames() const { return mixed_; }
    double mixedSeconds() const { return static_cast<double>(mixed_) / rate_; }
    const std::vector<float>& keptMix() const { return kept_; }

    // ---- banks ----
    // Adds the bank under its name; with loadSamples every sound decodes now, and a sound that
    // does not decode refuses the whole bank (AudioError naming the file). Loading a name that is
    // already loaded counts one more load of that bank (its samples load when asked now).
    void LoadBank(std::unique_ptr<SoundBank> bank, bool loadSamples);
    // One more load of a bank already loaded; false when it is not.
    bool AddLoad(const std::string& name, bool loadSamples);
    // One load fewer (every load with `all`); at none the bank goes, and its instances stop at once
    // and are freed. False when the bank is not loaded.
    bool UnloadBank(const std::string& name, bool all = false);
    bool IsBankLoaded(const std::string& name) const { return banks_.count(name) != 0; }
    // True when every sound of the bank is in the mixer's buffers.
    bool SamplesLoaded(const std::string& name) const;
    std::vector<std::string> LoadedBanks() const;

    // ---- events ----
    // A new, stopped instance of an event of a loaded bank, placed at the origin. Throws AudioError
    // when no bank has the event, its sound does not decode, or the mixer has no free voice.
    EventInstance CreateInstance(const std::string& eventPath);
    std::size_t instanceCount() const { return voices_.size(); }

    // ---- listener and time ----
    void SetListener(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 listenerPosition() const { return listenerPos_; }
    void Advance(double seconds);

private:
    friend class EventInstance;
    struct Voice;
    struct Bank;
    explicit AudioSystem(const AudioOptions& options);
    Voice* Find(std::uint64_t id);
    unsigned BufferFor(Bank& bank, const EventDescription& event);
    void ApplyGain(Voice& v);
    void StepFades(double seconds);
    void Collect();
    void Render(std::int64_t frames);
    void Pump();
    void AttachToPlayer();
    void FollowMainCamera();
    void Free(std::uint64_t id);
    void Shutdown();

    bool loopback_ = false;
    int rate_ = 48000;
    std::string outputName_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    void* wav_ = nullptr;      // SNDFILE
    bool keepMix_ = false;
    std::vector<float> kept_, scratch_;
    double clock_ = 0;         // seconds of frames advanced
    std::int64_t mixed_ = 0;   // frames rendered (loopback)

    std::map<std::string, std::unique_ptr<Bank>> banks_;
    std::map<std::uint64_t, std::unique_ptr<Voice>> voices_;
    std::uint64_t nextId_ = 1;
    glm::vec3 listenerPos_{0.f};

    struct Attachment;
    std::weak_ptr<Attachment> attachment_;  // the pump's hook on the current Player, while it lives
    std::weak_ptr<Camera> cameraCache_;
    int cameraSearchWait_ = 0;
};

}  // namespace kz9::engine
