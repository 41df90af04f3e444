// Whole start-ups against a loopback content server: a package, a writable folder and a content
// tree; the Player is stepped frame by frame until the hand-off or the stop, then folder contents,
// FirstUtil fields, the loading screen's texts and the telemetry records are checked.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/device/Screen.h"
#include "engine/graphics/Camera.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/lua/LuaState.h"
#include "engine/store/Prefs.h"
#include "scripting/AndroidActionHandler.h"
#include "scripting/MainLua.h"
#include "startup/ContentSignature.h"
#include "startup/FirstLoadingView.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "support/ContentFixture.h"
#include "support/EngineTest.h"
#include "telemetry/FirstRecordMsg.h"

namespace fs = std::filesystem;

namespace kz9 {
namespace {

using test::Bytes;
using test::CrcText;

// Limit on frames stepped while waiting for a condition, so a start-up that never gets there fails
// its assertion and does not hang the run.
constexpr int kMaxFrames = 3000;

// Fixture for whole start-ups. A test first shapes the package, folder and server through fx and
// sets the plain fields (deviceId, settings, prefs, screenHeight), because Boot reads them once;
// then it boots, steps frames until a condition holds, and inspects the results through the
// helpers. Tests that boot once per table row call Fresh first, which swaps package, folder,
// server and Player but leaves the plain fields alone.
class StartUpTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Lays out the default package files only. The package is built in Boot, so a test can
        // still add, replace or remove files in between.
        fx->StandardPackage();
    }
    void TearDown() override {
        probe.Stop();
        test::EngineTest::TearDown();
    }

    // Installs the package and starts UpdateWork on a scene object with its UI references set, as
    // the first scene has them before the component wakes.
    void Boot() {
        fx->BuildPackage();
        fx->InstallDevice(deviceId);
        engine::Device::Profile().language = deviceLanguage;
        if (screenHeight > 0) {
            // The root canvas covers the screen: its height is the screen's.
            engine::Device::Profile().screenWidth = 720;
            engine::Device::Profile().screenHeight = screenHeight;
        }
        for (const auto& [key, value] : settings) engine::BuildSettings::Set(key, value);
        FirstUtil::ResetStatics();
        for (const auto& [key, value] : prefsStrings) engine::Prefs::SetString(key, value);
        for (const auto& [key, value] : prefsInts) engine::Prefs::SetInt(key, value);
        // Started before UpdateWork wakes, so records from its very first steps are counted as
        // well.
        probe.Start();
        auto canvas = engine::GameObject::CreateWith<engine::RectTransform>("UIRoot");
        canvas->AddComponent<engine::Canvas>();
        // 720 by 1440 is the layout the camera starts from: orthographicSize is half the height,
        // 1440 / 2 = 720.
        engine::RectOf(*canvas)->set_sizeDelta({720, 1440});
        camera = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
        camera->orthographicSize = 720;
        host = engine::GameObject::Create("UpdateWork");
        // AddComponent on an active object would wake UpdateWork at once, before UICamera and
        // UIParent are assigned. The inactive host holds that back until SetActive(true) below, so
        // the wiring between the two calls must stay there.
        host->SetActive(false);
        work = host->AddComponent<UpdateWork>();
        work->UICamera = camera;
        work->UIParent = std::static_pointer_cast<engine::RectTransform>(canvas->transformPtr());
        host->SetActive(true);
    }

    // A new package, folder and server for the next case of a table, on a new Player.
    void Fresh(const std::string& defineExtra = "") {
        // The order counts: the probe stops and the shared pointers let go before the Player
        // restarts, so they do not keep objects of the old Player alive. The new fixture brings a
        // new server, so a URL has to be built after this call and not carried over. deviceId,
        // deviceLanguage, settings, the prefs lists and screenHeight keep their values; a row that
        // depends on one must assign it again.
        probe.Stop();
        host.reset();
        work.reset();
        RestartPlayer();
        fx = std::make_unique<test::ContentFixture>();
        fx->StandardPackage(defineExtra);
    }

    // The hand-off is recognised by MainLua sitting on the host object. Before Boot there is no
    // host, and the answer is false.
    bool HandedOver() const { return host && host->GetComponent<MainLua>() != nullptr; }
    bool RunToHandOver() { return StepUntil(test::WhileServing([&] { return HandedOver(); }), kMaxFrames); }

    // The loading screen's text at `path` below its root ("" when the screen was not built).
    std::string ViewText(const std::string& path) const {
        if (!work || !work->_loadingView) return "";
        auto* node = work->_loadingView->transform().Find(path);
        if (!node) return "";
        auto text = node->gameObject().GetComponent<engine::Text>();
        return text ? text->text() : "";
    }
    // activeInHierarchy also takes the parents into account, so a node under a hidden parent
    // counts as not shown. A missing screen or node gives false, which means a check for false
    // alone does not prove that the screen exists.
    bool ViewNodeActive(const std::string& path) const {
        if (!work || !work->_loadingView) return false;
        auto* node = work->_loadingView->transform().Find(path);
        return node && node->gameObject().activeInHierarchy();
    }
    std::string ProgressLine() const { return ViewText("Trunk/Text_loadingcr"); }
    bool AlertShown() const { return ViewNodeActive("FirstAlertBox"); }

    std::string Out(const std::string& relative) const {
        const fs::path p = fs::path(fx->OutDir()) / relative;
        // "<missing>" keeps an absent file apart from an empty one, which would read as "".
        return fs::exists(p) ? test::ReadFile(p) : std::string("<missing>");
    }
    // A global of the scripts as text ("<unset>" for nil, booleans as true/false).
    std::string LuaGlobal(const char* name) const {
        // This local hides the fixture's own `host`: it is the running MainLua, not the scene
        // object.
        auto host = MainLua::Instance();
        if (!host || !host->GetEnv()) return "<no Lua host>";
        lua_State* L = host->GetEnv()->L();
        lua_getglobal(L, name);
        // Booleans are tested first because lua_isstring rejects them. It accepts numbers, so a
        // counter such as FRAMES comes back as digits that std::stoi can read. The text is copied
        // into `value` before the pop, since Lua's pointer is only good while the value is on the
        // stack; one push and one pop leave the stack as it was.
        std::string value = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                            : lua_isstring(L, -1) ? lua_tostring(L, -1)
                                                  : "<unset>";
        lua_pop(L, 1);
        return value;
    }
    // What the first script that ran says about where it came from (its global FIRST_SOURCE).
    std::string FirstScriptSource() const { return LuaGlobal("FIRST_SOURCE"); }
    // Content requests in order (newcomer events posted to "/event" left out).
    std::vector<std::string> RequestPaths() const {
        std::vector<std::string> paths;
        for (const auto& r : fx->server.Requests())
            if (r.path != "/event") paths.push_back(r.path);
        return paths;
    }
    // The event_id of every newcomer event posted to "/event", in order.
    std::vector<std::string> EventIds() const {
        std::vector<std::string> ids;
        for (const auto& r : fx->server.Requests()) {
            if (r.path != "/event") continue;
            auto at = r.body.find("event_id=");
            // 9 is the length of "event_id=". For a body "event_id=2000004&a=1", `at` is 0 and '&'
            // sits at 16, so 16 - 0 - 9 = 7 characters are taken. Without a following '&' find
            // gives npos, the length stays huge and substr cuts it at the end of the body.
            if (at != std::string::npos) ids.push_back(r.body.substr(at + 9, r.body.find('&', at) - at - 9));
        }
        return ids;
    }
    std::size_t CountRequests(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : fx->server.Requests()) n += r.path == path;
        return n;
    }
    bool HasStep(const std::string& prefix) const {
        // rfind at position 0 is a starts-with test. The added "===" ends the name, so
        // "ParseFiristLua" is not satisfied by an entry for "ParseFiristLuaError".
        for (const auto& s : FirstUtil::StepLogList)
            if (s.rfind(prefix + "===", 0) == 0) return true;
        return false;
    }
    // No problem records at all (the start-up reports every failure with one of these types).
    void ExpectNoProblemRecords() const {
        for (int type : {1001, 1002, 1003, 1004, 1005, 1007, 3003, 9993, 9994, 9995, 9996})
            EXPECT_EQ(probe.Count(type), 0u) << type << "\n" << probe.Describe();
    }
    // Makes the folder look like one left by an earlier run. The package is 1.0.0, so passing
    // "1.0.0" gives PackState 0 and another version, such as "0.9.0", gives 2; with no folder at
    // all it is 1. No lua_first.ab is written, so a test that wants downloaded scripts adds the
    // archive itself.
    void WriteOldOut(const std::string& packVersion, const std::string& firstVersion) {
        fx->data.Write("out/packVersion.txt", packVersion);
        fx->data.Write("out/version.txt", packVersion);
        fx->data.Write("out/firstVersion.txt", firstVersion);
        fx->data.Write("out/initPack.txt", "0");
    }

    std::unique_ptr<test::ContentFixture> fx = std::make_unique<test::ContentFixture>();
    test::StartUpProbe probe;
    std::string deviceLanguage = "English";
    std::vector<std::pair<std::string, std::string>> settings;  // build settings of this run
    std::string deviceId = "dev-0001";
    std::vector<std::pair<std::string, std::string>> prefsStrings;
    std::vector<std::pair<std::string, long long>> prefsInts;
    std::shared_ptr<engine::GameObject> host;
    std::shared_ptr<UpdateWork> work;
    int screenHeight = 0;  // 0: the device profile's own
    std::shared_ptr<engine::Camera> camera;
};

