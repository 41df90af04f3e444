/*
 * Plays named events from sound banks through OpenAL, either on a real device or into a loopback
 * mix that it renders itself. One system at a time lives in g_audio, and EventInstance handles
 * look their voice up by id on each call, so a handle whose voice is gone does nothing. A poller
 * on the Player drives Pump, which moves the listener and then advances the clock, the fades and
 * the clean-up of finished voices. Voices use buffers and descriptions owned by their bank, so
 * they are freed before it.
 */
#include "engine/audio/AudioSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"

namespace kz9::engine {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<AudioSystem> g_audio;

// Fades and end-of-sound checks happen between loopback chunks of this many frames (5 ms at 48 kHz).
constexpr std::int64_t kChunkFrames = 256;
// Upper bound for an instance's volume and for the final gain after event volume and fade are
// multiplied in.
constexpr float kMaxGain = 10.f;
constexpr int kCameraSearchFrames = 30;

// The handles are kept as void pointers; these casts give them back their library types.
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
SNDFILE* Wav(void* p) { return static_cast<SNDFILE*>(p); }

// Opening a device on a machine without one makes the sound libraries print their failures; only
// try when something says a device is there.
bool LikelyHasDevice() {
    // Either variable counts as a sign of a device, even with no local sound hardware.
    if (std::getenv("ALSOFT_DRIVERS") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ec;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && fs::exists(fs::path(run) / "pulse" / "native", ec))
        return true;
    // Playback nodes of ALSA end in "p" and capture nodes in "c", so pcmC0D0p counts and pcmC0D0c
    // does not. With the error code passed, a missing directory simply gives no entries.
    for (const auto& e : fs::directory_iterator("/dev/snd", ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind("pcm", 0) == 0 && n.back() == 'p') return true;
    }
    return false;
}

// The engine's left-handed space to OpenAL's right-handed one.
glm::vec3 ToAl(const glm::vec3& v) { return {v.x, v.y, -v.z}; }
}  // namespace

KZ9_STATIC_RESET(AudioSystem) { AudioSystem::Close(); }

// One created instance, sounding or not. The bank and event pointers are borrowed, so a voice must
// not outlive its bank.
struct AudioSystem::Voice {
    std::uint64_t id = 0;
    Bank* bank = nullptr;
    const EventDescription* event = nullptr;
    ALuint source = 0;
    float volume = 1.f;
    // The engine's own view of playback; Collect brings it in line when OpenAL reaches the end of
    // a sound.
    PlaybackState state = PlaybackState::Stopped;
    // Set by release(): the voice is freed as soon as it is stopped.
    bool released = false;
    double fadeLeft = 0;  // seconds, while Stopping
};

struct AudioSystem::Bank {
    std::unique_ptr<SoundBank> bank;
    // Number of loads not yet matched by an unload; the bank goes when it falls to 0.
    int loads = 1;
    // Events that name the same file share one buffer.
    std::map<std::string, ALuint> buffers;  // by sound file
};

struct AudioSystem::Attachment {
    Player* player = nullptr;
    int token = 0;
};

// ---- opening and closing ----
AudioSystem& AudioSystem::Open(const AudioOptions& options) {
    // The old system must be gone before the new one is constructed. Its shutdown clears the
    // current OpenAL context, which would otherwise take away the context the new one has just
    // set.
    Close();
    g_audio.reset(new AudioSystem(options));
    g_audio->AttachToPlayer();
    return *g_audio;
}

AudioSystem* AudioSystem::Instance() { return g_audio.get(); }

AudioSystem& AudioSystem::Ensure() { return g_audio ? *g_audio : Open(); }

void AudioSystem::Close() { g_audio.reset(); }

