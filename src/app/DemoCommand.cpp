// kz9 demo: builds the demo package and content, starts the content server, the game server and a
// telemetry sink on loopback, boots the host on them and prints what happened. Exits 0 only when the
// game did everything: start-up, content update, server session with a reconnect, telemetry.
#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/Command.h"
#include "app/DemoBuild.h"
#include "app/DemoPictures.h"
#include "app/DemoServers.h"
#include "app/DemoTextEffects.h"
#include "app/RunContext.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"
#include "engine/audio/Recording.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/web/WebRequest.h"
#include "net/testing/GameServer.h"
#include "sdk/QvSDK.h"
#include "startup/ContentSignature.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

std::string ReadFileText(const fs::path& file) {
    auto bytes = engine::ReadWholeFile(file);
    return std::string(bytes.begin(), bytes.end());
}
using engine::Console;
using engine::ConsoleLine;
using engine::LogChannel;

struct DemoArgs {
    std::string keep;
    // The default is a path fixed when the program is built; --examples is needed when that folder
    // has moved.
    std::string examples = KZ9_EXAMPLES_DIR;
    bool nginx = false;
    bool mainDown = false;
    bool java = false;
    double timeout = 60;
};

// What went to the SDK and what it answered, seen through the invoker's observers.
struct SdkWatch {
    std::vector<std::string> sent;
    std::vector<std::string> answers;
    bool loggedIn = false;
    SdkWatch() {
        // Both observers hold `this`, so the object must stay where it is for as long as they are
        // registered.
        QvInvoker::ObserveOnInvoke += [this](QvText api, std::shared_ptr<QvParam>) { sent.push_back(api.value_or("")); };
        QvInvoker::ObserveOnCallback += [this](QvText api, int code, QvText msg, QvText data) {
            // Builds one printable line from the parts that are present. Code 1, message "ok", api
            // "x" and 80 characters of data with uid 42 give: x: code 1 "ok", user 42, data of 80
            // characters.
            std::string line = "code " + std::to_string(code) + " \"" + msg.value_or("") + "\"";
            if (api) line = *api + ": " + line;
            if (data) {
                QvParam d(data);
                if (QvText uid = d.get("uid")) {
                    line += ", user " + *uid;
                    // Stays true once set. It takes both a user id and code 1, so a failed answer
                    // that still names a user does not count as a login.
                    loggedIn = loggedIn || code == 1;
                }
                // Login answers carry a token: only its size is shown.
                line += ", data of " + std::to_string(data->size()) + " characters";
            }
            answers.push_back(line);
        };
    }
    ~SdkWatch() {
        // Clear empties the whole observer lists, not just the two entries added here, so other
        // observers do not outlast this object either.
        QvInvoker::ObserveOnInvoke.Clear();
        QvInvoker::ObserveOnCallback.Clear();
    }
};

// The game's own progress lines ("demo: ...") are shown as they come; everything else stays in the
// console's kept lines and the daily log.
struct LiveLines {
    // These flags are only ever raised, never lowered. A game that reports both an end and a
    // failure has both set, which is why the verdict asks for `finished` without `failed`.
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> tapAsked{false};
    std::atomic<bool> signatureChecked{false};  // the host verified a downloaded lua_first.ab
    // Static with a user pointer because the console is handed a plain function; `user` must be
    // the LiveLines object given to AddSink.
    static void Sink(const ConsoleLine& line, void* user) {
        auto* self = static_cast<LiveLines*>(user);
        // Must come before the prefix test below: this line is logged by the start-up and does not
        // begin with "demo: ", so it would be dropped there.
        if (line.text.rfind("start-up: lua_first.ab signature ok", 0) == 0) self->signatureChecked = true;
        if (line.text.rfind("demo: ", 0) != 0) return;
        // Skips the six characters of "demo: ".
        std::printf("  %s\n", line.text.c_str() + 6);
        // Output to a pipe is buffered, so without the flush the lines would turn up only at the
        // end.
        std::fflush(stdout);
        if (line.text.rfind("demo: finished", 0) == 0) self->finished = true;
        if (line.text.rfind("demo: FAILED", 0) == 0) self->failed = true;
        if (line.text.rfind("demo: tap the button", 0) == 0) self->tapAsked = true;
    }
};