TEST_F(StartUpTest, DriverKeepsTheScreenOnAddsTheAndroidReceiverAndFitsTheUiCamera) {
    // (UI root height, the camera's half-height after the loading screen is built)
    const std::vector<std::pair<int, float>> cases = {{1440, 720}, {1600, 800}, {2400, 1200}};
    // The expected value is half the height, e.g. 1600 / 2 = 800, so the whole UI root stays in
    // view when the screen is taller than the 1440 layout.
    for (const auto& [height, halfHeight] : cases) {
        Fresh();
        engine::Screen::sleepTimeout = engine::Screen::SystemSetting;
        screenHeight = height;
        fx->ServerVersion("1.0.1", test::MakeScriptArchive(test::FirstScripts("server")));
        Boot();
        // Checked before a frame is stepped: both this and the receiver come from the component
        // waking inside Boot.
        EXPECT_EQ(engine::Screen::sleepTimeout, engine::Screen::NeverSleep);
        EXPECT_TRUE(host->GetComponent<AndroidActionHandler>()) << "the Android side's way back";
        ASSERT_TRUE(RunToHandOver()) << height << ": " << ProgressLine();
        EXPECT_FLOAT_EQ(camera->orthographicSize, halfHeight) << "UI root height " << height;
    }
}

TEST_F(StartUpTest, FirstLaunchCreatesTheFolderAndDownloadsTheNewFirstScripts) {
    // The package is laid out again with eventUrl added to its define file; without an endpoint no
    // newcomer event reaches the server.
    fx->StandardPackage("eventUrl = " + fx->server.Url("/event") + "\n");
    fx->server.Route("/event", test::Answer(200, "ok"));
    const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
    fx->ServerVersion("1.0.1", server);
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();

    EXPECT_EQ(FirstUtil::PackState, 1);
    EXPECT_EQ(Out("packVersion.txt"), "1.0.0");
    // The folder still says 1.0.0 though the server offers 1.0.1: up to the hand-over only the
    // first scripts are brought up to date.
    EXPECT_EQ(Out("version.txt"), "1.0.0");
    EXPECT_EQ(Out("initPack.txt"), "0");
    EXPECT_EQ(Out("firstVersion.txt"), CrcText(server));
    EXPECT_EQ(test::ReadBytes(fs::path(fx->OutDir()) / "lua_first.ab"), server);

    // These two fields keep the checksum that was compared with the server's, that of the packaged
    // scripts, although firstVersion.txt on disk already names the downloaded archive.
    EXPECT_EQ(FirstUtil::LocalFirstVersion, CrcText(fx->packageScripts));
    EXPECT_EQ(FirstUtil::OutFirstVersion, CrcText(fx->packageScripts));
    EXPECT_EQ(FirstUtil::PackVersion, "1.0.0");
    EXPECT_EQ(FirstUtil::OutVersion, "1.0.0");
    EXPECT_EQ(FirstUtil::ServerVersion, "1.0.1");
    EXPECT_EQ(FirstUtil::ServerFirstVersion, CrcText(server));
    EXPECT_EQ(FirstUtil::UpdateUrl, fx->UpdateRoot());
    // The load root is the update root plus the server's version; the backup root is the same path
    // with cdnres turned into cdnres-bak.
    EXPECT_EQ(FirstUtil::LoadRootPath, fx->UpdateRoot() + "1.0.1/");
    EXPECT_EQ(FirstUtil::LoadRootPathBakHost, fx->server.Url("/cdnres-bak/1.0.1/"));
    EXPECT_EQ(FirstRecordMsg::game_version, "1.0.1");
    EXPECT_EQ(FirstUtil::ApkId, "kz9_test");
    EXPECT_TRUE(FirstUtil::IsShowLog);

    EXPECT_EQ(FirstScriptSource(), "server");
    EXPECT_EQ(ViewText("Trunk/Text_outversioncr"), "1.0.1");
    EXPECT_EQ(ViewText("Trunk/Text_loading1cr"), "Please wait");
    EXPECT_EQ(ProgressLine(), "Loading") << "the first line stays: no failure was shown";
    EXPECT_TRUE(FirstUtil::FontAb);
    EXPECT_TRUE(FirstUtil::BgLoading);
    // Comparing the whole list proves order and absence: check file, version file, archive, one
    // request each and none to the backup host.
    EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/cdnres/check.txt", "/cdnres/version.txt",
                                                        "/cdnres/1.0.1/lua_first.ab"}));
    for (const char* step : {"InitWorker", "InitCheck:", "FistLuaFinish", "ParseFiristLua"})
        EXPECT_TRUE(HasStep(step)) << step;
    ExpectNoProblemRecords();
    // Newcomer events: hot update start and first scripts handed over. (Game start is sent before
    // the define file names the event endpoint, so it finds none.)
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return EventIds().size() >= 2; }), kMaxFrames));
    EXPECT_EQ(EventIds(), (std::vector<std::string>{"2000004", "2000006"}));
}

TEST_F(StartUpTest, PackageChangedResetsTheFolderAndDropsTheOlderFirstScripts) {
    // The server names the packaged scripts, so after the reset the checksums agree and no
    // download is needed.
    fx->ServerVersion("1.0.1", fx->packageScripts);
    WriteOldOut("0.9.0", "deadbeef");
    // This archive has to go: a copy in the folder is used in place of the packaged one, so
    // leaving it would run scripts older than the package.
    fx->data.Write("out/lua_first.ab", test::MakeScriptArchive(test::FirstScripts("older package")));
    fx->data.Write("out/Android/ui/keep.ab", "left for the scripts");
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();

    EXPECT_EQ(FirstUtil::PackState, 2);
    EXPECT_EQ(Out("packVersion.txt"), "1.0.0");
    EXPECT_EQ(Out("version.txt"), "1.0.0");
    EXPECT_EQ(Out("firstVersion.txt"), CrcText(fx->packageScripts));
    EXPECT_EQ(Out("initPack.txt"), "0");
    EXPECT_EQ(Out("lua_first.ab"), "<missing>");
    EXPECT_EQ(Out("Android/ui/keep.ab"), "left for the scripts");
    EXPECT_EQ(FirstScriptSource(), "package");
    EXPECT_EQ(CountRequests("/cdnres/1.0.1/lua_first.ab"), 0u);
    ExpectNoProblemRecords();
}

