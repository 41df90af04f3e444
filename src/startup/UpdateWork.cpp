// The start-up sequence: local files, loading screen, server check, first script archive, hand-off.
// Every step issues one request and yields until it is done, so the next step runs in a later frame.
#include "startup/UpdateWork.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/crash/CrashReporter.h"
#include "engine/device/Device.h"
#include "engine/device/Screen.h"
#include "engine/graphics/Camera.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/RectTransform.h"
#include "engine/store/Prefs.h"
#include "engine/web/PackageReader.h"
#include "engine/web/WebRequest.h"
#include "scripting/AndroidActionHandler.h"
#include "sdk/QvSDK.h"
#include "scripting/MainLua.h"
#include "base/CompositeFormat.h"
#include "startup/ContentSignature.h"
#include "startup/FileOps.h"
#include "startup/FirstLang.h"
#include "startup/FirstLoadingView.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"
#include "startup/ReplaceList.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9 {
namespace {

constexpr int kTimeout = 60;

// Other kinds of result become "", so callers can't tell a failed read from an empty file.
std::string TextOf(const UpdateWork::WebData& data) {
    if (auto* s = std::get_if<std::string>(&data)) return *s;
    return {};
}

// A failed local read whose file or package entry does not exist (rather than one that is unreadable).
bool IsAbsentLocalFile(const engine::WebRequest& request) {
    // A package entry can't be looked up on disk, so the reader's error text decides: it has to
    // start with "no entry ".
    if (engine::ParseJarUrl(request.url()))
        return request.errorDetail().rfind("no entry ", 0) == 0;
    if (auto path = engine::ParseFileUrl(request.url())) {
        std::error_code ec;
        return !std::filesystem::exists(*path, ec);
    }
    // Neither a package nor a file URL: not counted as absent, so the failure is reported as an
    // error.
    return false;
}

// Why a finished request failed, in the words a person reads ("" when it did not).
std::string FailureOf(const engine::WebRequest& request) {
    // For example, an HTTP error "404 Not Found" becomes "HTTP 404 Not Found", while text already
    // starting with "HTTP" stays as it is. A differing detail follows in parentheses, and if both
    // texts are empty the kind of failure is named instead.
    if (request.succeeded()) return {};
    std::string why = request.error();
    if (request.isHttpError() && why.rfind("HTTP", 0) != 0) why = "HTTP " + why;
    if (!request.errorDetail().empty() && request.errorDetail() != why) why += " (" + request.errorDetail() + ")";
    return why.empty() ? std::string(engine::ToString(request.failure())) : why;
}

}  // namespace

// From here until WorkerFunction asks for check.txt, Update watches for the many-finger touch.
UpdateWork::UpdateWork() { _listnerInput = true; }
UpdateWork::~UpdateWork() = default;

// The value is kept even while there is no loading screen to show it.
void UpdateWork::SetProcessPercent(float percent) {
    _processPercent = percent;
    if (_loadingView) _loadingView->SetLoadPercent(percent);
}

void UpdateWork::SetInfoTips(const std::string& text) {
    if (_loadingView) _loadingView->SetLoadInfo(text);
}

// ---- creation ----

void UpdateWork::Awake() {
    SingletonBehaviour<UpdateWork>::Awake();
    engine::Screen::sleepTimeout = engine::Screen::NeverSleep;
    gameObject().AddComponent<AndroidActionHandler>();
    FirstRecordMsg::Init();
    engine::CrashReporter::Init(engine::BuildSettings::Get("startup.crashAppId"));
    engine::CrashReporter::EnableExceptionHandler();
    // The host's own call: no answer route is set up for it.
    QvSDKApi<QvSDKClient>::invoke(std::string("adaptCutout"));
    // Comes last, so the message record and the crash reporter are initialised before the first
    // file is read.
    StartRoutine(InitInfos());
}

void UpdateWork::OnDestroy() { SingletonBehaviour<UpdateWork>::OnDestroy(); }