// The player's finger: a button on top of the loading screen ("DemoButton", whose click the game
// handles), tapped once at the end of the frame in which the game asks for it.
class DemoFinger {
public:
    DemoFinger(engine::Player& player, LiveLines& live) {
        using namespace engine;
        auto canvasGo = GameObject::CreateWith<RectTransform>("DemoCanvas");
        // The high sorting order puts the button above the loading screen, so that the click
        // reaches it and not what lies underneath.
        canvasGo->AddComponent<Canvas>()->sortingOrder = 100;
        button_ = GameObject::CreateWith<RectTransform>("DemoButton", canvasGo);
        RectOf(*button_)->set_sizeDelta({240, 96});
        button_->AddComponent<Image>();
        // The hook keeps `this` and a reference to `live`. Both must outlive it, and the
        // destructor takes it off again, so the player has to outlive this object as well.
        hook_ = player.AddEndOfFrame([this, &live] {
            if (tapped_ || !live.tapAsked) return;
            // Set before the click, so one request leads to one tap even though `tapAsked` stays
            // raised for the frames that follow.
            tapped_ = true;
            // Corners 0 and 2 lie opposite each other, so their mean is the centre: (420, 1152)
            // and (660, 1248) give (540, 1200).
            auto c = RectOf(*button_)->GetWorldCorners();
            EventSystem::Ensure().Click({(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f});
        });
        player_ = &player;
    }
    ~DemoFinger() { player_->RemoveEndOfFrame(hook_); }

private:
    std::shared_ptr<engine::GameObject> button_;
    engine::Player* player_ = nullptr;
    int hook_ = 0;
    bool tapped_ = false;
};

// Holds the run's folder. One named by --keep stays after the run, while a temporary one is
// deleted with this object, so paths into it must not be used later.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& keep) {
        if (!keep.empty()) {
            path_ = fs::absolute(keep);
            fs::create_directories(path_);
            return;
        }
        // mkdtemp wants a writable text ending in six X and overwrites them with the name it
        // picked; afterwards `tmpl` is the real path.
        std::string tmpl = (fs::temp_directory_path() / "kz9-demo-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder in " + fs::temp_directory_path().string());
        path_ = tmpl;
        owned_ = true;
    }
    ~ScratchDir() {
        // Uses the error-code form because a destructor must not throw; a folder that cannot be
        // removed is simply left behind.
        std::error_code ec;
        if (owned_) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool owned_ = false;
};

std::string Kib(std::size_t bytes) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
    return b;
}