TEST_F(StartUpTest, SameFirstVersionLoadsWithoutDownloadFromTheFolderOrThePackage) {
    struct Case {
        const char* name;
        bool folderHasScripts;
        std::string expectedSource;
    };
    const Case cases[] = {{"folder copy", true, "folder"},
                          {"packaged copy", false, "package"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const Bytes folder = test::MakeScriptArchive(test::FirstScripts("folder"));
        const Bytes& current = c.folderHasScripts ? folder : fx->packageScripts;
        fx->ServerVersion("1.0.1", current);
        // Folder, server and the copy to be used all carry the same checksum, so nothing is left
        // to download and the row decides only where the scripts are read from.
        WriteOldOut("1.0.0", CrcText(current));
        if (c.folderHasScripts) fx->data.Write("out/lua_first.ab", folder);
        // A downloaded define file overrides the packaged keys it names and only those.
        fx->data.Write("out/gameDefine.txt", "SDKName = downloaded\n");
        Boot();
        ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
        EXPECT_EQ(FirstUtil::PackState, 0);
        EXPECT_EQ(FirstScriptSource(), c.expectedSource);
        EXPECT_EQ(CountRequests("/cdnres/1.0.1/lua_first.ab"), 0u);
        EXPECT_EQ(Out("firstVersion.txt"), CrcText(current));
        EXPECT_EQ(FirstUtil::SDKName, "downloaded");
        EXPECT_EQ(FirstUtil::ApkId, "kz9_test");
        ExpectNoProblemRecords();
        probe.Stop();
    }
}

// A failed request is tried again, up to three in the order main, main, backup; an archive that
// arrived but has the wrong checksum or cannot be stored ends the start-up after one request.
TEST_F(StartUpTest, FirstScriptDownloadRetriesOnlyNetworkFailures) {
    struct Case {
        const char* name;
        int mainFailures;       // main-host answers that fail before it serves the archive
        bool backupServes;
        bool badChecksum;       // the served archive is not the one version.txt names
        bool folderBlocked;     // lua_first.ab cannot be written
        std::vector<std::string> paths;
        // The number doubles as the FIRST_MSG key of the text that opens the progress line: 12
        // when the requests run out, 13 for a checksum mismatch, 20 for a failed store.
        int result;             // 0 ok, else the stop's progress prefix number
        int recordType;
        std::size_t records;
    };
    const std::string main = "/cdnres/1.0.1/lua_first.ab", bak = "/cdnres-bak/1.0.1/lua_first.ab";
    const Case cases[] = {
        {"second attempt (time-stamped main) succeeds", 1, true, false, false, {main, main}, 0, 1002, 1},
        {"backup host succeeds", 2, true, false, false, {main, main, bak}, 0, 1002, 2},
        {"all three fail", 2, false, false, false, {main, main, bak}, 12, 1002, 3},
        {"checksum mismatch is not retried", 0, true, true, false, {main}, 13, 1004, 1},
        {"store failure is not retried", 0, true, false, true, {main}, 20, 1003, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
        const Bytes served = c.badChecksum ? test::MakeScriptArchive(test::FirstScripts("tampered")) : server;
        fx->ContentFile("cdnres/check.txt", "");
        fx->ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = " + CrcText(server) + "\n");
        if (c.backupServes) fx->ContentFile("cdnres-bak/1.0.1/lua_first.ab", server);
        // The handler keeps its own share of the counter, so the counter lives as long as the
        // server holds the handler; atomic because requests may be answered on another thread than
        // the test's.
        auto failures = std::make_shared<std::atomic<int>>(c.mainFailures);
        const std::string body(served.begin(), served.end());
        fx->server.Handle(main, [failures, body](const test::RecordedRequest&) {
            // fetch_sub returns the value before the subtraction: with 1 failure the calls see 1
            // and 0, giving 503 and then 200. With 2 failures both main attempts get 503 and the
            // third request goes to the backup host, so the 200 here is not asked for.
            if (failures->fetch_sub(1) > 0) return test::Answer(503, "busy");
            return test::Answer(200, body);
        });
        WriteOldOut("1.0.0", CrcText(fx->packageScripts));
        // A directory with the archive's name makes the final write fail while the download itself
        // succeeds.
        if (c.folderBlocked) fs::create_directories(fs::path(fx->OutDir()) / "lua_first.ab");
        Boot();

        std::vector<std::string> downloads;
        if (c.result == 0) {
            ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
            EXPECT_EQ(Out("firstVersion.txt"), CrcText(server));
            EXPECT_EQ(FirstScriptSource(), "server");
        } else {
            const std::string prefix = c.result == 12   ? test::ContentFixture::LangTexts()["FIRST_MSG_12"]
                                        : c.result == 13 ? test::ContentFixture::LangTexts()["FIRST_MSG_13"]
                                                         : test::ContentFixture::LangTexts()["FIRST_MSG_20"];
            ASSERT_TRUE(StepUntil(test::WhileServing([&] { return ProgressLine() == prefix + "lua_first.ab"; }), kMaxFrames))
                << ProgressLine() << "\n" << probe.Describe();
            // More frames after the stop, so a late retry or hand-over would still be caught by
            // the checks that follow.
            StepFrames(30);
            EXPECT_FALSE(HandedOver());
            EXPECT_EQ(Out("firstVersion.txt"), CrcText(fx->packageScripts)) << "the old first version stays";
        }
        for (const auto& p : RequestPaths())
            if (p == main || p == bak) downloads.push_back(p);
        EXPECT_EQ(downloads, c.paths);
        EXPECT_EQ(probe.Count(c.recordType), c.records) << probe.Describe();
        probe.Stop();
    }
}

TEST_F(StartUpTest, HijackedCheckFileShowsTheAlertAndRecordsTheAnswer) {
    // The third argument is the body of check.txt. It arrives as a normal answer, so only its
    // content tells the start-up that something else replied.
    fx->ServerVersion("1.0.1", fx->packageScripts, "<html><body>Welcome to the hotel network</body></html>");
    Boot();
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return AlertShown(); }), kMaxFrames)) << probe.Describe();
    EXPECT_EQ(ViewText("FirstAlertBox/Text_msgcr"), "web page instead of check.txt");
    EXPECT_EQ(ProgressLine(), "web page instead of check.txt");
    EXPECT_TRUE(probe.HasRecord(1007, "utl:" + fx->UpdateRoot() +
                                          " == fileName:check.txt == TxtContent:<html><body>Welcome"))
        << probe.Describe();
    StepFrames(30);
    EXPECT_EQ(CountRequests("/cdnres/version.txt"), 0u);
    EXPECT_FALSE(HandedOver());
}

TEST_F(StartUpTest, UnreachableCheckFileAlertsAndLoadAgainResumes) {
    // check.txt is left out on purpose, so both hosts fail for it, while version.txt is ready for
    // the second attempt.
    fx->ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = " + CrcText(fx->packageScripts) + "\n");
    Boot();
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return AlertShown(); }), kMaxFrames)) << probe.Describe();
    EXPECT_EQ(ViewText("FirstAlertBox/Text_msgcr"), "could not fetch check.txt");
    EXPECT_EQ(ProgressLine(), "start-up check failed");
    EXPECT_EQ(RequestPaths(),
              (std::vector<std::string>{"/cdnres/check.txt", "/cdnres/check.txt", "/cdnres-bak/check.txt"}));
    EXPECT_EQ(probe.Count(9996), 2u) << probe.Describe();
    EXPECT_EQ(probe.Count(9994), 1u) << probe.Describe();
    EXPECT_TRUE(probe.HasRecord(9996, "MainHost Download Error:\nurl:" + fx->UpdateRoot() + "check.txt\n"));

    // The server comes back; the alert's confirm runs LoadAgain.
    fx->ContentFile("cdnres/check.txt", "");
    auto* ok = work->_loadingView->transform().Find("FirstAlertBox/btn_rightcr");
    ASSERT_TRUE(ok);
    // Calls the button's handler directly, as a tap on it would. check.txt has to be on the server
    // before this, because otherwise the new attempt would meet the same failure.
    ok->gameObject().GetComponent<engine::Button>()->onClick();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    EXPECT_FALSE(AlertShown());
    EXPECT_EQ(FirstScriptSource(), "package");
}

