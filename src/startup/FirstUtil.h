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

#include "engine/core/NullableString.h"

namespace kz9::engine {
class AssetArchive;
class RawImage;
class RectTransform;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

struct FirstUtil {
    // ---- constants ----
    static constexpr const char* LangKey = "LangKey";
    static constexpr const char* UIDKey = "UIDKey";
    static constexpr const char* ScreenKey = "ScreenKey";
    static constexpr const char* UseInTag = "UseInTag";
    static constexpr int GAME_SCREEN_WIDTH = 720;
    static constexpr int GAME_SCREEN_HEIGHT = 1440;

    // ---- start-up state (defaults restored by ResetStatics) ----
    static inline std::string LocalFirstVersion;
    static inline std::string OutFirstVersion;
    static inline std::string PackVersion;
    static inline std::string OutVersion;
    static inline std::string ServerFirstVersion;
    static inline std::string ServerVersion;
    static inline std::string LocalGameDefine;
    static inline std::string Platform;
    static inline std::string SDKName;
    static inline std::string ApkUrl;
    static inline std::string ApkId;
    static inline std::string PackageName;
    static inline std::optional<std::vector<std::string>> PriorityList;
    static inline std::map<std::string, std::string> GameDefineDic;
    // Empty means "none" for the string fields the start-up fills later.
    static inline engine::NullableString ServerlistUrl;
    static inline engine::NullableString UpdateUrl;
    static inline engine::NullableString LoadRootPath;
    static inline std::shared_ptr<engine::AssetArchive> FontAb;
    static inline std::shared_ptr<engine::Texture> BgLoading;
    static inline int NoCheck = 0;
    static inline std::string CheckYCCtr;
    static inline int SpcType = 0;
    static inline int HotUpdateSize = 5;
    static inline engine::NullableString CtrPara1;
    static inline engine::NullableString CtrPara2;
    static inline bool IsTestMode = false;
    static inline int PackState = 0;  // 0 folder matched, 1 folder created, 2 package changed
    static inline int IsBakHost = 1;
    static inline std::string BakHost;
    static inline engine::NullableString LoadRootPathBakHost;
    static inline std::string CurrLang = "en";
    static inline bool IsMultLang = false;
    static inline engine::NullableString Langs;
    static inline std::string DefaultLang = "cn";
    static inline engine::NullableString CheckTxt;
    static inline bool IsInitPack = false;
    static inline std::string TargetPath;
    static inline bool IsShenHe = false;
    static inline int ScreenW = 0;
    static inline int ScreenH = 0;
    static inline bool IsPcIn = false;
    static inline int ActionType = -1;
    static inline int LoginBgTag = 0;
    static inline int LoadingNum = 0;
    static inline std::string apmHost;
    static inline engine::NullableString apmDnsIp;
    static inline engine::NullableString eventUrl;
    static inline int PackType = 0;
    static inline int UseIn = 0;
    static inline engine::NullableString IosParam;
    static inline std::map<std::string, int> CurrLangDic;
    static inline std::string OutDir;      // writable folder + "out/"
    static inline std::string OutTmpPath;  // writable folder + "out_tmp/"
    static inline std::uint8_t XorKey = 0;
    static inline bool IsShowLog = true;
    // Start-up step timeline: "<step>===<seconds since app start>".
    static inline std::vector<std::string> StepLogList;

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
    // The writable folder joined with `part` by the platform's join rule.
    static std::string DataPath(const std::string& part);

    // ---- files (never throw: failures are logged and give nothing) ----
    static void CreateDirectory(const std::string& path);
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
    // Asks the SDK to release through ReleaseInvoker, then ExitApp once it answers (whatever the
    // answer). Without an invoker the exit follows at once.
    static void ReleaseAndExit(bool isRemoveOut);
    static inline std::function<void()> ExitHandler;
    // Set by the SDK bridge: invoke "release" and call `done` when its callback arrives.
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
