/*
 * Holds the start-up's shared settings and the helpers that work on them. ResetStatics gives the
 * fields their starting values, derives the data paths and empties the cached package paths, which
 * are rebuilt from the device profile and the target on first use. The file helpers catch and log
 * failures instead of passing them on, so a caller learns of a failed read from an empty optional
 * and of a failed write only from the log. Leaving goes from ReleaseAndExit through the release
 * step to ExitApp, which picks the way out that fits the player's state.
 */
#include "startup/FirstUtil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "base/CompositeFormat.h"
#include "sdk/QvRelease.h"
#include "startup/FileOps.h"
#include "startup/FirstResource.h"
#include "base/Log.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

// A value outside 0 to 255 is refused, not cut to a byte: 256 would otherwise turn into 0
// unnoticed. An exception from the lookup is logged and gives the fallback too, so a reset cannot
// fail on a bad setting.
std::uint8_t SettingByte(const char* key, std::uint8_t fallback) {
    try {
        long long v = engine::BuildSettings::GetInt(key);
        if (v < 0 || v > 255) {
            Log::Error(std::string("build setting ") + key + " must be 0 to 255");
            return fallback;
        }
        return static_cast<std::uint8_t>(v);
    } catch (const std::exception& e) {
        Log::Error(std::string("build setting ") + key + ": " + e.what());
        return fallback;
    }
}

}  // namespace

void FirstUtil::ResetStatics() {
    LocalFirstVersion.clear();
    OutFirstVersion.clear();
    PackVersion.clear();
    OutVersion.clear();
    ServerFirstVersion.clear();
    ServerVersion.clear();
    LocalGameDefine.clear();
    Platform.clear();
    SDKName.clear();
    ApkUrl.clear();
    ApkId.clear();
    PackageName.clear();
    PriorityList.reset();
    GameDefineDic.clear();
    ServerlistUrl.clear();
    UpdateUrl.clear();
    LoadRootPath.clear();
    FontAb.reset();
    BgLoading.reset();
    NoCheck = 0;
    CheckYCCtr.clear();
    SpcType = 0;
    HotUpdateSize = 5;
    CtrPara1.clear();
    CtrPara2.clear();
    IsTestMode = false;
    PackState = 0;
    IsBakHost = 1;
    BakHost.clear();
    LoadRootPathBakHost.clear();
    CurrLang = "en";
    IsMultLang = false;
    Langs.clear();
    DefaultLang = "cn";
    CheckTxt.clear();
    IsInitPack = false;
    TargetPath.clear();
    IsShenHe = false;
    ScreenW = 0;
    ScreenH = 0;
    IsPcIn = false;
    ActionType = -1;
    LoginBgTag = 0;
    LoadingNum = 0;
    apmHost.clear();
    apmDnsIp.clear();
    eventUrl.clear();
    PackType = 0;
    UseIn = 0;
    IosParam.clear();
    CurrLangDic.clear();
    InitDataPaths();
    XorKey = SettingByte("startup.xorKey", 0);
    IsShowLog = true;
    StepLogList.clear();
    ExitHandler = nullptr;
    ReleaseInvoker = nullptr;
    // The cached paths must go as well, or the getters would keep returning those built for the
    // previous package or target.
    packagedNoTarget_.clear();
    packaged_.clear();
    packagedAB_.clear();
    msgBuffer_.clear();
}

KZ9_STATIC_RESET(FirstUtil) { FirstUtil::ResetStatics(); }

void FirstUtil::InitDataPaths() {
    OutDir = DataPath("out/");
    OutTmpPath = DataPath("out_tmp/");
}

// ---- paths ----


std::string FirstUtil::GetPackagedPathNoTarget() {
    // The package path is read once and then kept; a later change of the profile shows only after
    // ResetStatics.
    if (packagedNoTarget_.empty())
        packagedNoTarget_ = "jar:file://" + engine::Device::Profile().packagePath + "!/assets/";
    return packagedNoTarget_;
}