// Runs the same chain as Awake, from the local files onward, without adding the components or
// initialising the reporters again.
void UpdateWork::StartInitInfos() { StartRoutine(InitInfos()); }

// Overwrites *out in every case, with "" after a failed read, so callers can reuse one string
// without clearing it. The write happens after the wait, so out has to outlive it: callers pass a
// local of the awaiting routine or a FirstUtil static. Without ifMissing, an absent file is
// reported like any other failure.
engine::Routine UpdateWork::ReadLocalText(std::string url, bool isXor, std::string* out, const char* ifMissing) {
    auto request = GetWebRequest(url, LoadType::Text, isXor, true, kTimeout);
    request->Send();
    co_await request;
    // Has to be worked out before the next statement moves the request away. 0 is passed when the
    // absence has already been told, in place of the message type for a failed read.
    const int msgType = ifMissing && ToldMissing(*request, ifMissing) ? 0 : MsgType::LoadLocalFileFail;
    *out = TextOf(GetWebData(std::move(request), LoadType::Text, isXor, msgType));
}

// An optional file that is simply not there is no failure: one information line says what the
// start-up uses instead, and no error or telemetry record follows. A file that is there but cannot
// be read or used is still an error.
bool UpdateWork::ToldMissing(const engine::WebRequest& request, const char* fallback) {
    // False means the caller has to report the failure itself, or that there was none.
    if (request.succeeded() || !IsAbsentLocalFile(request)) return false;
    const std::string& url = request.url();
    // The set limits the console line to one per URL; a repeated read still returns true and so
    // stays free of an error record.
    if (_toldMissing.insert(url).second) {
        const auto bang = url.find("!/");
        const std::string name = bang == std::string::npos ? url : url.substr(bang + 2);
        engine::Console::Info("start-up: " + name + " is not in the package: " + fallback);
    }
    return true;
}

// ---- local files ----

engine::Routine UpdateWork::InitInfos() {
    NewerEventMgr::Send(NewerEventId::StartGame);
    const bool xorOn = FirstUtil::XorKey != 0;
    bool isLocal = false;
    std::string text;

    // The name list comes ahead of the other reads, because it says under which names packaged
    // files are stored. Without an XOR key it isn't read at all.
    if (xorOn) {
        std::string url = GetPathNoTarget("firstkey.txt", isLocal);
        co_await ReadLocalText(url, isLocal, &text, "no packaged file is stored under another name");
        ReplaceList::Apply(text);
    }
    co_await ReadLocalText(GetPackagedPathNoTarget("firstVersion.txt"), xorOn, &FirstUtil::LocalFirstVersion,
                           "the package has no first scripts of its own; lua_first.ab comes from the content server");
    // No fallback text is given here or for gameDefine.txt: if either is absent, that is reported
    // as a failure.
    co_await ReadLocalText(GetPackagedPathNoTarget("version.txt"), xorOn, &FirstUtil::PackVersion);
    co_await ReadLocalText(GetPackagedPathNoTarget("gameDefine.txt"), xorOn, &text);
    InitLocalGameDefine(text);
    // Handed over after gameDefine.txt, through the same InitLocalGameDefine; an absent file hands
    // over an empty text.
    co_await ReadLocalText(GetPackagedPathNoTarget("ConstDefine.txt"), xorOn, &text,
                           "the keys of gameDefine.txt stand as they are");
    InitLocalGameDefine(text);

    // These run after both define files have been handed over and before the first path is
    // resolved against the download folder. The clean-up follows InitOutDir because it works on
    // the output folders.
    InitBakHost();
    InitCurrLang();
    InitOutDir();
    RemoveLeftoverTempFiles();

    // Resolved files: the download folder's copy first; XOR only applies to a packaged copy.
    std::string url = GetPathNoTarget("firstVersion.txt", isLocal);
    co_await ReadLocalText(url, isLocal && xorOn, &FirstUtil::OutFirstVersion);
    url = GetPathNoTarget("version.txt", isLocal);
    co_await ReadLocalText(url, isLocal && xorOn, &FirstUtil::OutVersion);
    url = GetPathNoTarget("initPack.txt", isLocal);
    co_await ReadLocalText(url, isLocal && xorOn, &text);
    // Exact comparison: the empty text of a failed read, or "1" with anything after it, gives
    // false.
    FirstUtil::IsInitPack = text == "1";
    url = GetPathNoTarget("gameDefine.txt", isLocal);
    // The packaged copy was handed over above, so just a downloaded one is read here, and it comes
    // last of the define files.
    if (!isLocal) {
        co_await ReadLocalText(url, false, &text);
        InitLocalGameDefine(text);
    }
    url = GetPathNoTarget(FirstUtil::GetFirstLangPath(), isLocal);
    co_await ReadLocalText(url, isLocal && xorOn, &text, "the loading screen's texts stay empty");
    InitLang(text);

    // The next stage is started as a routine of its own once all local texts are in; this one then
    // ends.
    StartRoutine(WorkerUI());
}