AudioSystem::AudioSystem(const AudioOptions& o) : rate_(std::clamp(o.sampleRate, 8000, 192000)), keepMix_(o.keepMix) {
    try {
        // A Loopback request or a WAV path skips the real device. Without either, a device is
        // tried if demanded or likely to exist; when it was not demanded and none opens, the
        // loopback branch below takes over.
        bool wantLoopback = o.output == AudioOutput::Loopback || !o.wavPath.empty();
        if (!wantLoopback && (o.output == AudioOutput::Device || LikelyHasDevice())) device_ = alcOpenDevice(nullptr);
        if (device_) {
            context_ = alcCreateContext(Dev(device_), nullptr);
            if (!context_) throw AudioError("the sound device opened but refused a mixing context");
            const ALCchar* name = alcGetString(Dev(device_), ALC_DEVICE_SPECIFIER);
            outputName_ = name ? name : "sound device";
            ALCint freq = 0;
            // The device may run at a rate other than the one asked for, so its own value replaces
            // rate_.
            alcGetIntegerv(Dev(device_), ALC_FREQUENCY, 1, &freq);
            if (freq > 0) rate_ = freq;
        } else {
            if (o.output == AudioOutput::Device) throw AudioError("no sound device opens on this machine");
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
                throw AudioError("OpenAL has no loopback device (ALC_SOFT_loopback)");
            device_ = alcLoopbackOpenDeviceSOFT(nullptr);
            if (!device_) throw AudioError("OpenAL's loopback device does not open");
            if (!alcIsRenderFormatSupportedSOFT(Dev(device_), rate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
                throw AudioError("OpenAL's loopback device cannot mix stereo float at " + std::to_string(rate_) + " Hz");
            // The same mix on every machine: no head-related filtering, no output limiter.
            const ALCint attrs[] = {ALC_FREQUENCY, rate_, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
                                    ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
            context_ = alcCreateContext(Dev(device_), attrs);
            if (!context_) throw AudioError("OpenAL's loopback device refused a mixing context");
            loopback_ = true;
            outputName_ = o.wavPath.empty() ? "loopback mix" : "loopback mix to " + o.wavPath.string();
        }
        // The al* calls act on the current context, so this comes before the distance model and
        // any source or buffer.
        if (!alcMakeContextCurrent(Ctx(context_))) throw AudioError("the mixing context cannot be made current");
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

        if (!o.wavPath.empty()) {
            SF_INFO info{};
            info.samplerate = rate_;
            info.channels = 2;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            std::error_code ec;
            // A failure here is not reported by itself; sf_open then fails and names the path.
            if (o.wavPath.has_parent_path()) fs::create_directories(o.wavPath.parent_path(), ec);
            SNDFILE* f = sf_open(o.wavPath.c_str(), SFM_WRITE, &info);
            if (!f) throw AudioError(o.wavPath.string() + ": cannot write the mix (" + sf_strerror(nullptr) + ")");
            // The mix has no limiter, so its floats can go beyond 1. Clipping makes them saturate
            // in the 16-bit file instead of wrapping round.
            sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            // The header stays right after every write, so a killed run leaves a playable file.
            sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
            wav_ = f;
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so whatever was opened so far is
        // released here.
        Shutdown();
        throw;
    }
}

AudioSystem::~AudioSystem() {
    // An expired attachment means the Player has dropped its hook, and then the raw player pointer
    // must not be followed.
    if (auto a = attachment_.lock()) a->player->RemovePoller(a->token);
    Shutdown();
}

// Releases in order of dependence: sources, the buffers they play, the context, then the device.
// OpenAL refuses to delete a buffer still attached to a source. Each handle is tested and then
// nulled, so this also works on a half-opened system.
void AudioSystem::Shutdown() {
    if (context_) {
        alcMakeContextCurrent(Ctx(context_));
        for (auto& [id, v] : voices_) {
            alSourceStop(v->source);
            alSourcei(v->source, AL_BUFFER, 0);
            alDeleteSources(1, &v->source);
        }
        voices_.clear();
        for (auto& [name, b] : banks_)
            for (auto& [file, buffer] : b->buffers) alDeleteBuffers(1, &buffer);
        banks_.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Ctx(context_));
        context_ = nullptr;
    }
    if (device_) alcCloseDevice(Dev(device_));
    device_ = nullptr;
    if (wav_) sf_close(Wav(wav_));
    wav_ = nullptr;
}

// ---- the frame pump ----
void AudioSystem::AttachToPlayer() {
    Player* p = Player::CurrentOrNull();
    if (!p) return;
    // Already hooked to this Player. LoadBank and CreateInstance call this too, so a system opened
    // before the Player existed, or one that has outlived its Player, is hooked up later.
    if (auto a = attachment_.lock(); a && a->player == p) return;
    // The hook owns the attachment: when the Player goes, so does the hook, and attachment_ expires.
    auto a = std::make_shared<Attachment>();
    a->player = p;
    a->token = p->AddPoller([a] {
        // A hook that no longer belongs to the present system does nothing.
        if (g_audio && g_audio->attachment_.lock() == a) g_audio->Pump();
    });
    attachment_ = a;
}

void AudioSystem::Pump() {
    Player* p = Player::CurrentOrNull();
    if (!p) return;
    FollowMainCamera();
    // Takes the unscaled frame time, so fades and the mix do not follow a changed time scale.
    Advance(p->time().unscaledDeltaTime);
}

void AudioSystem::FollowMainCamera() {
    auto usable = [](const std::shared_ptr<Camera>& c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); };
    auto cam = cameraCache_.lock();
    if (!usable(cam)) {
        cam.reset();
        // Searching the whole scene is costly, so a failed search is not repeated at once: after a
        // miss the next 30 calls only count down, and the 31st looks again.
        if (cameraSearchWait_ > 0) {
            --cameraSearchWait_;
        } else if (World* w = World::CurrentOrNull()) {
            // The camera tagged "MainCamera", else the first active one.
            for (const auto& root : w->roots()) {
                for (auto& c : root->GetComponentsInChildren<Camera>()) {
                    if (!usable(c)) continue;
                    if (c->gameObject().tag == "MainCamera") {
                        cam = c;
                        break;
                    }
                    // Remembered as the fallback while the search for a tagged camera goes on.
                    if (!cam) cam = c;
                }
                if (cam && cam->gameObject().tag == "MainCamera") break;
            }
            // The choice holds while the camera stays usable; only then is the scene searched
            // again.
            cameraCache_ = cam;
            if (!cam) cameraSearchWait_ = kCameraSearchFrames;
        }
    }
    // Without a camera the listener stays where it last was.
    if (cam) SetListener(cam->gameObject().transform().position(), cam->gameObject().transform().rotation());
}

void AudioSystem::SetListener(const glm::vec3& position, const glm::quat& rotation) {
    listenerPos_ = position;
    glm::vec3 p = ToAl(position);
    // The engine looks along +z. With no rotation this gives (0,0,-1), which is OpenAL's default
    // forward direction.
    glm::vec3 at = ToAl(rotation * glm::vec3(0, 0, 1));
    glm::vec3 up = ToAl(rotation * glm::vec3(0, 1, 0));
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioSystem::Advance(double seconds) {
    // A NaN, infinite or negative step would spoil the running clock, so it counts as no time.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    clock_ += seconds;
    // A real device plays on its own, so only the fades and the clean-up need driving.
    if (!loopback_) {
        StepFades(seconds);
        Collect();
        return;
    }
    // The target comes from the total time, not from this step, so rounding errors do not add up.
    // At 48000 Hz a step of 1/60 s asks for 800 frames, rendered as 256, 256, 256 and 32.
    const auto target = static_cast<std::int64_t>(std::llround(clock_ * rate_));
    // No frames are due, but released voices still have to be cleared.
    if (mixed_ >= target) Collect();
    while (mixed_ < target) {
        std::int64_t n = std::min(kChunkFrames, target - mixed_);
        // Fades move before the chunk is rendered, so the chunk is heard at the level it should
        // have at its end.
        StepFades(static_cast<double>(n) / rate_);
        Render(n);
        Collect();
    }
}

void AudioSystem::Render(std::int64_t frames) {
    // Two interleaved floats per frame: 256 frames need 512 values.
    scratch_.resize(static_cast<std::size_t>(frames) * 2);
    alcRenderSamplesSOFT(Dev(device_), scratch_.data(), static_cast<ALCsizei>(frames));
    if (wav_) sf_writef_float(Wav(wav_), scratch_.data(), frames);
    if (keepMix_) kept_.insert(kept_.end(), scratch_.begin(), scratch_.end());
    mixed_ += frames;
}

void AudioSystem::StepFades(double seconds) {
    for (auto& [id, v] : voices_) {
        if (v->state != PlaybackState::Stopping) continue;
        v->fadeLeft -= seconds;
        if (v->fadeLeft <= 0) {
            alSourceStop(v->source);
            // The state is changed before ApplyGain because that function scales by the fade only
            // while the voice is Stopping.
            v->state = PlaybackState::Stopped;
            ApplyGain(*v);  // the full level again for a later start
        } else {
            ApplyGain(*v);
        }
    }
}

void AudioSystem::Collect() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = *it->second;
        if (v.state != PlaybackState::Stopped) {
            // Preset to stopped, so a query that writes nothing ends the voice. Anything but
            // playing counts as finished.
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) v.state = PlaybackState::Stopped;
        }
        if (v.released && v.state == PlaybackState::Stopped) {
            auto id = it->first;
            // Moved on before Free erases the element, which would invalidate an iterator still
            // pointing at it.
            ++it;
            Free(id);
        } else {
            ++it;
        }
    }
}

