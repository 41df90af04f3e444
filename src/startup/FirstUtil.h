#pragma once
// Static start-up state and the path, file, checksum and exit helpers every subsystem uses. The
// scripts see every public field and operation under the same names.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/FirstUtilState.h"

namespace kz9::engine {
class AssetArchive;
class RawImage;
class RectTransform;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

// The static state itself lives in the base target (base/FirstUtilState.h), so the subsystems below
// the start-up read it without depending on it.
struct FirstUtil : FirstUtilState {

    // Back to the defaults: the fields above, the cached packaged paths, the text buffer, the exit
    // hooks; OutDir/OutTmpPath from the device's writable folder; XorKey from the build settings.
    // Call again after the writable folder or the settings change (the CLI does, after --data).
    static void ResetStatics();
    // OutDir and OutTmpPath from the device's current writable folder; call after the folder is set
    // (Device::UseDataFolder) when the statics were reset before it.
    static void InitDataPaths();

    // ---- paths ----
    static std::string GetPackagedPathNoTarget();  // "jar:file://<package>!/assets/"
    static std::string GetPackagedPath();          // ... + "Android/"
    static std::string GetPackagedPathABLoad();
    static std::string GetPackagedPathNoTargetReplace(const std::string& fileName);
    static std::string GetPackagedPathReplace(const std::string& fileName);
    static std::string GetPackagedPathABLoadReplace(const std::string& fileName);
    static std::string GetTargetPath() { return "Android"; }
    static std::string OutFilePrefix() { return "file://"; }
    static bool BUILD_EDITOR() { return false; }
    static bool BUILD_ANDROID() { return true; }
    static bool BUILD_IOS() { return false; }
    static bool BUILD_STANDALONE() { return false; }

    // ---- files (never throw: failures are logged and give nothing) ----
    static void CreateFileDirectory(const std::string& path);
    static std::vector<std::string> ReadAllLines(std::string_view text);
    static std::optional<std::string> ReadAllText(const std::string& path);
    // Replace the file at the absolute path (temporary file renamed over it).
    static void WriteOutText(const std::string& path, const std::string& text);
    static void WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes);
    static void AppendLine(const std::string& msg);
    static void WriteMsg();  // the buffer to OutDir + "testmsg.txt"
    static void WriteLog(const std::string& msg, const std::vector<std::string>& args = {});

    // ---- checksums and transforms ----
    static std::array<std::uint32_t, 256> MakeCRC32Table();
    static const std::array<std::uint32_t, 256>& CRC32Table();
    static std::uint32_t CRC32(std::span<const std::uint8_t> bytes);
    static std::string CRC32string(std::span<const std::uint8_t> bytes);  // lower hex, no padding
    static std::string CRC32file(const std::string& path);  // "" when the file cannot be read
    static void SimpleXor(std::span<std::uint8_t> bytes, std::uint8_t key);
    static std::string SimpleStringXor(const std::string& text);
    static void _MaskData(std::span<std::uint8_t> bytes);

    // ---- start-up step records (telemetry/StepLog.cpp) ----
    static void AddStepLog(const std::string& text);
    static void SendStepLogList();

    // ---- exit ----
    // Deletes OutDir when asked, then ends the run through ExitHandler (the CLI sets one that ends
    // the process); without one, the current Player quits with exit code 0, and without a Player the
    // process exits.
    static void ExitApp(bool isRemoveOut);
    // Asks the SDK to "release", then ExitApp once it answers (whatever the answer), or after the
    // sdk.releaseTimeout when it never does.
    static void ReleaseAndExit(bool isRemoveOut);
    static inline std::function<void()> ExitHandler;
    // Replaces the SDK's release (tests): call `done` when the release is over.
    static inline std::function<void(std::function<void()> done)> ReleaseInvoker;

    // ---- language (multi-language packages) ----
    static void SetLang();
    static void CheckLang(const std::string& lang);
    static std::string GetFirstLangPath();
    static void SetCurrLangFile(const std::string& fileName);

    // ---- loading screen (startup/FirstLoadingView.cpp) ----
    // Fits the full-screen background to the screen's aspect ratio against the UI root `uiRoot`
    // (UpdateWork's UIParent; the picture's root canvas when null).
    static void SetLoadingBgSize(engine::RawImage* picture, engine::RectTransform* uiRoot = nullptr);

private:
    static inline std::string packagedNoTarget_;
    static inline std::string packaged_;
    static inline std::string packagedAB_;
    static inline std::string msgBuffer_;
};

}  // namespace kz9