// A write that was killed before its rename leaves its temporary file; nothing else removes it.
void UpdateWork::RemoveLeftoverTempFiles() {
    // An output folder without a path is skipped.
    for (const std::string& folder : {FirstUtil::OutDir, FirstUtil::OutTmpPath}) {
        if (folder.empty()) continue;
        auto removed = FileOps::RemoveLeftoverTempFiles(folder);
        for (const auto& path : removed.paths)
            engine::Console::Info("start-up: removed a leftover temporary file of an interrupted write: " + path);
        // One leftover file has its own line already; the sum is added from two files up.
        if (removed.paths.size() > 1)
            engine::Console::Info("start-up: " + std::to_string(removed.paths.size()) + " leftover files, " +
                                  std::to_string(removed.bytes) + " bytes freed");
    }
}

// ---- the loading screen ----

engine::Routine UpdateWork::WorkerUI() {
    // Each of the three resources may fail without stopping the chain: the matching FirstUtil
    // member or _loadingView stays as it was, and WorkerFunction starts in the end regardless.
    const bool xorOn = FirstUtil::XorKey != 0;
    bool isLocal = false;

    // Font and background are fetched ahead of the view's archive, so they are in FirstUtil by the
    // time BuildLoadingView creates the screen.
    std::string url = GetAbPath("lib/ttffont/gamefont", isLocal, true);
    auto request = GetWebRequest(url, LoadType::AssetArchive, isLocal && xorOn, true, kTimeout);
    request->Send();
    co_await request;
    // Like failure texts elsewhere, this reads the request, so it has to come before GetWebData
    // takes ownership of it.
    int msgType = ToldMissing(*request, "texts use the default font") ? 0 : MsgType::LoadLocalFileFail;
    auto data = GetWebData(std::move(request), LoadType::AssetArchive, isLocal && xorOn, msgType);
    if (auto* ab = std::get_if<ArchivePtr>(&data)) FirstUtil::FontAb = *ab;

    url = GetPathNoTarget("Loading/bg_loading.png", isLocal);
    request = GetWebRequest(url, LoadType::Texture, isLocal && xorOn, true, kTimeout);
    request->Send();
    co_await request;
    msgType = ToldMissing(*request, "the loading screen has no background picture") ? 0 : MsgType::LoadLocalFileFail;
    data = GetWebData(std::move(request), LoadType::Texture, isLocal && xorOn, msgType);
    if (auto* tex = std::get_if<TexturePtr>(&data)) FirstUtil::BgLoading = *tex;

    // Done before the view is created, so the camera already has its final size when the screen is
    // placed under the root.
    FitScreen();

    url = GetAbPath("firstui/firstloadingview", isLocal, true);
    request = GetWebRequest(url, LoadType::AssetArchive, isLocal && xorOn, true, kTimeout);
    request->Send();
    co_await request;
    msgType = ToldMissing(*request, "the start-up runs without a loading screen, so it shows no progress and no alerts")
                  ? 0
                  : MsgType::LoadLocalFileFail;
    data = GetWebData(std::move(request), LoadType::AssetArchive, isLocal && xorOn, msgType);
    if (auto* ab = std::get_if<ArchivePtr>(&data)) BuildLoadingView(*ab);
    // The dispatcher carries its own input module; the screen's buttons need both.
    if (!engine::EventSystem::current()) engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

    // A stored 1 turns on test mode. Without an XOR key the host is swapped right here, before
    // WorkerFunction builds its first URL; with a key, WorkerFunction swaps it after reading
    // check.txt.
    if (engine::Prefs::GetInt(FirstUtil::UseInTag) == 1) {
        FirstUtil::IsShowLog = true;
        FirstUtil::IsTestMode = true;
        FirstUtil::UseIn = 1;
        if (!xorOn) {
            FirstUtil::NoCheck = 1;
            SetCmdUpdateUrl();
        }
    }
    StartRoutine(WorkerFunction());
}