TEST_F(StartUpTest, ServerVersionFailuresStopWithAProgressLineOnly) {
    struct Case {
        const char* name;
        bool served;
        std::string body;
        std::string line;
        std::vector<std::string> paths;  // requests for version.txt
        int recordType;
    };
    const std::string main = "/cdnres/version.txt", bak = "/cdnres-bak/version.txt";
    const Case cases[] = {
        {"unreachable", false, "", "start-up check failed", {main, main, bak}, 9994},
        {"web page", true, "<HTML>login first</HTML>", "web page instead of version.txt", {main}, 1007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        fx->ContentFile("cdnres/check.txt", "");
        // A row that is not served gets no version.txt on either host, hence three requests. The
        // web page arrives at the first request and is not asked for again; its upper-case <HTML>
        // shows that the test for a page ignores case.
        if (c.served) fx->ContentFile("cdnres/version.txt", c.body);
        Boot();
        ASSERT_TRUE(StepUntil(test::WhileServing([&] { return ProgressLine() == c.line; }), kMaxFrames))
            << ProgressLine() << "\n" << probe.Describe();
        StepFrames(30);
        EXPECT_FALSE(AlertShown()) << "no alert and no retry for the server's version file";
        EXPECT_FALSE(HandedOver());
        std::vector<std::string> versionRequests;
        for (const auto& p : RequestPaths())
            if (p == main || p == bak) versionRequests.push_back(p);
        EXPECT_EQ(versionRequests, c.paths);
        EXPECT_TRUE(probe.HasRecord(c.recordType)) << probe.Describe();
    }
}

TEST_F(StartUpTest, AnUnreadableFirstScriptArchiveStopsTheStartUp) {
    const Bytes damaged = test::ToBytes("not an archive, just bytes");
    // The bytes are nonsense, but their checksum is the one that version.txt and the folder name,
    // so download and checksum have nothing to object to and only unpacking can fail.
    fx->ServerVersion("1.0.1", damaged);
    WriteOldOut("1.0.0", CrcText(damaged));
    fx->data.Write("out/lua_first.ab", damaged);
    Boot();
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return ProgressLine() == "download failed: lua_first"; }), kMaxFrames))
        << ProgressLine() << "\n" << probe.Describe();
    StepFrames(10);
    EXPECT_FALSE(HandedOver());
    EXPECT_TRUE(HasStep("ParseFiristLuaError"));
    EXPECT_FALSE(HasStep("ParseFiristLua"));
}

TEST_F(StartUpTest, ABrokenLoadingScreenTemplateIsReportedAndTheStartUpGoesOn) {
    // A template with just a root: the nodes the screen looks for are absent.
    fx->PackageFile("Android/firstui/firstloadingview.ab",
                    test::MakeArchive({{"FirstLoadingView.tmpl", R"({"name":"FirstLoadingView","rect":{}})"}}));
    fx->ServerVersion("1.0.1", fx->packageScripts);
    Boot();
    ASSERT_TRUE(RunToHandOver()) << probe.Describe();
    EXPECT_FALSE(work->_loadingView);
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "firstui/firstloadingview: "));
    EXPECT_EQ(FirstScriptSource(), "package");
}

TEST_F(StartUpTest, StoreReviewOfASingleLanguagePackageUsesThePackageContent) {
    // The server holds newer scripts, so running the package's own can only come from the check
    // file. Its first field ends in the package version 1.0.0 and both URL fields are empty, which
    // leaves the packaged update root in use.
    fx->ServerVersion("1.0.1", test::MakeScriptArchive(test::FirstScripts("server")),
                     "com.kz9.game_1.0.0;;;1;0;5\n");
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    EXPECT_TRUE(FirstUtil::IsShenHe);
    EXPECT_EQ(FirstUtil::CheckYCCtr, "1");
    EXPECT_EQ(CountRequests("/cdnres/version.txt"), 0u);
    EXPECT_EQ(work->GetProcessPercent(), 100.f);
    // Built from the package's version, not the server's 1.0.1, because version.txt is not asked
    // for; the server fields below are filled from the package in the same way.
    EXPECT_EQ(FirstUtil::LoadRootPath, fx->UpdateRoot() + "1.0.0/");
    EXPECT_EQ(FirstUtil::ServerVersion, "1.0.0");
    EXPECT_EQ(FirstUtil::OutVersion, "1.0.0");
    EXPECT_EQ(FirstUtil::ServerFirstVersion, FirstUtil::LocalFirstVersion);
    EXPECT_EQ(FirstRecordMsg::game_version, "1.0.0");
    EXPECT_EQ(FirstScriptSource(), "package");
    EXPECT_TRUE(HasStep("InitCheck:1"));
}

TEST_F(StartUpTest, NoCheckFetchesTheCheckFileButAppliesNothing) {
    fx->StandardPackage("nocheck = 1\n");
    // The check file offers another update root and another server list. If it were applied,
    // /elsewhere/ and /sl2 would show in UpdateUrl and ServerlistUrl; the request count proves
    // that it was nevertheless fetched.
    fx->ServerVersion("1.0.1", fx->packageScripts,
                     "com.kz9.game;" + fx->server.Url("/elsewhere/") + ";" + fx->server.Url("/sl2") + ";1;0;5\n");
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    EXPECT_EQ(FirstUtil::NoCheck, 1);
    EXPECT_EQ(CountRequests("/cdnres/check.txt"), 1u);
    EXPECT_EQ(FirstUtil::UpdateUrl, fx->UpdateRoot());
    EXPECT_EQ(FirstUtil::ServerlistUrl, fx->server.Url("/serverlist.txt"));
    EXPECT_FALSE(FirstUtil::IsShenHe);
    EXPECT_EQ(FirstUtil::CheckTxt, "");
    EXPECT_EQ(CountRequests("/cdnres/version.txt"), 1u);
}

TEST_F(StartUpTest, GreyReleaseSwitchesTheUpdateRootForListedDevices) {
    struct Case {
        const char* name;
        std::string deviceId;
        bool switched;
    };
    const Case cases[] = {{"listed device", "dev-0001", true}, {"other device", "dev-9999", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::string gray = fx->server.Url("/gray/");
        const Bytes grayScripts = test::MakeScriptArchive(test::FirstScripts("gray"));
        // Both rows get the same check file; its grayupdate line lists devices separated by '|',
        // then the other update root and server list. dev-0001 stands second, so the whole list
        // has to be searched and not just its head.
        fx->ServerVersion("1.0.1", fx->packageScripts,
                         "com.kz9.game;" + fx->UpdateRoot() + ";" + fx->server.Url("/sl") + ";0;0;5\n"
                         "grayupdate,dev-7777|dev-0001," + gray + "," + fx->server.Url("/gray-sl") + "\n");
        // The other root has its own version 2.0.0 and scripts, so a switched device differs in
        // all three values checked below.
        fx->ContentFile("gray/version.txt", "version = 2.0.0\nfirstVersion = " + CrcText(grayScripts) + "\n");
        fx->ContentFile("gray/2.0.0/lua_first.ab", grayScripts);
        deviceId = c.deviceId;
        Boot();
        ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
        EXPECT_EQ(FirstUtil::UpdateUrl, c.switched ? gray : fx->UpdateRoot());
        EXPECT_EQ(FirstUtil::ServerlistUrl, fx->server.Url(c.switched ? "/gray-sl" : "/sl"));
        EXPECT_EQ(FirstScriptSource(), c.switched ? "gray" : "package");
        probe.Stop();
    }
}

TEST_F(StartUpTest, InternalTestModeFromThePreferenceStoreUsesTheInternalHost) {
    fx->ServerVersion("1.0.1", fx->packageScripts,
                      "com.kz9.game;" + fx->server.Url("/elsewhere/") + ";;0;0;5\n");
    // Both labels reach the same loopback server, so swapping the host changes the URL and the
    // Host header without needing a second machine.
    settings = {{"updatework.publicHostLabel", "127.0.0.1"}, {"updatework.internalHostLabel", "localhost"}};
    prefsInts = {{FirstUtil::UseInTag, 1}};
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    EXPECT_EQ(FirstUtil::UseIn, 1);
    EXPECT_TRUE(FirstUtil::IsTestMode);
    EXPECT_TRUE(FirstUtil::IsShowLog);
    EXPECT_EQ(FirstUtil::NoCheck, 1) << "without an XOR key internal-test mode skips the check file's choice";
    const std::string internalRoot = "http://localhost:" + std::to_string(fx->server.port()) + "/cdnres/";
    EXPECT_EQ(FirstUtil::UpdateUrl, internalRoot);
    // The URL field alone would not prove it: the header shows that requests really went out with
    // the internal host name.
    EXPECT_EQ(fx->server.LastRequest()->Header("Host"), "localhost:" + std::to_string(fx->server.port()));
}

TEST_F(StartUpTest, FiveFingersDuringStartUpEnterCommandMode) {
    fx->ServerVersion("1.0.1", fx->packageScripts);
    engine::Device::set_touchCount(5);
    Boot();
    // Set again after Boot, so five fingers are down when the first frames are stepped, whatever
    // installing the device did to the count.
    engine::Device::set_touchCount(5);
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return ViewNodeActive("Trunk/btn_forceupdatecr"); }), kMaxFrames))
        << probe.Describe();
    EXPECT_TRUE(FirstUtil::IsTestMode);
    EXPECT_TRUE(work->_isCmd);
    EXPECT_TRUE(ViewNodeActive("Trunk/btn_inrescr"));
    EXPECT_TRUE(ViewNodeActive("Trunk/btn_logcr"));
    engine::Device::set_touchCount(0);
    StepFrames(30);
    EXPECT_EQ(fx->server.RequestCount(), 0u) << "the server is not asked in command mode";
    EXPECT_TRUE(HasStep("InitWorker"));
    EXPECT_FALSE(HandedOver());
}