void AudioSystem::Free(std::uint64_t id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    ALuint s = it->second->source;
    alSourceStop(s);
    // Detaching the buffer lets its bank delete it later.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    voices_.erase(it);
}

// ---- banks ----
void AudioSystem::LoadBank(std::unique_ptr<SoundBank> bank, bool loadSamples) {
    if (!bank) throw AudioError("no bank to load");
    AttachToPlayer();
    // A copy, because the bank is moved from below and may be destroyed before the name is last
    // used.
    const std::string name = bank->name();
    auto it = banks_.find(name);
    const bool fresh = it == banks_.end();
    // When a bank of this name is already loaded, that one is kept and gains a load, and the one
    // passed in is discarded.
    if (fresh) {
        auto b = std::make_unique<Bank>();
        b->bank = std::move(bank);
        // Starts at 0 because the increment at the end counts this load only once it has
        // succeeded.
        b->loads = 0;
        it = banks_.emplace(name, std::move(b)).first;
    }
    Bank& b = *it->second;
    if (loadSamples) {
        try {
            for (const auto& e : b.bank->events()) BufferFor(b, e);
        } catch (...) {
            // A new bank that fails is removed again. One that was loaded before stays, with its
            // count unchanged.
            if (fresh) UnloadBank(name, true);
            throw;
        }
    }
    ++b.loads;
}