namespace {
// Gives the whole subtree one layer, replacing whatever layers the template's nodes had.
void SetLayerRecursively(engine::GameObject& go, int layer) {
    go.set_layer(layer);
    for (int i = 0; i < go.transform().childCount(); ++i)
        SetLayerRecursively(go.transform().GetChild(i).gameObject(), layer);
}
}  // namespace

void UpdateWork::FitScreen() {
    FirstUtil::ScreenW = engine::Device::Profile().screenWidth;
    FirstUtil::ScreenH = engine::Device::Profile().screenHeight;
    // Taller than the design height: the UI camera shows the whole root.
    if (UIParent && UICamera) {
        // The orthographic size is half the visible height, so a root 1600 high gives 800 when the
        // design height is lower. At or below the design height the camera keeps its size.
        float height = UIParent->rect().height;
        if (height > FirstUtil::GAME_SCREEN_HEIGHT) UICamera->orthographicSize = height * 0.5f;
    }
}

// Sets _loadingView at the very end, once the view is known to be usable. Failures thrown on the
// way are logged and leave it unset, which is why the other methods test it before each use.
void UpdateWork::BuildLoadingView(const ArchivePtr& archive) {
    auto view = archive->LoadTemplate("FirstLoadingView");
    try {
        if (!view || !UIParent) throw std::runtime_error("no FirstLoadingView template or no UI root");
        auto screen = view->Instantiate(UIParent->gameObjectPtr());
        if (auto* rect = engine::RectOf(*screen)) rect->Stretch();
        // glm takes w first, so this is the identity rotation.
        screen->transform().set_localRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        SetLayerRecursively(*screen, UIParent->gameObject().layer());
        auto loadingView = screen->template AddComponent<FirstLoadingView>();
        // A view whose creation failed (a node missing) is not driven: the engine reported why.
        if (!loadingView->enabled() || !loadingView->nodes().loadInfo) {
            // Removed before the throw, or the incomplete screen would stay under the UI root with
            // nothing driving it.
            engine::Destroy(screen);
            throw std::runtime_error("the FirstLoadingView template lacks the screen's nodes");
        }
        _loadingView = loadingView;
    } catch (const std::exception& e) {
        // The start-up goes on without a screen rather than stopping here.
        Log::Error(std::string("firstui/firstloadingview: ") + e.what());
    }
    // Stands after the try block, so the archive is unloaded whether or not the view was built.
    archive->Unload(false);
}

// ---- server check, version and first script archive ----