TEST_F(StartUpTest, XoredPackageWithReplacementNamesStartsUp) {
    constexpr std::uint8_t key = 0x3c;
    // The package stores its define file under another name and says so in firstkey.txt.
    const std::string define = test::ReadFile(fx->packRoot / "gameDefine.txt");
    // The plain name must be gone, or the define file would be found without the firstkey.txt
    // entry that this test is about.
    fs::remove(fx->packRoot / "gameDefine.txt");
    fx->PackageFile("gd_0042.txt", define);
    fx->PackageFile("firstkey.txt", "gameDefine.txt\tgd_0042.txt\n");
    // Comes after the package files have been written, so the define file and firstkey.txt are
    // encoded with the rest.
    fx->XorPackage(key);
    fx->ServerVersion("1.0.1", fx->packageScripts);
    // Build settings are text, so the key goes in as decimal: 0x3c becomes "60".
    settings.push_back({"startup.xorKey", std::to_string(key)});
    Boot();
    ASSERT_EQ(FirstUtil::XorKey, key);
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    EXPECT_EQ(FirstUtil::PackVersion, "1.0.0");
    EXPECT_EQ(FirstUtil::ApkId, "kz9_test");
    EXPECT_EQ(FirstUtil::UpdateUrl, fx->UpdateRoot());
    EXPECT_EQ(ViewText("Trunk/Text_loading1cr"), "Please wait");
    EXPECT_TRUE(FirstUtil::FontAb);
    EXPECT_TRUE(FirstUtil::BgLoading);
    EXPECT_EQ(FirstScriptSource(), "package");
    ExpectNoProblemRecords();
}

TEST_F(StartUpTest, MultiLanguagePackageUsesLanguageAndMainLanguageRoots) {
    struct Case {
        const char* name;
        std::string stored;  // LangKey before the start
        std::string deviceLanguage;
    };
    const Case cases[] = {{"stored choice", "th", "English"}, {"device language", "", "Thai"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh("Langs = cn,en,th\ndefaultLang = en\n");
        fx->PackageFile("Langs/th/FirstLang.txt", "FIRST_MSG_31=rao\n");
        const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
        fx->ContentFile("cdnres/check.txt", "");
        fx->ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = " + CrcText(server) + "\n");
        // The archive exists under cn alone. The player's language is th, so the hand-over shows
        // that the first scripts come from the main language's folder, while LoadRootPath points
        // at the player's own.
        fx->ContentFile("cdnres/1.0.1/cn/lua_first.ab", server);
        // Fresh keeps the preference list, so without this the second row would start with the
        // first row's stored "th" and not use the device language.
        prefsStrings.clear();
        if (!c.stored.empty()) prefsStrings.push_back({FirstUtil::LangKey, c.stored});
        deviceLanguage = c.deviceLanguage;
        Boot();
        ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
        EXPECT_EQ(FirstUtil::CurrLang, "th");
        // In the second row nothing was stored before: the start-up turned "Thai" into "th" and
        // saved it, so the next start finds it as a stored choice.
        EXPECT_EQ(engine::Prefs::GetString(FirstUtil::LangKey), "th");
        EXPECT_EQ(ViewText("Trunk/Text_loading1cr"), "rao");
        EXPECT_EQ(FirstUtil::LoadRootPath, fx->UpdateRoot() + "1.0.1/th/");
        EXPECT_EQ(work->_loadRootMain, fx->UpdateRoot() + "1.0.1/cn/");
        EXPECT_EQ(work->_loadRootMainBak, fx->server.Url("/cdnres-bak/1.0.1/cn/"));
        EXPECT_EQ(CountRequests("/cdnres/1.0.1/cn/lua_first.ab"), 1u);
        EXPECT_EQ(FirstScriptSource(), "server");
        probe.Stop();
    }
}

TEST_F(StartUpTest, ScriptsUseTheDownloadServiceAfterTheHandOver) {
    const Bytes body = test::ToBytes("hello from the content server");
    fx->ContentFile("w/t.txt", body);
    // The script issues its requests while loading and collects them in Update. Each handle is set
    // to nil once its result is taken, so WriteHttpAsset and GetWebData run once per request, and
    // the results are left in globals for LuaGlobal to read.
    const std::string script =
        "FIRST_SOURCE = 'server'\n"
        "local uw = UpdateWork.Instance\n"
        "SCRIPT_URL = uw:ChangePath('ui/a.ab', 'v9', true)\n"
        "local path, isLocal = UpdateWork.GetAbPath('lua_first', false)\n"
        "AB_PATH, AB_LOCAL = path, isLocal\n"
        "local rq = uw:GetWebRequest('" + fx->server.Url("/w/t.txt") + "', UpdateWork.LoadType.OriginBytes, false, true, 60)\n"
        "rq:SendWebRequest()\n"
        "local missing = uw:GetWebRequest('" + fx->server.Url("/w/none.txt") + "', UpdateWork.LoadType.TextOrNull, false, false, 60)\n"
        "missing:SendWebRequest()\n"
        "function Update()\n"
        "  if rq and rq.isDone then\n"
        "    STORED = uw:WriteHttpAsset(rq, 'ui/t.txt', '" + CrcText(body) + "', nil, false, nil, true)\n"
        "    rq = nil\n"
        "  end\n"
        "  if missing and missing.isDone then\n"
        "    MISSING_IS_NIL = uw:GetWebData(missing, UpdateWork.LoadType.TextOrNull, false, 1001) == nil\n"
        "    missing = nil\n"
        "  end\n"
        "end\n"
        "uw:LoadHttpAssetByWWW('" + fx->server.Url("/w/t.txt") + "', 1, function(text, p) FETCHED = text end)\n";
    const Bytes server = test::MakeScriptArchive({{"First.FirstLua", script}});
    fx->ServerVersion("1.0.1", server);
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    ASSERT_EQ(FirstScriptSource(), "server");
    // The three results arrive in whichever frame their request ends, so all of them are awaited
    // before one is checked.
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return LuaGlobal("STORED") != "<unset>" &&
                                                          LuaGlobal("FETCHED") != "<unset>" &&
                                                          LuaGlobal("MISSING_IS_NIL") != "<unset>"; }),
                          kMaxFrames));
    // The `true` argument selects the backup host, and the URL carries the server version and the
    // path but no trace of 'v9'.
    EXPECT_EQ(LuaGlobal("SCRIPT_URL"), fx->server.Url("/cdnres-bak/1.0.1/ui/a.ab"));
    EXPECT_EQ(LuaGlobal("AB_PATH"), "file://" + fx->OutDir() + "lua_first.ab");
    EXPECT_EQ(LuaGlobal("AB_LOCAL"), "false") << "the downloaded copy is used";
    EXPECT_EQ(LuaGlobal("STORED"), "0");
    // The script named 'ui/t.txt'; the file is stored below the folder's Android directory.
    EXPECT_EQ(test::ReadBytes(fs::path(fx->OutDir()) / "Android/ui/t.txt"), body);
    EXPECT_EQ(LuaGlobal("FETCHED"), "hello from the content server");
    EXPECT_EQ(LuaGlobal("MISSING_IS_NIL"), "true");
    EXPECT_TRUE(probe.HasRecord(1001, fx->server.Url("/w/none.txt") + " download error: ")) << probe.Describe();
}