bool AudioSystem::AddLoad(const std::string& name, bool loadSamples) {
    auto it = banks_.find(name);
    if (it == banks_.end()) return false;
    Bank& b = *it->second;
    // Buffers come first, so a sound that fails to load throws before the count goes up.
    if (loadSamples)
        for (const auto& e : b.bank->events()) BufferFor(b, e);
    ++b.loads;
    return true;
}

bool AudioSystem::UnloadBank(const std::string& name, bool all) {
    auto it = banks_.find(name);
    if (it == banks_.end()) return false;
    Bank* b = it->second.get();
    // After two loads the first unload only lowers the count and still returns true; the second
    // frees the bank. With all set, the count is ignored.
    if (!all && --b->loads > 0) return true;
    // Voices point into this bank, so they are cut off and freed before its buffers, even while
    // sounding.
    for (auto v = voices_.begin(); v != voices_.end();) {
        auto id = v->first;
        bool mine = v->second->bank == b;
        ++v;
        if (mine) Free(id);
    }
    for (auto& [file, buffer] : b->buffers) alDeleteBuffers(1, &buffer);
    banks_.erase(it);
    return true;
}

bool AudioSystem::SamplesLoaded(const std::string& name) const {
    auto it = banks_.find(name);
    if (it == banks_.end()) return false;
    // True for a bank without events, as nothing is left to load.
    for (const auto& e : it->second->bank->events())
        if (!it->second->buffers.count(e.file)) return false;
    return true;
}

std::vector<std::string> AudioSystem::LoadedBanks() const {
    std::vector<std::string> out;
    for (const auto& [name, b] : banks_) out.push_back(name);
    return out;
}

unsigned AudioSystem::BufferFor(Bank& b, const EventDescription& event) {
    // Each file is decoded and uploaded on first need, then served from this map.
    if (auto it = b.buffers.find(event.file); it != b.buffers.end()) return it->second;
    const SoundData& data = b.bank->Sound(event);
    // Clears any older error, so the check below speaks only for these calls.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // OpenAL places only mono sounds in space; a stereo one plays without regard to its position.
    ALenum format = data.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, data.samples.data(), static_cast<ALsizei>(data.samples.size() * sizeof(std::int16_t)),
                 data.sampleRate);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        throw AudioError("bank " + b.bank->name() + ": " + event.file + ": the mixer refused the sound (" +
                         alGetString(err) + ")");
    }
    b.buffers.emplace(event.file, buffer);
    b.bank->FreeSamples();  // the mixer holds its own copy now
    return buffer;
}