engine::Routine UpdateWork::WorkerFunction() {
    // Without an update URL there is no server to ask: the screen is set to full progress and the
    // scripts already at hand are opened. Setting _updateOk is how this routine hands over; Update
    // sees it and starts InitLua. Leaving without it stops the start-up.
    if (_updateUrl.empty()) {
        if (_loadingView) _loadingView->SetUiVisble(true);
        SetProcessPercent(100);
        _updateOk = true;
        co_return;
    }
    FirstUtil::AddStepLog("InitWorker");
    NewerEventMgr::Send(NewerEventId::StartHotUpdate);
    // The many-finger touch was seen: the command button is shown and the routine ends without
    // handing over. LoadAgain clears the flag and starts it anew.
    if (_isCmd) {
        if (_loadingView) _loadingView->SetCmdBtn();
        co_return;
    }

    // The touch watch ends before the first request, so a later touch can't switch a running check
    // to command mode.
    _listnerInput = false;
    co_await LoadKeyTxt("check.txt", true);
    // No attempt brought check.txt. The alert's button leads to LoadAgain, which runs this routine
    // from the top, and the stop is reported with retryOffered set.
    if (!_keyTxtResult) {
        if (_loadingView)
            _loadingView->ShowNetErrorAlert(CompositeFormat(FirstLang::FIRST_MSG_2, {"check.txt"}),
                                            [this] { LoadAgain(); });
        SetInfoTips(FirstLang::FIRST_MSG_4);
        _updateOk = false;
        ReportStop(StopStep::CheckFile, "check.txt", _keyTxtUrl, _keyTxtFailure, true);
        co_return;
    }
    // A size of 0 switches the length test off, leaving the search for a web page. CheckTxtFile
    // has already set the tip text and cleared _updateOk.
    if (CheckTxtFile("check.txt", 0)) {
        if (_loadingView)
            _loadingView->ShowNetErrorAlert(CompositeFormat(FirstLang::FIRST_MSG_1, {"check.txt"}),
                                            [this] { LoadAgain(); });
        ReportStop(StopStep::CheckFile, "check.txt", _keyTxtUrl, "a web page instead of the file", true);
        co_return;
    }
    InitCheck(*_keyTxtResult);
    SetCheckData();
    // The swap has to come before InitBakHost and the copy into FirstUtil::UpdateUrl, so that both
    // work from the final host.
    if (FirstUtil::UseIn == 1 && FirstUtil::XorKey != 0) SetCmdUpdateUrl();
    InitBakHost();
    FirstUtil::UpdateUrl = _updateUrl;
    FirstUtil::AddStepLog("InitCheck:" + FirstUtil::CheckYCCtr);

    // Three ways on from here: outside store review the screen is shown and the check continues; a
    // multi-language package in review continues without that call; a single-language one in
    // review finishes inside the branch.
    if (!FirstUtil::IsShenHe) {
        if (_loadingView) _loadingView->SetUiVisble(true);
    } else if (!FirstUtil::IsMultLang) {
        // Store review of a single-language package: its own content, no server version.
        FirstRecordMsg::game_version = FirstUtil::PackVersion;
        _loadRootPath = _updateUrl + FirstUtil::PackVersion + "/";
        FirstUtil::LoadRootPath = _loadRootPath;
        InitLoadRootPathBakHost();
        // Local and server versions are set to the package's own values, so later comparisons find
        // no difference and nothing is downloaded here.
        FirstUtil::OutVersion = FirstUtil::PackVersion;
        FirstUtil::ServerVersion = FirstUtil::PackVersion;
        FirstUtil::OutFirstVersion = FirstUtil::LocalFirstVersion;
        FirstUtil::ServerFirstVersion = FirstUtil::LocalFirstVersion;
        SetProcessPercent(100);
        _updateOk = true;
        co_return;
    }

    // Unlike for check.txt, a failure from here on shows no alert and is reported with no retry
    // offered.
    co_await LoadKeyTxt("version.txt", true);
    if (!_keyTxtResult) {
        SetInfoTips(FirstLang::FIRST_MSG_4);
        _updateOk = false;
        ReportStop(StopStep::VersionFile, "version.txt", _keyTxtUrl, _keyTxtFailure, false);
        co_return;
    }
    if (CheckTxtFile("version.txt", 0)) {
        ReportStop(StopStep::VersionFile, "version.txt", _keyTxtUrl, "a web page instead of the file", false);
        co_return;
    }
    if (SignatureRequired()) {
        // Keeps the bytes as served, because the signature covers those and not the decoded text.
        // LoadSignature is also told whether they came from the backup host.
        _versionText = _keyTxtBytes;
        co_await LoadSignature(_keyTxtFromBackup);
    }
    FirstUtil::AddStepLog("Version:" + *_keyTxtResult);
    InitServerVersion(*_keyTxtResult);
    FirstRecordMsg::game_version = FirstUtil::ServerVersion;

    // With version 1.2.3 the root ends in "1.2.3/"; a multi-language build in "en" gets
    // "1.2.3/en/" and keeps "1.2.3/cn/" as _loadRootMain. The parts are joined as they are, so
    // _updateUrl has to end in a slash.
    _loadRootPath = _updateUrl + FirstUtil::ServerVersion + "/";
    if (FirstUtil::IsMultLang) {
        _loadRootPath += FirstUtil::CurrLang + "/";
        _loadRootMain = _updateUrl + FirstUtil::ServerVersion + "/cn/";
    }
    FirstUtil::LoadRootPath = _loadRootPath;
    InitLoadRootPathBakHost();
    if (_loadingView) _loadingView->SetOutVersion(FirstUtil::ServerVersion);
    WriteLog("CheckFirstVer -- MyFirstVer:{0} ServerFirstVer:{1}",
             {FirstUtil::OutFirstVersion, FirstUtil::ServerFirstVersion});
    // Equal versions mean the stored scripts are current, so the download is skipped and Update
    // opens them.
    if (FirstUtil::ServerFirstVersion == FirstUtil::OutFirstVersion) {
        _updateOk = true;
        co_return;
    }

    // Versioned main host, then time-stamped main host, then the backup host; only a failed
    // download (result 1) is tried again.
    const std::string versions[3] = {FirstUtil::ServerFirstVersion, "", ""};
    const bool backups[3] = {false, false, true};
    // Signed content: result 4, refused like a checksum mismatch. Without a usable signature file
    // nothing is downloaded; a downloaded archive is checked before anything stores or runs it.
    const bool signedContent = SignatureRequired();
    // 0 is stored, 1 a failed download, 2 a checksum mismatch, 3 a failed write, 4 a refused
    // signature. Starting at 1 lets the loop run its first attempt.
    int result = 1;
    std::string url, failure;
    // Starting at 4 makes the loop condition false at once, so no request is sent and the switch
    // reports the signature file's failure.
    if (signedContent && !_signatureFailure.empty()) {
        result = 4;
        failure = _signatureFailure;
    }
    // url and failure are declared outside the loop so that the report after it names the last
    // attempt.
    for (int attempt = 0; attempt < 3 && result == 1; ++attempt) {
        url = ChangePath("lua_first.ab", versions[attempt], backups[attempt]);
        auto request = GetWebRequest(url, LoadType::OriginBytes, false, true, kTimeout);
        request->Send();
        co_await request;
        // Taken now because WriteHttpAsset receives the request itself below.
        failure = FailureOf(*request);
        // A body that fails its CRC-32 is left to the checksum's own report.
        if (signedContent && request->succeeded() &&
            FirstUtil::CRC32string(request->data()) == FirstUtil::ServerFirstVersion) {
            failure = CheckSignature(request->data());
            if (!failure.empty()) {
                // This path doesn't reach WriteHttpAsset, so the request is released here and the
                // refused bytes aren't stored.
                request->Dispose();
                result = 4;
                break;
            }
            engine::Console::Info("start-up: lua_first.ab signature ok (" + _signatureUrl + ")");
        }
        result = WriteHttpAsset(std::move(request), "lua_first.ab", FirstUtil::ServerFirstVersion, nullptr, false,
                                nullptr, false);
    }
    switch (result) {
        case 0:
            // Written after the archive is in place. If the start-up is cut off between the two,
            // the old version text remains, differs from the server's at the next start, and the
            // archive is fetched again. The reverse order could record a version whose archive was
            // never stored.
            WriteOutText("firstVersion.txt", FirstUtil::ServerFirstVersion);
            _updateOk = true;
            FirstUtil::AddStepLog("FistLuaFinish");
            co_return;
        case 1:
            SetInfoTips(FirstLang::FIRST_MSG_12 + "lua_first.ab");
            ReportStop(StopStep::FirstDownload, "lua_first.ab", url, failure, false);
            break;
        case 2:
            SetInfoTips(FirstLang::FIRST_MSG_13 + "lua_first.ab");
            // The first version doubles as the archive's checksum: the same string is compared
            // with the CRC-32 of the body.
            ReportStop(StopStep::FirstChecksum, "lua_first.ab", url,
                       "its CRC-32 is not firstVersion " + FirstUtil::ServerFirstVersion + " of version.txt", false);
            break;
        case 3:
            SetInfoTips(FirstLang::FIRST_MSG_20 + "lua_first.ab");
            ReportStop(StopStep::FirstStore, "lua_first.ab", url, "it could not be written to " + FirstUtil::OutDir,
                       false);
            break;
        case 4: {
            // Shares its tip text with the checksum case but names the signature file, and sends
            // its own error record as well.
            SetInfoTips(FirstLang::FIRST_MSG_13 + ContentSignature::FileName);
            const std::string text = "lua_first.ab signature error! " + failure + " url:" + _signatureUrl;
            WriteLog(text);
            FirstRecordMsg::Error(text, MsgType::CrcError, true);
            ReportStop(StopStep::FirstSignature, ContentSignature::FileName, _signatureUrl, failure, false);
            break;
        }
        default: break;
    }
    // Reached by the failing results; success has returned above with the flag set.
    _updateOk = false;
}