// An exported routine hands the script its handle: a Lua coroutine yields until isDone, then reads
// the routine's result. GetWebData is reached through the type table too.
TEST_F(StartUpTest, ScriptsWaitForARoutineFromACoroutine) {
    fx->ContentFile("w/t.txt", test::ToBytes("typed"));
    // AT_START is taken straight after LoadKeyTxt returns, which shows that the routine goes on in
    // later frames. KEY_RESULT joins three answers: the text contains 1.0.1 (find in plain mode,
    // so the dots are literal), there is no error, and the coroutine had to poll at least once.
    // assert around resume turns an error inside the coroutine into a script error instead of a
    // silently dead coroutine.
    const std::string script =
        "FIRST_SOURCE = 'server'\n"
        "local uw = UpdateWork.Instance\n"
        "uw:SetKeyTxtNull()\n"
        "local h = uw:LoadKeyTxt('version.txt', true)\n"
        "AT_START = tostring(h.isDone) .. ' ' .. tostring(uw:GetKeyTxtResult())\n"
        "local co = coroutine.create(function()\n"
        "  local polls = 0\n"
        "  while not h.isDone do polls = polls + 1; coroutine.yield() end\n"
        "  KEY_RESULT = tostring(uw:GetKeyTxtResult():find('1.0.1', 1, true) ~= nil) .. ' ' .. tostring(h.error) .. ' ' .. tostring(polls > 0)\n"
        "  local rq = uw:GetWebRequest('" + fx->server.Url("/w/t.txt") + "', UpdateWork.LoadType.Text, false, false, 60)\n"
        "  rq:SendWebRequest()\n"
        "  while not rq.isDone do coroutine.yield() end\n"
        "  TYPED = UpdateWork.GetWebData(uw, rq, UpdateWork.LoadType.Text, false, 1001)\n"
        "end)\n"
        "function Update() if coroutine.status(co) ~= 'dead' then assert(coroutine.resume(co)) end end\n";
    fx->ServerVersion("1.0.1", test::MakeScriptArchive({{"First.FirstLua", script}}));
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    ASSERT_EQ(FirstScriptSource(), "server");
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return LuaGlobal("TYPED") != "<unset>"; }), kMaxFrames));
    EXPECT_EQ(LuaGlobal("AT_START"), "false nil");
    EXPECT_EQ(LuaGlobal("KEY_RESULT"), "true nil true");
    EXPECT_EQ(LuaGlobal("TYPED"), "typed");
}

TEST_F(StartUpTest, ExitAppAfterTheHandOverEndsTheRunWithoutEndingTheProcess) {
    fx->ServerVersion("1.0.1", fx->packageScripts);
    Boot();
    ASSERT_TRUE(RunToHandOver()) << probe.Describe();
    ASSERT_TRUE(fs::exists(fx->OutDir()));
    // true asks for the download folder to be removed as well; the quit is a request to the
    // Player, so this test process carries on.
    FirstUtil::ExitApp(true);
    StepFrames(1);
    EXPECT_TRUE(player().quitRequested());
    EXPECT_EQ(player().exitCode(), 0);
    EXPECT_FALSE(fs::exists(fx->OutDir()));
}

TEST_F(StartUpTest, ReleaseAndExitWaitsForTheSdkAnswerThenEndsTheRun) {
    fx->ServerVersion("1.0.1", fx->packageScripts);
    Boot();
    ASSERT_TRUE(RunToHandOver()) << probe.Describe();
    // The SDK's release answers in a later frame, as the Java side does.
    std::function<void()> answer;
    // Keeps the callback instead of calling it, so the test decides in which frame the SDK
    // answers.
    FirstUtil::ReleaseInvoker = [&](std::function<void()> done) { answer = std::move(done); };
    FirstUtil::ReleaseAndExit(false);
    StepFrames(3);
    EXPECT_FALSE(player().quitRequested()) << "nothing ends before the SDK answers";
    ASSERT_TRUE(answer);
    answer();
    StepFrames(1);
    EXPECT_TRUE(player().quitRequested());
    EXPECT_EQ(player().exitCode(), 0);
    EXPECT_TRUE(fs::exists(fx->OutDir())) << "the download folder stays";
}

}  // namespace
}  // namespace kz9

namespace kz9 {
namespace {

// A store killed before its rename leaves ".<name>.<pid>.<n>.tmp"; the next start-up removes those of
// processes that are gone, and nothing else.
TEST_F(StartUpTest, LeftoverTempFilesOfOursAreRemovedAndOnlyThose) {
    fx->ServerVersion("1.0.1", fx->packageScripts);
    const std::string gone = "2147483000";  // above any pid the kernel hands out
    const std::string alive = std::to_string(::getpid());
    // One file each in the folder's root, in a subfolder and in the neighbouring out_tmp, so the
    // sweep has to cover all three places.
    const std::vector<std::string> ours = {"out/.lua_first.ab." + gone + ".0.tmp",
                                           "out/Android/ui/.panel.ab." + gone + ".12.tmp",
                                           "out_tmp/.files.txt." + gone + ".3.tmp"};
    // Each name misses the pattern in one respect: no leading dot, no pid and number, only one
    // number, a process that still runs, and numbers but no leading dot.
    const std::vector<std::string> foreign = {"out/notes.tmp", "out/.lua_first.ab.tmp", "out/.x." + gone + ".tmp",
                                              "out/.lua_first.ab." + alive + ".0.tmp", "out/mine.1.2.tmp"};
    for (const auto& f : ours) fx->data.Write(f, std::string(1024, 'x'));
    for (const auto& f : foreign) fx->data.Write(f, "not ours to remove");
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    for (const auto& f : ours) EXPECT_FALSE(fs::exists(fx->data / f)) << f;
    for (const auto& f : foreign) EXPECT_TRUE(fs::exists(fx->data / f)) << f;
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Info, "removed a leftover temporary file"));
}

// Optional package files that are absent say once, at information level, what stands in for them;
// the start-up goes on without an error line or a telemetry record.
TEST_F(StartUpTest, AbsentOptionalPackageFilesAreInformationNotErrors) {
    struct Case {
        std::string entry;
        std::string fallback;
    };
    const Case cases[] = {
        {"ConstDefine.txt", "the keys of gameDefine.txt stand as they are"},
        {"FirstLang.txt", "the loading screen's texts stay empty"},
        {"Android/lib/ttffont/gamefont.ab", "texts use the default font"},
        {"Loading/bg_loading.png", "no background picture"},
        {"Android/firstui/firstloadingview.ab", "without a loading screen"},
        {"firstVersion.txt", "lua_first.ab comes from the content server"},
    };
    // Removed before Boot builds the package. Taking firstVersion.txt away as well leaves no
    // packaged checksum, so the server has to offer the scripts.
    for (const auto& c : cases) fs::remove(fx->packRoot / c.entry);
    fx->ServerVersion("1.0.1", test::MakeScriptArchive(test::FirstScripts("server")));
    Boot();
    ASSERT_TRUE(RunToHandOver()) << probe.Describe();
    EXPECT_EQ(FirstScriptSource(), "server");
    for (const auto& c : cases) {
        std::size_t said = 0;
        for (const auto& line : engine::Console::Lines(engine::LogChannel::Info))
            said += line.text.find("assets/" + c.entry + " is not in the package: ") != std::string::npos &&
                    line.text.find(c.fallback) != std::string::npos;
        EXPECT_EQ(said, 1u) << c.entry;
    }
    // The streamed text is evaluated only when the expectation fails, that is when there is a
    // line, so front() is not called on an empty list.
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Error).empty())
        << engine::Console::Lines(engine::LogChannel::Error).front().text;
    EXPECT_EQ(probe.Count(1001), 0u) << probe.Describe();
}

// Only a root naming "cdnres" has a backup twin; a root without it is said once, not failed over to
// silently.
TEST_F(StartUpTest, AnUpdateRootWithoutCdnresSaysOnceThatThereIsNoBackupHost) {
    const std::string plain = fx->server.Url("/plain/");
    fx->StandardPackage("update_url = " + plain + "\n");
    fx->ContentFile("plain/check.txt", "");
    fx->ContentFile("plain/version.txt", "version = 1.0.0\nfirstVersion = " + CrcText(fx->packageScripts) + "\n");
    Boot();
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    std::size_t said = 0;
    for (const auto& line : engine::Console::Lines(engine::LogChannel::Info))
        said += line.text.find("update root " + plain + " has no \"cdnres\" in it, so there is no backup host") !=
                std::string::npos;
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(FirstUtil::BakHost, plain);
}

