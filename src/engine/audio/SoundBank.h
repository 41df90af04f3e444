#pragma once
// A sound bank: a manifest ("bank.json") naming events such as "event:/UI/Click", each with its sound
// file, loop flag, volume, 3D distances and fade-out, plus the sound files themselves. A bank is a
// folder or a packed bank (a zip holding the same files; docs/formats.md). Opening reads only the
// manifest; samples decode on demand, once per file, or all at once with DecodeAll.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/SoundData.h"

namespace kz9::engine {

struct EventDescription {
    std::string path;  // "event:/UI/Click"
    std::string file;  // relative path of the sound inside the bank
    bool loop = false;
    float volume = 1.f;
    float minDistance = 1.f;   // full volume up to here
    float maxDistance = 20.f;  // no further attenuation past here
    float fadeOut = 0.25f;     // seconds, for a stop that allows fading out
};

inline constexpr const char* kBankManifest = "bank.json";

// Parses manifest text; throws AudioError naming `origin` and the event (by index or path) at fault.
std::vector<EventDescription> ParseBankManifest(std::string_view json, const std::string& origin);

class SoundBank {
public:
    // A folder holding bank.json, or a packed bank file. Throws AudioError naming the source.
    static std::unique_ptr<SoundBank> Open(const std::filesystem::path& source, std::string name);
    // A packed bank's bytes; `origin` names it in errors.
    static std::unique_ptr<SoundBank> FromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string origin);
    ~SoundBank();

    const std::string& name() const { return name_; }
    const std::string& origin() const { return origin_; }
    const std::vector<EventDescription>& events() const { return events_; }
    const EventDescription* Find(std::string_view eventPath) const;

    // The decoded sound of an event's file. Throws AudioError "bank <name>: <file>: <why>".
    const SoundData& Sound(const EventDescription& event);
    void DecodeAll();
    bool IsDecoded(const std::string& file) const { return decoded_.count(file) != 0; }
    void FreeSamples() { decoded_.clear(); }

private:
    using Reader = std::function<std::vector<std::uint8_t>(const std::string& file)>;
    SoundBank(std::string name, std::string origin, Reader reader);
    void ReadManifest();

    std::string name_, origin_;
    Reader read_;  // a file's bytes; throws AudioError when missing
    std::vector<EventDescription> events_;
    std::map<std::string, SoundData> decoded_;
};

// What `kz9 pack bank` writes: the manifest and every sound it names, each decoded first so that a
// bank with a broken sound is refused with the file's name. Throws AudioError.
std::vector<std::uint8_t> PackBank(const std::filesystem::path& dir);

}  // namespace kz9::engine
