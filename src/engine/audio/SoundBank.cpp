/*
 * Turns a folder or a packed archive into a bank of events whose sounds decode on demand. Both
 * sources end up behind one reader function that maps a file name to bytes, so the manifest and
 * the sounds load the same way from either. The manifest is read and checked in full before a bank
 * is handed out, and decoded sounds are kept by file name. Packing opens a folder as a bank first,
 * so it applies the same checks before writing the archive.
 */
#include "engine/audio/SoundBank.h"

#include <boost/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/AssetArchive.h"
#include "engine/audio/AudioError.h"

namespace kz9::engine {
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// A packed sound is compressed or short: a quarter of a GiB is far past any real one.
constexpr std::uint64_t kMaxBankFileBytes = std::uint64_t{1} << 28;

// A file named by a manifest stays inside its bank.
bool SafeRelative(const std::string& file) {
    if (file.empty() || file.front() == '/' || file.find('\\') != std::string::npos) return false;
    // Compares whole path components, so "a..b.ogg" passes while "sfx/../x.ogg" is refused.
    for (const auto& part : fs::path(file))
        if (part == "..") return false;
    return true;
}

// Both bounds are inclusive. The finite check comes first because a NaN would pass both
// comparisons.
float Number(const json::value& v, const std::string& where, const char* key, float lo, float hi) {
    if (!v.is_number()) throw AudioError(where + ": \"" + key + "\" is not a number");
    double d = v.to_number<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
        throw AudioError(where + ": \"" + key + "\" is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return static_cast<float>(d);
}

// Keys may come in any order, so the checks that need a whole event wait until the loop ends.
// Optional keys left out keep the defaults of EventDescription.
EventDescription ParseEvent(const json::value& v, const std::string& where) {
    if (!v.is_object()) throw AudioError(where + ": an event is a JSON object");
    EventDescription e;
    bool havePath = false, haveFile = false;
    for (const auto& kv : v.as_object()) {
        std::string key(kv.key());
        const json::value& val = kv.value();
        if (key == "path") {
            if (!val.is_string()) throw AudioError(where + ": \"path\" is not a string");
            e.path = std::string(val.as_string());
            havePath = true;
        } else if (key == "file") {
            if (!val.is_string()) throw AudioError(where + ": \"file\" is not a string");
            e.file = std::string(val.as_string());
            haveFile = true;
        } else if (key == "loop") {
            if (!val.is_bool()) throw AudioError(where + ": \"loop\" is not true or false");
            e.loop = val.as_bool();
        } else if (key == "volume") {
            e.volume = Number(val, where, "volume", 0, 10);
        } else if (key == "minDistance") {
            e.minDistance = Number(val, where, "minDistance", 1e-3f, 1e6f);
        } else if (key == "maxDistance") {
            e.maxDistance = Number(val, where, "maxDistance", 1e-3f, 1e6f);
        } else if (key == "fadeOut") {
            e.fadeOut = Number(val, where, "fadeOut", 0, 60);
        } else {
            // Refusing unknown keys means a misspelt "fadeout" is an error instead of a silent
            // default fade.
            throw AudioError(where + ": unknown key \"" + key + "\"");
        }
    }
    if (!havePath) throw AudioError(where + ": no \"path\"");
    // The prefix is 7 characters long, so a path of exactly that size names no event: "event:/"
    // fails, "event:/ui/click" passes.
    if (e.path.rfind("event:/", 0) != 0 || e.path.size() == 7)
        throw AudioError(where + ": the path \"" + e.path + "\" does not start with event:/");
    if (!haveFile) throw AudioError(where + " (" + e.path + "): no \"file\"");
    if (!SafeRelative(e.file)) throw AudioError(where + " (" + e.path + "): the file \"" + e.file + "\" is not a path inside the bank");
    // Also catches a single distance that conflicts with the other one's default.
    if (e.maxDistance < e.minDistance) throw AudioError(where + " (" + e.path + "): maxDistance is below minDistance");
    return e;
}

std::vector<std::uint8_t> ReadDiskFile(const fs::path& file, const std::string& shownAs) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AudioError(shownAs + ": cannot read the file");
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// Accepts an object whose only key is "events". An empty array is valid here and gives no events;
// PackBank is stricter.
std::vector<EventDescription> ParseBankManifest(std::string_view text, const std::string& origin) {
    const std::string where = origin + ": " + kBankManifest;
    boost::system::error_code ec;
    json::value root = json::parse(json::string_view(text.data(), text.size()), ec);
    if (ec) throw AudioError(where + ": not JSON (" + ec.message() + ")");
    if (!root.is_object()) throw AudioError(where + ": the manifest is a JSON object");
    const json::value* list = nullptr;
    for (const auto& kv : root.as_object()) {
        if (kv.key() != "events") throw AudioError(where + ": unknown key \"" + std::string(kv.key()) + "\"");
        list = &kv.value();
    }
    if (!list || !list->is_array()) throw AudioError(where + ": \"events\" is missing or not an array");
    std::vector<EventDescription> events;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list->as_array().size(); ++i) {
        events.push_back(ParseEvent(list->as_array()[i], where + ": events[" + std::to_string(i) + "]"));
        // Find looks events up by path alone, so a second entry with the same path could never be
        // reached. Two events may still share one file.
        if (!seen.insert(events.back().path).second)
            throw AudioError(where + ": the event " + events.back().path + " is listed twice");
    }
    return events;
}

SoundBank::SoundBank(std::string name, std::string origin, Reader reader)
    : name_(std::move(name)), origin_(std::move(origin)), read_(std::move(reader)) {}

SoundBank::~SoundBank() = default;

// Needs the reader in place, so the factories call it right after construction. The view borrows
// from bytes, which outlives the parse.
void SoundBank::ReadManifest() {
    auto bytes = read_(kBankManifest);
    events_ = ParseBankManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), origin_);
}