// Each way the start-up stops for good is told to the host once, with the file, the URL and why.
TEST_F(StartUpTest, StopsAreToldWithTheStepTheUrlAndTheReason) {
    using Step = UpdateWork::StopStep;
    // `serve` fills the content server after Fresh, so nothing of the previous row is left on it.
    // urlEnd is looked for anywhere in the reported URL; a second check ties the URL's start to
    // this server.
    struct Case {
        const char* name;
        std::function<void(test::ContentFixture&)> serve;
        Step step;
        std::string urlEnd;
        std::string reason;
        bool retry;
    };
    const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
    // The reported URL is the last one tried: the backup host's for a missing check file, after
    // the main host failed, but the main host's for a web page, which is not retried.
    const Case cases[] = {
        {"no check file", [](test::ContentFixture&) {}, Step::CheckFile, "/cdnres-bak/check.txt", "404", true},
        {"version file is a web page",
         [](test::ContentFixture& f) {
             f.ContentFile("cdnres/check.txt", "");
             f.ContentFile("cdnres/version.txt", "<html>sign in</html>");
         },
         Step::VersionFile, "/cdnres/version.txt", "a web page instead of the file", false},
        {"archive missing",
         [](test::ContentFixture& f) {
             f.ContentFile("cdnres/check.txt", "");
             f.ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = 1234abcd\n");
         },
         Step::FirstDownload, "lua_first.ab", "404", false},
        {"archive checksum",
         [&server](test::ContentFixture& f) {
             f.ServerVersion("1.0.1", server);
             // Replaces the version file ServerVersion just wrote: the archive is intact but no
             // longer has the checksum the file names.
             f.ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = 1234abcd\n");
         },
         Step::FirstChecksum, "/cdnres/1.0.1/lua_first.ab", "is not firstVersion 1234abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.serve(*fx);
        std::vector<UpdateWork::Stop> stops;
        Boot();
        // The component exists only after Boot, and the stop comes in a later frame, so the
        // callback is in place in time.
        work->onStopped = [&stops](const UpdateWork::Stop& s) { stops.push_back(s); };
        ASSERT_TRUE(StepUntil(test::WhileServing([&] { return !stops.empty(); }), kMaxFrames))
            << ProgressLine() << "\n" << probe.Describe();
        StepFrames(10);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].step, c.step);
        EXPECT_TRUE(stops[0].url.starts_with(fx->server.Url("/"))) << stops[0].url;
        EXPECT_NE(stops[0].url.find(c.urlEnd), std::string::npos) << stops[0].url;
        EXPECT_NE(stops[0].reason.find(c.reason), std::string::npos) << stops[0].reason;
        EXPECT_EQ(stops[0].retryOffered, c.retry);
        EXPECT_FALSE(HandedOver());
    }
}

// `bytes` with four bytes appended so that its CRC-32 becomes `crc`: a CRC-32 is no proof of origin.
Bytes WithCrc(Bytes bytes, std::uint32_t crc) {
    // The usual byte table of the reflected CRC-32: entry i is the register after shifting the
    // byte i through eight bits.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // Finds the table index from an entry's top byte. The 256 top bytes are all different, so
    // there is exactly one match and the final return is not reached.
    auto byTop = [&](std::uint32_t top) {
        for (std::uint32_t j = 0; j < 256; ++j)
            if (table[j] >> 24 == top) return j;
        return 0u;
    };
    // Ordinary CRC over the given bytes, without the closing inversion, so `reg` is the state the
    // four extra bytes start from.
    std::uint32_t reg = 0xFFFFFFFFu;
    for (auto b : bytes) reg = table[(reg ^ b) & 0xFF] ^ (reg >> 8);
    // After four bytes the register is table[j3] ^ table[j2] >> 8 ^ table[j1] >> 16 ^ table[j0] >> 24.
    std::uint32_t rest = ~crc, j[4];
    // Solves from the last byte back. The wanted end state is ~crc. At k = 3 nothing but
    // table[j[3]] reaches the top byte, which fixes j[3]; taking that entry out leaves the next
    // byte to table[j[2]] >> 8, at shift 8, and so on to k = 0 at shift 24. The starting register
    // plays no part, because four steps of 8 bits shift it out completely.
    for (int k = 3; k >= 0; --k) {
        const int shift = 8 * (3 - k);
        j[k] = byTop((rest >> (24 - shift)) & 0xFF);
        rest ^= table[j[k]] >> shift;
    }
    // Goes forward again: each step looks up (reg ^ byte) & 0xFF, so the byte that hits index j[k]
    // is reg ^ j[k] in its low eight bits. The register then moves on as for ordinary data.
    for (int k = 0; k < 4; ++k) {
        bytes.push_back(static_cast<std::uint8_t>((reg ^ j[k]) & 0xFF));
        reg = table[j[k]] ^ (reg >> 8);
    }
    return bytes;
}

TEST_F(StartUpTest, SignedContentBootsOnlyWhatItsPublisherSigned) {
    const auto publisher = ContentSignature::Generate();
    const auto stranger = ContentSignature::Generate();
    const Bytes previous = test::MakeScriptArchive(test::FirstScripts("previous"));
    const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
    const std::string versionText = "version = 1.0.1\nfirstVersion = " + CrcText(server) + "\n";
    // The signed message joins version text and archive, so altering either one breaks the
    // signature.
    auto sign = [&](const std::string& pem, const std::string& text, const Bytes& archive) {
        return ContentSignature::FileText({ContentSignature::Sign(pem, ContentSignature::Message(text, archive))});
    };
    const std::string good = sign(publisher.privatePem, versionText, server);
    const std::string sigPath = "/cdnres/version.txt.sig";
    struct Case {
        const char* name;
        bool keySet;
        std::string signature;  // "" serves none
        std::string served;     // version.txt as served
        Bytes archive;          // lua_first.ab as served
        std::string reason;     // "" boots
    };
    // Only the first two rows boot. The others change one thing each against the first row: the
    // version text, the archive, the signature's presence, its key or its form.
    const Case cases[] = {
        {"a signed publish boots", true, good, versionText, server, ""},
        {"no key: an unsigned server boots", false, "", versionText, server, ""},
        {"changed version.txt", true, good, versionText + "note = x\n", server, "does not sign"},
        // Same CRC-32, so only the signature tells them apart.
        {"changed archive", true, good, versionText,
         WithCrc(test::MakeScriptArchive(test::FirstScripts("tampered")), static_cast<std::uint32_t>(
                                                                               std::stoul(CrcText(server), nullptr, 16))),
         "does not sign"},
        {"missing signature", true, "", versionText, server, "version.txt.sig is missing"},
        {"signed by another key", true, sign(stranger.privatePem, versionText, server), versionText, server,
         "does not sign"},
        {"not a signature file", true, "<html>sign in</html>", versionText, server, "not a signature file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The checksum test passes in each row, so a refusal can only come from the signature.
        ASSERT_EQ(CrcText(c.archive), CrcText(server));
        fx->ContentFile("cdnres/check.txt", "");
        fx->ContentFile("cdnres/version.txt", c.served);
        fx->ContentFile("cdnres/1.0.1/lua_first.ab", c.archive);
        fx->ContentFile("cdnres-bak/1.0.1/lua_first.ab", c.archive);
        if (!c.signature.empty()) fx->ContentFile("cdnres/version.txt.sig", c.signature);
        // The last good scripts, from an earlier update.
        WriteOldOut("1.0.0", CrcText(previous));
        fx->data.Write("out/lua_first.ab", std::string(previous.begin(), previous.end()));
        settings = {{"startup.contentPublicKey", c.keySet ? ContentSignature::KeyText(publisher.publicKey) : ""}};
        std::vector<UpdateWork::Stop> stops;
        Boot();
        work->onStopped = [&stops](const UpdateWork::Stop& s) { stops.push_back(s); };
        if (c.reason.empty()) {
            ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
            EXPECT_EQ(FirstScriptSource(), "server");
            EXPECT_EQ(Out("firstVersion.txt"), CrcText(server));
            EXPECT_EQ(CountRequests(sigPath), c.keySet ? 1u : 0u);
            ExpectNoProblemRecords();
            continue;
        }
        ASSERT_TRUE(StepUntil(test::WhileServing([&] { return !stops.empty(); }), kMaxFrames))
            << ProgressLine() << "\n" << probe.Describe();
        StepFrames(10);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].step, UpdateWork::StopStep::FirstSignature);
        EXPECT_NE(stops[0].reason.find(c.reason), std::string::npos) << stops[0].reason;
        // Opens with the same text as a checksum mismatch; the file name after it tells the two
        // apart.
        EXPECT_EQ(ProgressLine(), test::ContentFixture::LangTexts()["FIRST_MSG_13"] + "version.txt.sig");
        EXPECT_TRUE(probe.HasRecord(1004, "signature error")) << probe.Describe();
        EXPECT_FALSE(HandedOver());
        // Nothing stored: the previous scripts stay the ones this folder runs.
        EXPECT_EQ(Out("firstVersion.txt"), CrcText(previous));
        EXPECT_EQ(Out("lua_first.ab"), std::string(previous.begin(), previous.end()));
        if (c.signature.empty()) {
            // The path is the main host's, so all three attempts went there and none is counted
            // from the backup. The archive is not requested at all, because the signature is
            // fetched first.
            EXPECT_EQ(CountRequests(sigPath), 3u) << "the version file's retries";
            EXPECT_EQ(CountRequests("/cdnres/1.0.1/lua_first.ab"), 0u) << "nothing to check it against";
        }
    }
}