std::string FirstUtil::GetPackagedPath() {
    // GetTargetPath is asked only while the cache is empty, so the target has to be settled before
    // the first call.
    if (packaged_.empty()) packaged_ = GetPackagedPathNoTarget() + GetTargetPath() + "/";
    return packaged_;
}

std::string FirstUtil::GetPackagedPathABLoad() {
    if (packagedAB_.empty()) packagedAB_ = GetPackagedPathNoTarget() + GetTargetPath() + "/";
    return packagedAB_;
}

std::string FirstUtil::GetPackagedPathNoTargetReplace(const std::string& fileName) {
    // Only the file name is swapped for its stored name; the folder in front stays as it is.
    return GetPackagedPathNoTarget() + FirstResource::Replaced(fileName);
}

std::string FirstUtil::GetPackagedPathReplace(const std::string& fileName) {
    return GetPackagedPath() + FirstResource::Replaced(fileName);
}

std::string FirstUtil::GetPackagedPathABLoadReplace(const std::string& fileName) {
    return GetPackagedPathABLoad() + FirstResource::Replaced(fileName);
}

// ---- files ----


void FirstUtil::CreateFileDirectory(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent, and nothing is created for it.
    if (!parent.empty()) CreateDirectory(parent.string());
}

std::vector<std::string> FirstUtil::ReadAllLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Either character ends a line, so "a\r\n\r\nb" gives "a" and "b": the empty pieces
        // between them are dropped, and positions in the result are not line numbers of the file.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> FirstUtil::ReadAllText(const std::string& path) {
    try {
        std::error_code ec;
        // A missing file or a folder is an ordinary answer and is not logged, unlike a file that
        // exists but cannot be read. An empty file gives an empty string, not nullopt.
        if (!fs::is_regular_file(path, ec)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
        return std::move(ss).str();
    } catch (const std::exception& e) {
        Log::Exception(e);
        return std::nullopt;
    }
}