std::unique_ptr<SoundBank> SoundBank::Open(const fs::path& source, std::string name) {
    std::error_code ec;
    // With an error code, a failed lookup answers false instead of throwing, so a missing source
    // falls through to the "no such bank" error below.
    if (fs::is_directory(source, ec)) {
        std::string origin = source.string();
        fs::path dir = source;
        // The reader outlives this call inside the bank, so it captures the folder and origin by
        // value.
        std::unique_ptr<SoundBank> bank(new SoundBank(std::move(name), origin, [dir, origin](const std::string& file) {
            fs::path p = dir / file;
            std::error_code e;
            if (!fs::is_regular_file(p, e)) throw AudioError(origin + ": " + file + ": no such file in the bank");
            return ReadDiskFile(p, origin + ": " + file);
        }));
        bank->ReadManifest();
        return bank;
    }
    if (!fs::is_regular_file(source, ec)) throw AudioError(source.string() + ": no such bank");
    return FromBytes(ReadDiskFile(source, source.string()), std::move(name), source.string());
}

// The reader holds a shared pointer to the archive, which keeps the packed bytes available for
// sounds decoded long after this returns.
std::unique_ptr<SoundBank> SoundBank::FromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string origin) {
    std::string error;
    std::shared_ptr<AssetArchive> zip = AssetArchive::OpenMemory(std::move(bytes), 0, &error);
    if (!zip) throw AudioError(origin + ": not a packed bank (" + error + ")");
    std::unique_ptr<SoundBank> bank(new SoundBank(std::move(name), origin, [zip, origin](const std::string& file) {
        for (const auto& info : zip->List()) {
            // Entries are matched by info.entry but read by info.name, the key ReadBytes takes.
            if (info.entry != file) continue;
            // The size is what the entry declares; refuse a lie before anything is reserved for it.
            if (info.size > kMaxBankFileBytes)
                throw AudioError(origin + ": " + file + ": larger than the largest file a bank may hold");
            if (auto b = zip->ReadBytes(info.name)) return std::move(*b);
            throw AudioError(origin + ": " + file + ": cannot read the entry (" + zip->lastError() + ")");
        }
        throw AudioError(origin + ": " + file + ": no such file in the bank");
    }));
    bank->ReadManifest();
    return bank;
}

// The result points into the bank's own event list, so it must not be used after the bank is gone.
// Null means no event has exactly this path.
const EventDescription* SoundBank::Find(std::string_view eventPath) const {
    for (const auto& e : events_)
        if (e.path == eventPath) return &e;
    return nullptr;
}

// The cache key is the file, so events sharing one sound decode it once. A failed read or decode
// throws before anything is stored, and the next call tries again.
const SoundData& SoundBank::Sound(const EventDescription& event) {
    if (auto it = decoded_.find(event.file); it != decoded_.end()) return it->second;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_(event.file);
    } catch (const AudioError& e) {
        // Readers know only their origin; adding the bank name gives read errors the same prefix
        // as decode errors.
        throw AudioError("bank " + name_ + ": " + e.what());
    }
    SoundData data = DecodeSound(bytes, "bank " + name_ + ": " + event.file);
    return decoded_.emplace(event.file, std::move(data)).first->second;
}

// Stops at the first sound that fails; those decoded before it stay cached.
void SoundBank::DecodeAll() {
    for (const auto& e : events_) Sound(e);
}

std::vector<std::uint8_t> PackBank(const fs::path& dir) {
    fs::path named = dir.filename().empty() ? dir.parent_path() : dir;  // "ui/" is the bank ui
    auto bank = SoundBank::Open(dir, named.filename().string());
    if (bank->events().empty()) throw AudioError(dir.string() + ": " + kBankManifest + " lists no events");
    // Decoding everything here makes a missing or broken sound fail at packing time instead of at
    // play time. The decoded data is not written; the archive gets the original files.
    bank->DecodeAll();
    ArchiveWriter w;
    w.AddFile(kBankManifest, dir / kBankManifest);
    std::set<std::string> files;
    // The set adds a file shared by several events only once. Files in the folder that no event
    // names are left out of the pack.
    for (const auto& e : bank->events())
        if (files.insert(e.file).second) w.AddFile(e.file, dir / e.file);
    return w.ToBytes();
}

}  // namespace kz9::engine