// An update the running game asks for (StartInitInfos) that its publisher did not sign changes
// nothing for the scripts that already run: the same Lua host keeps ticking them, and nothing new
// reaches the script table or the download folder. A signed update afterwards is taken as usual.
TEST_F(StartUpTest, ARefusedUpdateLeavesTheRunningScriptsRunning) {
    const auto publisher = ContentSignature::Generate();
    const auto stranger = ContentSignature::Generate();
    auto versionOf = [](const std::string& version, const Bytes& archive) {
        return "version = " + version + "\nfirstVersion = " + CrcText(archive) + "\n";
    };
    auto sign = [](const std::string& pem, const std::string& text, const Bytes& archive) {
        return ContentSignature::FileText({ContentSignature::Sign(pem, ContentSignature::Message(text, archive))});
    };
    // FRAMES counts calls of Update, which lets the test see whether this script is still being
    // ticked.
    const Bytes previous = test::MakeScriptArchive(
        {{"First.FirstLua", "FIRST_SOURCE = 'previous'\nFRAMES = 0\nfunction Update() FRAMES = FRAMES + 1 end\n"}});
    fx->ServerVersion("1.0.1", previous);
    // The text from versionOf has to equal byte for byte the version.txt that ServerVersion wrote,
    // or this first, valid update would be refused.
    fx->ContentFile("cdnres/version.txt.sig", sign(publisher.privatePem, versionOf("1.0.1", previous), previous));
    settings = {{"startup.contentPublicKey", ContentSignature::KeyText(publisher.publicKey)}};
    WriteOldOut("1.0.0", CrcText(fx->packageScripts));
    Boot();
    std::vector<UpdateWork::Stop> stops;
    work->onStopped = [&stops](const UpdateWork::Stop& s) { stops.push_back(s); };
    ASSERT_TRUE(RunToHandOver()) << ProgressLine() << "\n" << probe.Describe();
    ASSERT_EQ(FirstScriptSource(), "previous");
    // Kept to compare identity later: a host that was rebuilt would be a different object even if
    // it ran the same script.
    const auto running = host->GetComponent<MainLua>();

    const Bytes next = test::MakeScriptArchive(test::FirstScripts("next"));
    const std::string nextVersion = versionOf("1.0.2", next);
    const auto nextCrc = static_cast<std::uint32_t>(std::stoul(CrcText(next), nullptr, 16));
    struct Case {
        const char* name;
        std::string served;     // version.txt
        Bytes archive;          // 1.0.2/lua_first.ab
        std::string signature;  // "": none served
    };
    const Case cases[] = {
        {"changed version.txt", nextVersion + "note = x\n", next, sign(publisher.privatePem, nextVersion, next)},
        {"changed archive", nextVersion, WithCrc(test::MakeScriptArchive(test::FirstScripts("tampered")), nextCrc),
         sign(publisher.privatePem, nextVersion, next)},
        {"signed by another key", nextVersion, next, sign(stranger.privatePem, nextVersion, next)},
        {"missing signature", nextVersion, next, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx->ContentFile("cdnres/version.txt", c.served);
        fx->ContentFile("cdnres/1.0.2/lua_first.ab", c.archive);
        fx->ContentFile("cdnres-bak/1.0.2/lua_first.ab", c.archive);
        // Earlier rows left a signature on the server, so the row without one has to delete it.
        if (c.signature.empty()) fs::remove(fx->content / "cdnres/version.txt.sig");
        else fx->ContentFile("cdnres/version.txt.sig", c.signature);
        // `stops` keeps growing over the rows, because they share one running game; a new stop
        // shows as a larger size.
        const std::size_t before = stops.size();
        work->StartInitInfos();
        ASSERT_TRUE(StepUntil(test::WhileServing([&] { return stops.size() > before; }), kMaxFrames))
            << ProgressLine() << "\n" << probe.Describe();
        EXPECT_EQ(stops.back().step, UpdateWork::StopStep::FirstSignature);
        const std::string frames = LuaGlobal("FRAMES");
        StepFrames(5);
        EXPECT_EQ(host->GetComponent<MainLua>(), running);
        EXPECT_EQ(FirstScriptSource(), "previous");
        // One tick per frame: five frames stepped must raise the counter by exactly five, neither
        // missing frames nor being driven twice.
        EXPECT_EQ(std::stoi(LuaGlobal("FRAMES")), std::stoi(frames) + 5) << "the running scripts are still ticked";
        EXPECT_EQ(MainLua::LuaDic.count("First.FirstLua"), 0u) << "nothing new in the script table";
        EXPECT_EQ(Out("firstVersion.txt"), CrcText(previous));
        EXPECT_EQ(Out("lua_first.ab"), std::string(previous.begin(), previous.end()));
    }

    // The last row already left the unaltered 1.0.2 archive on both hosts, so only the version
    // file and its signature are written here. If a row with another archive were put last, the
    // archive would have to be written again too.
    fx->ContentFile("cdnres/version.txt", nextVersion);
    fx->ContentFile("cdnres/version.txt.sig", sign(publisher.privatePem, nextVersion, next));
    work->StartInitInfos();
    // MainLua has been on the host since the first boot, so HandedOver cannot signal this update;
    // the stored checksum does.
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return Out("firstVersion.txt") == CrcText(next); }), kMaxFrames))
        << ProgressLine() << "\n" << probe.Describe();
    StepFrames(5);
    EXPECT_EQ(Out("lua_first.ab"), std::string(next.begin(), next.end()));
    EXPECT_EQ(stops.size(), std::size(cases));
}

TEST_F(StartUpTest, TheSignatureComesFromTheHostThatServedTheVersionFile) {
    const auto publisher = ContentSignature::Generate();
    const Bytes server = test::MakeScriptArchive(test::FirstScripts("server"));
    fx->ServerVersion("1.0.1", server);
    // Must be the same text as the version.txt ServerVersion wrote, so that the backup's signature
    // is a valid one and would be accepted if it were asked for.
    const std::string versionText = "version = 1.0.1\nfirstVersion = " + CrcText(server) + "\n";
    // Only the backup host has a signature; the main host served version.txt.
    fx->ContentFile("cdnres-bak/version.txt.sig",
                    ContentSignature::FileText({ContentSignature::Sign(
                        publisher.privatePem, ContentSignature::Message(versionText, server))}));
    settings = {{"startup.contentPublicKey", ContentSignature::KeyText(publisher.publicKey)}};
    WriteOldOut("1.0.0", CrcText(fx->packageScripts));
    Boot();
    const std::string refused = test::ContentFixture::LangTexts()["FIRST_MSG_13"] + "version.txt.sig";
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return ProgressLine() == refused; }), kMaxFrames))
        << ProgressLine() << "\n" << probe.Describe();
    EXPECT_EQ(CountRequests("/cdnres-bak/version.txt.sig"), 0u);
    EXPECT_FALSE(HandedOver());
    EXPECT_EQ(Out("firstVersion.txt"), CrcText(fx->packageScripts));
}

}  // namespace
}  // namespace kz9
