#pragma once
// Device and app facts. A profile file (JSON) gives any of the fields; the rest keep their defaults.
//   { "deviceId": "...", "model": "...", "os": "Android OS 13 / API-33", "language": "English",
//     "reachability": "local" | "carrier" | "none", "screenWidth": 1080, "screenHeight": 2400,
//     "packageId": "com.example.game", "developmentBuild": false, "touchCount": 0,
//     "platform": "Android", "dpi": 440 }
#include <string>

namespace kz9::engine {

enum class Reachability { NotReachable = 0, ViaCarrierData = 1, ViaLocalArea = 2 };

struct DeviceProfile {
    std::string dataPath;          // the writable folder (set from --data)
    std::string packagePath;       // the installed package (a zip); empty = none
    std::string packageId = "com.kz9.game";
    std::string deviceId = "00000000-0000-0000-0000-000000000000";
    std::string model = "kz9 desktop";
    std::string os = "Linux";
    std::string language = "English";  // the system language's English name
    std::string platform = "Android";  // the platform folder name of archives
    Reachability reachability = Reachability::ViaLocalArea;
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 440;
    int touchCount = 0;
    bool developmentBuild = false;
    std::string appVersion = "1.0.0";
};

class Device {
public:
    static DeviceProfile& Profile();           // the current facts (mutable for tests and the CLI)
    // Reads a profile file over the defaults. Throws std::runtime_error naming the file on failure.
    static void LoadProfile(const std::string& file);
    static void Reset();                       // back to the defaults
    // Makes `dir` the writable folder: creates it with "log/" and sets Profile().dataPath. The download
    // folders ("out/", "out_tmp/") are the start-up's to create. Throws std::runtime_error naming the
    // folder on failure.
    static void UseDataFolder(const std::string& dir);
    static int touchCount() { return Profile().touchCount; }
    static void set_touchCount(int n) { Profile().touchCount = n; }
};

}  // namespace kz9::engine