void FirstUtil::WriteOutText(const std::string& path, const std::string& text) {
    try {
        FileOps::ReplaceWrite(path, std::string_view(text));
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void FirstUtil::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    try {
        FileOps::ReplaceWrite(path, bytes);
        // Reached only when the replacement succeeded, since a failure jumps to the handler.
        WriteLog("WriteBuff: {0} ok!", {path});
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void FirstUtil::AppendLine(const std::string& msg) {
    msgBuffer_ += msg;
    msgBuffer_ += '\n';
}

// The buffer is not emptied, so each call replaces the file with all messages gathered since the
// last reset.
void FirstUtil::WriteMsg() { WriteOutText(OutDir + "testmsg.txt", msgBuffer_); }

void FirstUtil::WriteLog(const std::string& msg, const std::vector<std::string>& args) {
    if (!IsShowLog) return;
    // Without arguments the message is printed as it stands, so braces in it are not read as
    // placeholders.
    engine::Console::Info(args.empty() ? msg : CompositeFormat(msg, args));
}

// ---- checksums and transforms ----

std::array<std::uint32_t, 256> FirstUtil::MakeCRC32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Each round handles one bit, lowest first, with the reflected CRC-32 polynomial. For i =
        // 128 seven shifts leave 1, and the eighth round gives table[128] = 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

const std::array<std::uint32_t, 256>& FirstUtil::CRC32Table() {
    // A local static is built once, on first use, even when several threads arrive together.
    static const std::array<std::uint32_t, 256> table = MakeCRC32Table();
    return table;
}

// Changes the bytes in place. The same key applied again restores them, and key 0 leaves them as
// they are.
void FirstUtil::SimpleXor(std::span<std::uint8_t> bytes, std::uint8_t key) {
    for (auto& b : bytes) b ^= key;
}

std::string FirstUtil::SimpleStringXor(const std::string& text) {
    // Byte-wise on the UTF-8 text, so applying it twice always gives the text back.
    std::uint8_t key = SettingByte("startup.stringXorKey", 0);
    std::string out = text;
    for (auto& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ key);
    return out;
}

// ---- exit ----

namespace {
// Errors come back in ec instead of being thrown, so a folder that cannot be removed is logged and
// the exit still goes on.
void RemoveOut(const std::string& outDir) {
    std::error_code ec;
    if (fs::exists(outDir, ec)) {
        fs::remove_all(outDir, ec);
        if (ec) Log::Error("ExitApp: cannot remove " + outDir + ": " + ec.message());
    }
}
}  // namespace

// There are three ways out: a set ExitHandler replaces the real exit, a running player is asked to
// quit, and the process ends directly only when there is no player.
void FirstUtil::ExitApp(bool isRemoveOut) {
    if (ExitHandler) {
        if (isRemoveOut) RemoveOut(OutDir);
        ExitHandler();
        return;
    }
    if (auto* player = engine::Player::CurrentOrNull(); player && !player->quitRequested()) {
        // The quit moments (the scripts' OnApplicationQuit) may still write to out/; the folder goes
        // after them, as the last quit hook, so the next launch never finds a partial out/.
        if (isRemoveOut) player->AddQuitHook([dir = OutDir] { RemoveOut(dir); });
        player->Quit(0);
        return;
    }
    // Reached when a quit is already under way or no player exists; the folder is then removed at
    // once, without a quit hook.
    if (isRemoveOut) RemoveOut(OutDir);
    if (engine::Player::CurrentOrNull()) return;  // already quitting
    std::exit(0);
}

void FirstUtil::ReleaseAndExit(bool isRemoveOut) {
    // The flag is captured by value because the release step may call this after ReleaseAndExit
    // has returned.
    auto exit = [isRemoveOut] { ExitApp(isRemoveOut); };
    if (ReleaseInvoker) ReleaseInvoker(exit);
    else QvRelease::Run(exit);  // the SDK's "release", with a time-out
}

// ---- language ----

void FirstUtil::SetLang() {
    // DefaultLang decides which languages may be chosen at all: a German device gets "ge" under
    // "en" but "en" under "eu". A default other than "en", "eu" or "ru", including the initial
    // "cn", gives "en" whatever the device speaks.
    const std::string& lang = engine::Device::Profile().language;
    bool chinese = lang == "Chinese" || lang == "ChineseSimplified" || lang == "ChineseTraditional";
    if (DefaultLang == "en") {
        if (chinese) CurrLang = "cn";
        else if (lang == "German") CurrLang = "ge";
        else if (lang == "Thai") CurrLang = "th";
        else if (lang == "Vietnamese") CurrLang = "vn";
        else CurrLang = "en";
    } else if (DefaultLang == "eu") {
        CurrLang = chinese ? "cn" : "en";
    } else if (DefaultLang == "ru") {
        CurrLang = chinese ? "cn" : lang == "Russian" ? "ru" : "en";
    } else {
        CurrLang = "en";
    }
}

void FirstUtil::CheckLang(const std::string& lang) {
    static const char* const known[] = {"th", "vn", "cn", "ru", "ge"};
    for (const char* k : known)
        if (lang == k) {
            CurrLang = lang;
            return;
        }
    // "en" is not in the list because it ends up here anyway, together with unknown and empty
    // codes.
    CurrLang = "en";
}

std::string FirstUtil::GetFirstLangPath() {
    // Chinese uses the file at the top level even with several languages on; "ge" gives
    // "Langs/ge/FirstLang.txt".
    if (!IsMultLang || CurrLang == "cn") return "FirstLang.txt";
    return "Langs/" + CurrLang + "/FirstLang.txt";
}

// The map serves as a set: the 1 only marks presence, and naming a file twice changes nothing.
void FirstUtil::SetCurrLangFile(const std::string& fileName) { CurrLangDic[fileName] = 1; }

}  // namespace kz9