// ---- every frame ----

void UpdateWork::Update() {
    // Cleared before the routine starts, so one hand-over opens the scripts once and not again in
    // the next frame.
    if (_updateOk) {
        _updateOk = false;
        StartRoutine(InitLua());
    }
    // Five or more fingers at once. The flag is acted on later, when WorkerFunction starts and
    // looks at it.
    if (_listnerInput && engine::Device::touchCount() > 4) {
        _isCmd = true;
        FirstUtil::IsTestMode = true;
    }
    FirstRecordMsg::Tick();
}

// ---- scripts and hand-off ----

engine::Routine UpdateWork::InitLua() {
    StartRoutine(LoadFirstLua());
    co_return;
}

// Opens whichever lua_first archive the path lookup finds, downloaded or packaged; the XOR key
// applies to a packaged one. A failure is reported and doesn't set _updateOk, so it isn't tried
// again by itself.
engine::Routine UpdateWork::LoadFirstLua() {
    bool isLocal = false;
    const std::string url = GetAbPath("lua_first", isLocal, false);
    const bool isXor = isLocal && FirstUtil::XorKey != 0;
    auto request = GetWebRequest(url, LoadType::Lua, isXor, false, kTimeout);
    request->Send();
    co_await request;
    auto data = GetWebData(std::move(request), LoadType::Lua, isXor, MsgType::LoadLocalFileFail);
    const bool* ok = std::get_if<bool>(&data);
    // Both tests are needed: the pointer is null when the result isn't a bool, and a bool may
    // still be false.
    if (ok && *ok) {
        FirstUtil::AddStepLog("ParseFiristLua");
        CheckComplete();
    } else {
        FirstUtil::AddStepLog("ParseFiristLuaError");
        SetInfoTips(FirstLang::FIRST_MSG_12 + "lua_first");
        ReportStop(StopStep::FirstOpen, "lua_first.ab", url, "not a readable script archive", false);
    }
}

