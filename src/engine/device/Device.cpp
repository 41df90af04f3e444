/*
 * Holds one process-wide set of device facts, overlays it from a JSON profile and sets up the
 * writable folder. LoadProfile starts from the facts in force at the time, so values from an
 * earlier load or from UseDataFolder last until a file names them. Both calls set dataPath, so
 * whichever runs last decides it. Both store their result as the final step, after the checks that
 * can throw.
 */
#include "engine/device/Device.h"
#include "engine/device/Screen.h"

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/StaticState.h"

namespace kz9::engine {
namespace {
// Built on the first call, so it exists even for code that runs while another file's statics are
// being set up. Reset and LoadProfile assign into this same object, so references to it stay
// valid.
DeviceProfile& P() {
    static DeviceProfile p;
    return p;
}

namespace json = boost::json;

// Checks the type of one JSON value and converts it. It refers to the caller's file name rather
// than copying it, so it must not outlive that string.
struct Reader {
    const std::string& file;
    // Being noreturn lets Int and Num end on a call to it without a return value.
    [[noreturn]] void Fail(const std::string& key, const char* what) const {
        throw std::runtime_error(file + ": \"" + key + "\" must be " + what);
    }
    std::string Str(const json::value& v, const std::string& key) const {
        if (!v.is_string()) Fail(key, "a string");
        return std::string(v.get_string());
    }
    // The range is checked before the cast, so narrowing to int loses nothing. 1080 passes; -1,
    // 1000001 and 1080.0 (stored as a double) fail.
    int Int(const json::value& v, const std::string& key) const {
        if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 1000000) return static_cast<int>(v.get_int64());
        if (v.is_uint64() && v.get_uint64() <= 1000000) return static_cast<int>(v.get_uint64());
        Fail(key, "a whole number from 0 to 1000000");
    }
    // Whole and fractional numbers both pass, so 440 and 440.5 are equally good.
    float Num(const json::value& v, const std::string& key) const {
        if (v.is_number()) return static_cast<float>(v.to_number<double>());
        Fail(key, "a number");
    }
    bool Bool(const json::value& v, const std::string& key) const {
        if (!v.is_bool()) Fail(key, "true or false");
        return v.get_bool();
    }
};
}  // namespace

DeviceProfile& Device::Profile() { return P(); }

void Device::Reset() { P() = DeviceProfile{}; }

void Device::LoadProfile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file + ": cannot read the device profile");
    std::ostringstream buf;
    // An empty file leaves the buffer empty, which the parser then reports as invalid JSON.
    buf << in.rdbuf();
    boost::system::error_code ec;
    // The error_code form lets the failure be rethrown with the file's name in it.
    json::value root = json::parse(buf.str(), ec);
    if (ec) throw std::runtime_error(file + ": not valid JSON: " + ec.message());
    if (!root.is_object()) throw std::runtime_error(file + ": the device profile must be a JSON object");

    // Fill a copy so that a bad field leaves the current facts untouched.
    DeviceProfile p = P();
    Reader r{file};
    for (auto& [k, v] : root.get_object()) {
        std::string key(k);
        if (key == "deviceId") p.deviceId = r.Str(v, key);
        else if (key == "model") p.model = r.Str(v, key);
        else if (key == "os") p.os = r.Str(v, key);
        else if (key == "language") p.language = r.Str(v, key);
        else if (key == "platform") p.platform = r.Str(v, key);
        else if (key == "packageId") p.packageId = r.Str(v, key);
        else if (key == "packagePath") p.packagePath = r.Str(v, key);
        else if (key == "dataPath") p.dataPath = r.Str(v, key);
        else if (key == "appVersion") p.appVersion = r.Str(v, key);
        else if (key == "screenWidth") p.screenWidth = r.Int(v, key);
        else if (key == "screenHeight") p.screenHeight = r.Int(v, key);
        else if (key == "touchCount") p.touchCount = r.Int(v, key);
        else if (key == "dpi") p.dpi = r.Num(v, key);
        else if (key == "developmentBuild") p.developmentBuild = r.Bool(v, key);
        else if (key == "reachability") {
            // The words are matched exactly, case included: "local" is accepted, "Local" is an
            // error.
            std::string s = r.Str(v, key);
            if (s == "local") p.reachability = Reachability::ViaLocalArea;
            else if (s == "carrier") p.reachability = Reachability::ViaCarrierData;
            else if (s == "none") p.reachability = Reachability::NotReachable;
            else r.Fail(key, "\"local\", \"carrier\" or \"none\"");
        } else {
            // Unknown keys are errors, so a misspelt field cannot silently leave its old value
            // standing.
            throw std::runtime_error(file + ": unknown device profile field \"" + key + "\"");
        }
    }
    P() = std::move(p);
}

void Device::UseDataFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    if (dir.empty()) throw std::runtime_error("the writable folder is not set");
    // Made absolute so that the stored path still holds if the working directory changes later.
    fs::path root = fs::absolute(dir);
    // "out/" and "out_tmp/" are left to the start-up: a missing download folder is how it knows this is
    // the first launch on the device.
    for (const fs::path& p : {root, root / "log"}) {
        std::error_code ec;
        // An existing folder is no error: the call then returns false with ec clear, which is why
        // its result is ignored and ec is tested instead.
        fs::create_directories(p, ec);
        if (ec || !fs::is_directory(p))
            throw std::runtime_error(p.string() + ": cannot create the folder" + (ec ? ": " + ec.message() : ""));
    }
    P().dataPath = root.string();
}

// Device::Reset covers the profile alone, so the screen's sleep timeout is put back separately.
KZ9_STATIC_RESET(Device) {
    Device::Reset();
    Screen::sleepTimeout = Screen::SystemSetting;
}

}  // namespace kz9::engine
