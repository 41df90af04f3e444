/*
 * Plays sound events and loads banks for callers that hold only an integer key or a bank name.
 * Play requests go through Start, which turns an AudioError into a log line and an invalid
 * instance. Keyed ones then go to Remember, which puts the new instance in _eventDic and moves a
 * predecessor that still plays to _unowned. StopEvent clears a key from both maps.
 */
#include "scripting/FmodUtil.h"

#include <filesystem>

#include "engine/audio/AudioError.h"
#include "engine/audio/AudioSystem.h"
#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/web/PackageReader.h"
#include "base/Log.h"

namespace kz9 {
namespace fs = std::filesystem;
using engine::AudioError;
using engine::AudioSystem;
using engine::EventInstance;

KZ9_STATIC_RESET(FmodUtil) { FmodUtil::ResetStatics(); }

namespace {

// A bank name stays inside the bank folders: relative, no "..".
bool SafeBankName(const std::string& name) {
    // Whole path parts are compared, so "ui/main" and "a..b" pass, while "ui/../main", "/main" and
    // an empty name are refused.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(name))
        if (part == ".." || part == ".") return false;
    return true;
}

std::unique_ptr<engine::SoundBank> FindBank(const std::string& name) {
    const std::string file = name + ".bank";
    const auto& profile = engine::Device::Profile();
    // The file checks take an error code instead of throwing, so a path that cannot be examined
    // counts as absent and the search moves on.
    std::error_code ec;
    if (!profile.dataPath.empty()) {
        fs::path downloaded = fs::path(profile.dataPath) / "out" / "Banks";
        if (fs::is_regular_file(downloaded / file, ec)) return engine::SoundBank::Open(downloaded / file, name);
        if (fs::is_directory(downloaded / name, ec)) return engine::SoundBank::Open(downloaded / name, name);
    }
    if (!profile.packagePath.empty()) {
        engine::JarUrl entry{profile.packagePath, "assets/Banks/" + file};
        std::string error;
        if (auto bytes = engine::ReadPackageEntry(entry, &error))
            return engine::SoundBank::FromBytes(std::move(*bytes), name, profile.packagePath + "!/" + entry.entry);
    }
    // LoadBank catches this and logs it, so the text names both places searched.
    throw AudioError("no bank " + name + " (looked for out/Banks/" + file + " in the writable folder and assets/Banks/" +
                     file + " in the package)");
}

}  // namespace

EventInstance FmodUtil::Start(const std::string& path, const glm::vec3& position, const char* caller) {
    try {
        EventInstance e = AudioSystem::Ensure().CreateInstance(path);
        // The position is set before the start, so the sound does not begin somewhere else.
        // Exceptions other than AudioError pass through to the caller.
        e.set3DAttributes(position);
        e.start();
        return e;
    } catch (const AudioError& e) {
        Log::Error(std::string("FmodUtil.") + caller + ": " + e.what());
        return {};
    }
}

void FmodUtil::Remember(int key, const EventInstance& instance) {
    // Finished instances of every key are dropped here; otherwise they would stay in the map until
    // their own key is stopped.
    std::erase_if(_unowned, [](const auto& kv) { return !kv.second.isValid(); });
    if (auto it = _eventDic.find(key); it != _eventDic.end()) {
        const EventInstance& earlier = it->second;
        if (earlier.isPlaying()) {
            engine::Console::Warning("FmodUtil: key " + std::to_string(key) + " taken again while " + earlier.eventPath() +
                      " still plays; it goes on and stops with the key");
            // A multimap, since one key can gather several: after three looping plays under key 7,
            // the third is in _eventDic, the first two are here, and UnownedCount(7) gives 2.
            _unowned.emplace(key, earlier);
        } else {
            earlier.release();
        }
    }
    _eventDic[key] = instance;
}

void FmodUtil::Play(const std::string& path, int key, const glm::vec3& position) {
    EventInstance e = Start(path, position, "Play");
    // A failed start changes nothing under the key: the instance kept earlier stays and can still
    // be stopped.
    if (e.isValid()) Remember(key, e);
}

void FmodUtil::PlayOneShot(const std::string& path, float volume, const glm::vec3& position) {
    EventInstance e = Start(path, position, "PlayOneShot");
    e.release();
    e.setVolume(volume);  // a released instance stays valid while it plays
}

void FmodUtil::PlayOneShot1(const std::string& path, int key, float volume, const glm::vec3& position) {
    EventInstance e = Start(path, position, "PlayOneShot1");
    if (!e.isValid()) return;
    e.release();
    e.setVolume(volume);
    // The kept instance is already released and turns invalid when it ends, while its entry
    // remains. That is why StopEvent and SetVolume test isValid first.
    Remember(key, e);
}

void FmodUtil::StopEvent(int key, bool allowFadeout) {
    if (auto it = _eventDic.find(key); it != _eventDic.end()) {
        if (it->second.isValid()) {
            it->second.stop(allowFadeout);
            it->second.release();
        }
        _eventDic.erase(it);
    }
    // Instances displaced under this key stop as well; a looping one would otherwise have no key
    // left to end it.
    auto [from, to] = _unowned.equal_range(key);
    for (auto it = from; it != to; ++it) {
        it->second.stop(allowFadeout);
        it->second.release();
    }
    _unowned.erase(from, to);
}

void FmodUtil::SetVolume(int key, float value) {
    // Only the kept instance changes; unowned ones under the same key go on at their own volume.
    if (auto it = _eventDic.find(key); it != _eventDic.end() && it->second.isValid()) it->second.setVolume(value);
}

void FmodUtil::LoadBank(const std::string& bankName, bool loadSamples) {
    try {
        if (!SafeBankName(bankName)) throw AudioError("\"" + bankName + "\" is not a bank name");
        auto& audio = AudioSystem::Ensure();
        // FindBank runs only when AddLoad returns false, so a repeated load that AddLoad accepts
        // does not search the disk or the package again.
        if (!audio.AddLoad(bankName, loadSamples)) audio.LoadBank(FindBank(bankName), loadSamples);
    } catch (const AudioError& e) {
        Log::Error(std::string("FmodUtil.LoadBank: ") + e.what());
    }
}

void FmodUtil::UnloadBank(const std::string& bankName, bool isSure) {
    // Unlike loading, this does not ask for the audio system to be set up; without one, the caller
    // gets the same warning as for an unknown bank.
    auto* audio = AudioSystem::Instance();
    if (!audio || !audio->UnloadBank(bankName, isSure)) engine::Console::Warning("FmodUtil.UnloadBank: the bank " + bankName + " is not loaded");
}

EventInstance FmodUtil::Kept(int key) {
    // find rather than [], so that asking about an unused key does not add an entry for it.
    auto it = _eventDic.find(key);
    return it == _eventDic.end() ? EventInstance() : it->second;
}

std::size_t FmodUtil::UnownedCount(int key) {
    std::size_t n = 0;
    auto [from, to] = _unowned.equal_range(key);
    // Adds 1 for each instance that is still valid; ended ones may remain in the map until the
    // next Remember.
    for (auto it = from; it != to; ++it) n += it->second.isValid();
    return n;
}

void FmodUtil::ResetStatics() {
    _eventDic.clear();
    _unowned.clear();
}

}  // namespace kz9