void UpdateWork::CheckComplete() {
    NewerEventMgr::Send(NewerEventId::InitFirstLua);
    // The test keeps a second pass through the sequence from adding another MainLua to the same
    // object.
    if (!gameObject().GetComponent<MainLua>()) gameObject().AddComponent<MainLua>();
}

// Without a handler the stop goes unreported here; the tip texts and records are set by the
// callers.
void UpdateWork::ReportStop(StopStep step, std::string file, std::string url, std::string reason, bool retryOffered) {
    if (onStopped) onStopped(Stop{step, std::move(file), std::move(url), std::move(reason), retryOffered});
}

// ---- key files and the test host ----

engine::Routine UpdateWork::LoadKeyTxt(std::string path, bool isRoot) {
    // Emptied first, so that after three failed attempts callers find no value rather than the
    // text of an earlier file.
    _keyTxtResult.reset();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Attempts 0 and 1 go to the main host, attempt 2 to the backup host. The URL, failure
        // text and bytes are overwritten each time and describe the last attempt made.
        const bool backup = attempt == 2;
        _keyTxtUrl = GetUrl(path, isRoot, backup);
        _keyTxtFromBackup = backup;
        auto request = GetWebRequest(_keyTxtUrl, LoadType::Text, false, true, kTimeout);
        request->Send();
        co_await request;
        _keyTxtFailure = FailureOf(*request);
        // Signatures cover the bytes as served, before any charset decoding.
        _keyTxtBytes.assign(request->data().begin(), request->data().end());
        // TextOrNull leaves a failed read without a string, which sends the loop on to the next
        // attempt. The message type tells which host failed.
        auto data = GetWebData(std::move(request), LoadType::TextOrNull, false,
                               backup ? MsgType::BakHostKeyFile : MsgType::MainHostKeyFile);
        if (auto* text = std::get_if<std::string>(&data)) {
            _keyTxtResult = *text;
            co_return;
        }
    }
}