// ---- instances ----
EventInstance AudioSystem::CreateInstance(const std::string& eventPath) {
    AttachToPlayer();
    Bank* bank = nullptr;
    const EventDescription* event = nullptr;
    // The first bank in banks_ order that knows the path wins.
    for (auto& [name, b] : banks_)
        if ((event = b->bank->Find(eventPath))) {
            bank = b.get();
            break;
        }
    if (!event)
        throw AudioError("no event " + eventPath + (banks_.empty() ? " (no bank is loaded)" : " in the loaded banks"));
    // May decode now if the bank came without its samples. It runs before a source is made, so a
    // throw here leaves no source behind.
    ALuint buffer = BufferFor(*bank, *event);

    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // A context has a limited number of sources, and every instance holds one until it is freed.
    if (alGetError() != AL_NO_ERROR) throw AudioError("no free voice for " + eventPath);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, event->loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, event->minDistance);
    alSourcef(source, AL_MAX_DISTANCE, event->maxDistance);
    // OpenAL caps a source at gain 1 by default; the higher cap lets volumes above 1 be heard.
    alSourcef(source, AL_MAX_GAIN, kMaxGain);  // rolloff 1 and the origin are OpenAL's defaults

    auto v = std::make_unique<Voice>();
    // Ids only count up, so an old handle cannot reach a newer voice.
    v->id = nextId_++;
    v->bank = bank;
    v->event = event;
    v->source = source;
    ApplyGain(*v);
    std::uint64_t id = v->id;
    voices_.emplace(id, std::move(v));
    return EventInstance(id);
}

AudioSystem::Voice* AudioSystem::Find(std::uint64_t id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : it->second.get();
}

void AudioSystem::ApplyGain(Voice& v) {
    float fade = v.state == PlaybackState::Stopping && v.event->fadeOut > 0
                     ? static_cast<float>(std::clamp(v.fadeLeft / v.event->fadeOut, 0.0, 1.0))
                     : 1.f;
    // An event at 0.8, an instance at 0.5 and a fade half done give 0.8 * 0.5 * 0.5 = 0.2.
    alSourcef(v.source, AL_GAIN, std::clamp(v.event->volume * v.volume * fade, 0.f, kMaxGain));
}

// ---- EventInstance ----
namespace {
AudioSystem* System() { return AudioSystem::Instance(); }
}  // namespace

bool EventInstance::isValid() const { return System() && System()->Find(id_); }

void EventInstance::start() const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    if (!v) return;
    // A voice still sounding or fading starts over from the beginning.
    if (v->state != PlaybackState::Stopped) alSourceRewind(v->source);
    bool wasFading = v->state == PlaybackState::Stopping;
    v->state = PlaybackState::Playing;
    if (wasFading) a->ApplyGain(*v);  // back to the full level
    alSourcePlay(v->source);
}

void EventInstance::stop(bool allowFadeout) const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    if (!v || v->state == PlaybackState::Stopped) return;
    if (allowFadeout && v->event->fadeOut > 0) {
        // A second stop during a fade leaves it running; it does not restart the fade time.
        if (v->state == PlaybackState::Playing) {
            v->state = PlaybackState::Stopping;
            v->fadeLeft = v->event->fadeOut;
        }
        return;
    }
    // Reached without a fade-out, or when none is allowed; this also cuts short a fade in
    // progress.
    alSourceStop(v->source);
    bool wasFading = v->state == PlaybackState::Stopping;
    v->state = PlaybackState::Stopped;
    if (wasFading) a->ApplyGain(*v);
}

void EventInstance::release() const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    if (!v) return;
    v->released = true;
    // A voice still sounding is left for Collect to free when it ends. A looping one does not end
    // by itself, so it has to be stopped.
    if (v->state == PlaybackState::Stopped) a->Free(id_);
}

void EventInstance::setVolume(float volume) const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    // NaN and infinity are ignored and the old volume stays.
    if (!v || !std::isfinite(volume)) return;
    v->volume = std::clamp(volume, 0.f, kMaxGain);
    a->ApplyGain(*v);
}

float EventInstance::getVolume() const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    return v ? v->volume : 0.f;
}

void EventInstance::set3DAttributes(const glm::vec3& position) const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    if (!v) return;
    // Uses the same axis flip as the listener, so distances and sides agree.
    glm::vec3 p = ToAl(position);
    alSource3f(v->source, AL_POSITION, p.x, p.y, p.z);
}

bool EventInstance::isPlaying() const {
    PlaybackState s = getPlaybackState();
    // A voice that is fading out is still heard, so it counts as playing.
    return isValid() && (s == PlaybackState::Playing || s == PlaybackState::Stopping);
}

PlaybackState EventInstance::getPlaybackState() const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    // A sound that ends by itself shows as Stopped only after the next Collect.
    return v ? v->state : PlaybackState::Stopped;
}

std::string EventInstance::eventPath() const {
    auto* a = System();
    auto* v = a ? a->Find(id_) : nullptr;
    return v ? v->event->path : std::string();
}

}  // namespace kz9::engine