// Records go one per frame and the newcomer events are fire-and-forget: give both a moment to land.
template <class Pred>
bool WaitFor(Pred pred, double seconds) {
    // The condition is tested before the clock, so one that already holds returns at once. It is
    // called again every few milliseconds and may do work itself, as the drain after the frames
    // does.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gathers failures instead of stopping at the first, so one run shows everything that went wrong.
struct Verdict {
    std::vector<std::string> problems;
    void Require(bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    }
};

// Publishes the content, starts the servers, writes the files that name their ports, runs the host
// in an inner block and then compares what the servers, the console and the SDK observers saw.
// Returns 0 or 1 for the verdict; anything that prevents the run is thrown.
int RunDemo(const DemoArgs& a) {
    // Declared first so that it is destroyed last, after the servers that use the folder.
    ScratchDir scratch(a.keep);
    DemoPaths paths(scratch.path());
    const fs::path examples = fs::absolute(a.examples);
    if (!fs::exists(examples / "demo" / "scripts" / "First" / "FirstLua.lua"))
        throw std::runtime_error("no demo under " + examples.string() + " (use --examples DIR)");
    // Has to be asked before the host runs in this folder. The verdict depends on it: a first run
    // must download archives, a later one must not.
    const bool firstRun = !fs::exists(paths.data / "out" / "version.txt");
    const bool published = PublishDemoContent(examples, paths);

    std::unique_ptr<DemoContentServer> embedded;
    std::unique_ptr<NginxContentServer> nginx;
    fs::create_directories(paths.content);
    // Exactly one of the two pointers is set, and later code picks the server by testing `nginx`.
    if (a.nginx)
        nginx = std::make_unique<NginxContentServer>(paths.content, paths.dir);
    else
        embedded = std::make_unique<DemoContentServer>(paths.content, a.mainDown);
    // Port 0 lets the system choose a free one, so parallel runs do not collide. The real numbers
    // are known only once the servers exist, hence the run files are written after them.
    net::GameServer game("127.0.0.1", 0);
    TelemetrySink sink;
    DemoPorts ports{nginx ? nginx->port() : embedded->port(), game.Port(), sink.port()};
    WriteDemoRunFiles(examples, paths, ports);

    std::printf("kz9 demo in %s\n", paths.dir.string().c_str());
    std::printf("  content server  http://cdnres.localhost:%d/kz9demo/ (%s%s%s)\n", ports.content,
                nginx ? "nginx" : "embedded", published ? ", content published now" : ", content kept",
                a.mainDown ? ", main host down" : "");
    std::printf("  game server     127.0.0.1:%d\n  telemetry sink  127.0.0.1:%d\n", ports.game, ports.telemetry);
    std::printf("game:\n");

    // Both watchers live outside the host's block, because the host reports to them while it runs
    // and the summary reads them after it has gone.
    LiveLines live;
    SdkWatch sdk;
    std::string sdkClient;
    // Keeps ordinary log lines off the terminal, where they would mix with the progress lines;
    // they can still be read back through Console::Lines.
    Console::SetMinimumEcho(LogChannel::Exception);
    int sinkToken = Console::AddSink(&LiveLines::Sink, &live);
    int exitCode = 0;
    DemoPictures pictures(paths.dir);
    {
        // Everything tied to the host stays inside this block. At its end the finger and the text
        // effects go before `ctx`, whose player they use.
        RunContext ctx;
        ctx.options.package = paths.package.string();
        ctx.options.data = paths.data.string();
        ctx.options.settings = paths.settings.string();
        ctx.options.device = paths.device.string();
        ctx.options.seconds = a.timeout;
        ctx.options.fps = 120;
        ctx.options.audioOut = (paths.dir / "audio.wav").string();
        ctx.options.java = a.java;
        PrepareHost(ctx);
        // FirstScene() yields the registered start-up function, which is empty when none was
        // registered; calling an empty one would throw a less helpful error.
        if (!FirstScene()) throw std::runtime_error("this kz9 has no start-up driver registered");
        FirstScene()(ctx);
        pictures.Arm();
        DemoFinger finger(ctx.Player(), live);
        DemoTextEffects textEffects(ctx.Player(), examples, pictures);
        exitCode = RunFrames(ctx);
        pictures.TakeGameScreen();
        // Asked while the host is still up and kept as text for the summary.
        sdkClient = QvSDKClient::Picked() == QvSDKClient::Kind::Java ? "the SDK's Java side through the JVM"
                                                                      : "the desktop simulator";
        // Let the record queue drain through the real poster before the host goes.
        // Let the record queue and the fire-and-forget form posts finish before the host goes.
        WaitFor([] {
            // The frames have ended, so the condition has to drive the work itself: Tick moves the
            // record queue on and PumpAll the requests. The wait is over when nothing is queued,
            // being sent or open. A time-out is not an error here, since lost records show up in
            // the verdict.
            FirstRecordMsg::Tick();
            engine::WebRequest::PumpAll(5);
            return FirstRecordMsg::QueueCount() == 0 && !FirstRecordMsg::IsSending() &&
                   engine::WebRequest::ActiveCount() == 0;
        }, 10);
    }
    // The host's kept-alive connections go first: a server stopping with an idle connection open
    // would wait for its keep-alive time-out.
    engine::WebRequest::CloseIdleConnections();
    Console::RemoveSink(sinkToken);

    // ---- what the peers saw ----
    std::vector<ContentHit> hits = nginx ? nginx->Hits() : embedded->Hits();
    std::vector<TelemetryPost> posts;
    WaitFor([&] {
        // Fetches a fresh copy each time round, because posts may still be arriving; the loop ends
        // at the first newcomer event or after five seconds.
        posts = sink.Posts();
        int events = 0;
        for (auto& p : posts) events += p.path.find("/api/newer/") != std::string::npos;
        return events >= 1;
    }, 5);
    posts = sink.Posts();

    std::printf("start-up steps (seconds since start):\n");
    std::map<int, int> recordCodes;
    int events = 0;
    for (const auto& p : posts) {
        if (p.path.find("/api/newer/") != std::string::npos) {
            ++events;
            continue;
        }
        // Text that is not a number becomes 0 and is counted under that code.
        int code = std::atoi(p.Field("code").c_str());
        ++recordCodes[code];
        if (code != 1006) continue;
        std::string msg = p.Field("code_msg");
        // Keeps what follows the last ":::"; a message without that mark is used whole.
        if (auto cut = msg.rfind(":::"); cut != std::string::npos) msg = msg.substr(cut + 3);
        // Entries are "<step>===<seconds>\n"; a step text may itself hold line breaks.
        for (std::size_t pos = 0, sep; (sep = msg.find("===", pos)) != std::string::npos;) {
            // For "Boot===0.1\nLoad===0.5\n" the first round has pos 0, sep 4 and end 10: the step
            // is "Boot", the seconds are the 3 characters from 7, and the next round starts at 11.
            std::string step = msg.substr(pos, sep - pos);
            for (char& c : step)
                if (c == '\n' || c == '\r') c = ' ';
            while (!step.empty() && step.back() == ' ') step.pop_back();
            // Searched from the separator, not from `pos`, because a line break before it belongs
            // to the step's text.
            std::size_t end = msg.find('\n', sep);
            std::string seconds = msg.substr(sep + 3, end == std::string::npos ? std::string::npos : end - sep - 3);
            std::printf("  %-48s %s\n", step.c_str(), seconds.c_str());
            // The last entry may lack its line break. Without this exit npos + 1 would wrap to 0
            // and the loop would start over.
            if (end == std::string::npos) break;
            pos = end + 1;
        }
    }

    std::printf("files downloaded:\n");
    int archives = 0;
    bool backupServed = false;
    for (const auto& h : hits) {
        // The length test comes before the substr, because size() is unsigned and size() - 3 would
        // wrap for a shorter path.
        if (h.status != 200 || h.path.size() < 3 || h.path.substr(h.path.size() - 3) != ".ab") continue;
        ++archives;
        backupServed |= h.host == "cdnres-bak.localhost";
        // The request path starts with "/", and joining an absolute path would throw the content
        // folder away; relative_path() drops that slash.
        fs::path file = paths.content / fs::path(h.path).relative_path();
        std::string crc = fs::exists(file) ? engine::Crc32Text(engine::ReadWholeFile(file)) : "?";
        std::printf("  %-40s %10s  crc %-8s  from %s\n", h.path.c_str(), Kib(h.bytes).c_str(), crc.c_str(), h.host.c_str());
    }
    if (archives == 0) std::printf("  none: everything was up to date\n");
    int checks = 0, failedFetches = 0;
    // The conditional picks which counter goes up. `checks` counts each request answered with 200,
    // archives included.
    for (const auto& h : hits) (h.status == 200 ? checks : failedFetches) += 1;
    std::printf("  (%d requests answered, %d refused or failed)\n", checks, failedFetches);

    // A downloaded lua_first.ab must have been verified by the host itself; the summary also checks
    // the served files once more with the key the host was given (a kept folder downloads nothing).
    bool signatureFetched = false, firstDownloaded = false;
    for (const auto& h : hits) {
        signatureFetched |= h.status == 200 && h.path == "/kz9demo/" + std::string(ContentSignature::FileName);
        firstDownloaded |= h.status == 200 && h.path.ends_with("/lua_first.ab");
    }
    const auto publicKey = ContentSignature::PublicKeyOf(DemoContentKey(paths));
    const auto signatures = ContentSignature::ParseFile(
        ReadFileText(paths.updateRoot / ContentSignature::FileName), nullptr);
    // The host's own check is demanded only if it downloaded the archive. `signatures` is tested
    // before it is dereferenced, since ParseFile can come back empty.
    const bool signatureOk =
        (!firstDownloaded || live.signatureChecked) && signatures &&
        ContentSignature::Verify(
                          {publicKey}, *signatures,
                          ContentSignature::Message(ReadFileText(paths.updateRoot / "version.txt"),
                                                    engine::ReadWholeFile(paths.updateRoot / kDemoServerVersion /
                                                                          "cn" / "lua_first.ab")));
    std::printf("content signature:\n  %s  %s, Ed25519 public key %s%s\n", ContentSignature::FileName,
                signatureOk ? "signature ok" : "signature BAD", ContentSignature::KeyText(publicKey).c_str(),
                firstDownloaded ? "; the host checked lua_first.ab before storing it" : "");

    auto bodies = game.ReceivedBodies();
    const auto errorLines = Console::Lines(LogChannel::Error);
    std::printf("console:\n  %zu error lines (the daily log is in %s)\n", errorLines.size(),
                (paths.data / "log").string().c_str());
    // The first few, so that a broken script shows here rather than only as a count.
    constexpr std::size_t kShownErrors = 5;
    for (std::size_t i = 0; i < errorLines.size() && i < kShownErrors; ++i) {
        const std::string& t = errorLines[i].text;
        // Prints just the first line of each error, so that a long stack trace does not flood the
        // summary; a text without a line break is printed whole.
        std::printf("    %s\n", t.substr(0, t.find('\n')).c_str());
    }
    if (errorLines.size() > kShownErrors) std::printf("    ... and %zu more\n", errorLines.size() - kShownErrors);
    std::printf("game server:\n  %d connections, %zu frames received, %llu bytes sent back\n", game.Accepted(),
                bodies.size(), static_cast<unsigned long long>(game.BytesSent()));
    std::printf("telemetry:\n  %zu records posted", posts.size() - static_cast<std::size_t>(events));
    // The map is sorted, so its first key marks where the bracket opens: codes 1001 twice and 1006
    // once print as " (code 1001 x2, 1006 x1", and the next line closes it.
    for (auto [code, n] : recordCodes) std::printf("%s %d x%d", code == recordCodes.begin()->first ? " (code" : ",", code, n);
    std::printf("%s, %d newcomer events\n", recordCodes.empty() ? "" : ")", events);

    pictures.PrintSummary();

    std::printf("sdk (%s):\n  %zu calls:", sdkClient.c_str(), sdk.sent.size());
    for (std::size_t i = 0; i < sdk.sent.size(); ++i) std::printf("%s %s", i ? "," : "", sdk.sent[i].c_str());
    std::printf("\n  %zu answers\n", sdk.answers.size());
    for (const auto& line : sdk.answers) std::printf("    %s\n", line.c_str());

    // The click sound is the only sound of the run: where the recording first rises is the click.
    double clickAt = engine::Recording::Read(paths.dir / "audio.wav").Onset(0.05f);
    std::printf("audio:\n");
    // A negative onset means that the recording never rose above the threshold.
    if (clickAt >= 0)
        std::printf("  the button's click sound at %.2f s of the recorded mix (%s)\n", clickAt,
                    (paths.dir / "audio.wav").string().c_str());
    else
        std::printf("  no click sound in the recorded mix\n");

    Verdict v;
    v.Require(live.finished && !live.failed, "the game did not finish its session");
    v.Require(exitCode == 0, "the host exited with code " + std::to_string(exitCode));
    // One connection is the first session, so a reconnect needs at least a second.
    v.Require(game.Accepted() >= 2, "the game server saw no reconnect");
    v.Require(bodies.size() >= 4, "the game server received too few frames");
    // count() on a map is 0 or 1, so this asks whether any such record came, not whether there was
    // exactly one.
    v.Require(recordCodes.count(1006) == 1, "the start-up timeline was not posted");
    v.Require(events >= 1, "no newcomer event arrived");
    v.Require(sdk.loggedIn, "the SDK's login gave no user");
    v.Require(clickAt >= 0, "the button's click sound is not in the recorded mix");
    // The content tree offers two archives, lua_first.ab and demo/extra.ab, and a first run has to
    // fetch both.
    if (firstRun) v.Require(archives >= 2, "the first run did not download lua_first.ab and the content archive");
    else v.Require(archives == 0, "a run on a kept folder downloaded again");
    // Pictures are demanded only when drawing is on, so a run without it can still pass.
    if (pictures.drawing()) {
        v.Require(pictures.tookLoading(), "no picture of the loading screen was drawn");
        v.Require(pictures.tookGame(), "no picture of the game screen was drawn");
    }
    v.Require(signatureFetched, "the host did not fetch version.txt.sig");
    v.Require(!firstDownloaded || live.signatureChecked, "the host did not verify the downloaded lua_first.ab");
    v.Require(signatureOk, "version.txt.sig does not sign the published content");
    if (a.mainDown) v.Require(backupServed, "the backup host served nothing while the main host was down");
    if (v.problems.empty()) {
        std::printf("result: ok\n");
        return 0;
    }
    for (const auto& p : v.problems) std::printf("result: FAILED: %s\n", p.c_str());
    return 1;
}

// Registers the verb when the program's static objects are built. Order 5 lists it ahead of crc
// (41) and check-server (44).
CommandRegistrar reg("demo", 5, [](CLI::App& root) {
    auto a = std::make_shared<DemoArgs>();
    auto* cmd = root.add_subcommand("demo", "Boot the demo game end to end on loopback servers and summarise the run");
    cmd->add_option("--keep", a->keep, "Build and run in DIR and keep it (a second run downloads nothing)");
    cmd->add_option("--examples", a->examples, "The examples folder holding demo/")->check(CLI::ExistingDirectory);
    cmd->add_flag("--nginx", a->nginx, "Serve the content with nginx instead of the embedded server");
    cmd->add_flag("--main-down", a->mainDown, "The main content host answers 503; the backup host serves");
    cmd->add_flag("--java", a->java, "The SDK through the JVM and its Java side, not the desktop simulator");
    cmd->add_option("--timeout", a->timeout, "Give up after S seconds of running")->check(CLI::PositiveNumber);
    cmd->callback([a] {
        try {
            SetExitCode(RunDemo(*a));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 demo: %s\n", e.what());
            // 2 means that the demo could not be run at all, as opposed to 1 for a run whose
            // verdict failed.
            SetExitCode(2);
        }
    });
});

}  // namespace
}  // namespace kz9::app