// Catches a web page served in place of the file, by "html" or "HTML" anywhere in the text. With a
// checkSize of 10, 10 bytes pass and 11 don't. It judges the last LoadKeyTxt result, and a bad one
// also sets the tip text, sends a Hijack record and clears _updateOk.
bool UpdateWork::CheckTxtFile(const std::string& fileName, int checkSize) {
    const std::string answer = _keyTxtResult.value_or("");
    const bool bad = answer.find("html") != std::string::npos || answer.find("HTML") != std::string::npos ||
                     (checkSize > 0 && static_cast<std::size_t>(checkSize) < answer.size());
    if (!bad) return false;
    SetInfoTips(CompositeFormat(FirstLang::FIRST_MSG_1, {fileName}));
    FirstRecordMsg::Error("utl:" + _updateUrl + " == fileName:" + fileName + " == TxtContent:" + answer,
                          MsgType::Hijack, true);
    _updateOk = false;
    return true;
}

void UpdateWork::SetCmdUpdateUrl() {
    const std::string from = "//" + engine::BuildSettings::Get("updatework.publicHostLabel");
    const std::string to = "//" + engine::BuildSettings::Get("updatework.internalHostLabel");
    // Moving on by the new text's length keeps the search out of what was just inserted; with
    // "pub" and "pub2" it would otherwise match the same place forever.
    for (std::size_t at = 0; (at = _updateUrl.find(from, at)) != std::string::npos; at += to.size())
        _updateUrl.replace(at, from.size(), to);
}

// The command flag has to be cleared first, or WorkerFunction would stop at the command button
// again.
void UpdateWork::LoadAgain() {
    _isCmd = false;
    if (_loadingView) _loadingView->CloseAlertBox();
    StartRoutine(WorkerFunction());
}

// ---- language ----

void UpdateWork::InitCurrLang() {
    // A stored language wins over SetLang's choice. On a first start that choice is saved at once,
    // so later starts take the stored branch and keep the same language. Single-language packages
    // leave the stored value alone.
    if (!FirstUtil::IsMultLang) return;
    const std::string stored = engine::Prefs::GetString(FirstUtil::LangKey);
    if (!stored.empty()) {
        FirstUtil::CheckLang(stored);
        return;
    }
    FirstUtil::SetLang();
    engine::Prefs::SetString(FirstUtil::LangKey, FirstUtil::CurrLang);
    engine::Prefs::Save();
}

}  // namespace kz9
