// Shows the loading screen in the terminal while `kz9 run` goes: the progress bar from the slider's
// value, the progress and second lines, the package and content versions, and the alerts with their
// buttons, answered by a key (Enter or y confirms, Esc or n cancels; q asks to quit, c asks to
// clear). `--yes` presses the confirm button of every alert as it opens. When standard output is not
// a terminal, the same facts come as plain log lines, one per change.
//
// A start-up that stops for good ends a run that has nobody at the screen (standard input or output
// not a terminal, or --yes) with one line on standard output and the step's exit code
// (RunExitCodes.h); with --yes a retry alert is confirmed first until it gives up.
#include <CLI/CLI.hpp>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/RunContext.h"
#include "app/RunExitCodes.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/gui/Button.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "startup/FirstLoadingView.h"
#include "startup/UpdateWork.h"

namespace kz9::app {
namespace {

using namespace kz9::engine;

// What the screen shows now; drawing happens only when it changes.
struct Snapshot {
    bool hasView = false;
    bool contentShown = false;
    int percent = 0;
    float value = 0;
    std::string line1, line2, pack, out;
    // The open alert: kind 0 none, 1 the alert box, 2 the size alert.
    int alert = 0;
    std::string title;
    std::vector<std::string> body;
    std::string okLabel, cancelLabel;
    std::string lastProblem;  // the newest warning or error line
    bool operator==(const Snapshot&) const = default;
};

std::string Shown(const std::shared_ptr<Text>& t) {
    return t && t->gameObject().activeInHierarchy() ? t->text() : std::string();
}

Snapshot Take(const FirstLoadingView* v, const std::string& lastProblem) {
    Snapshot s;
    s.lastProblem = lastProblem;
    // A screen the scripts destroyed or hid is gone for the terminal too.
    if (!v || !v->gameObject().activeInHierarchy()) return s;
    s.hasView = true;
    const auto& n = v->nodes();
    s.contentShown = n.slider && n.slider->gameObject().activeInHierarchy();
    s.value = n.slider ? n.slider->normalizedValue() : 0;
    s.percent = static_cast<int>(std::lround(s.value * 100));
    s.line1 = Shown(n.loadInfo);
    s.line2 = Shown(n.secondLine);
    // The versions are worth seeing even while the screen still hides them.
    s.pack = n.packVersion ? n.packVersion->text() : std::string();
    s.out = n.outVersion ? n.outVersion->text() : std::string();
    if (v->isSizeAlertShown()) {
        s.alert = 2;
        s.title = v->AlertText("go_alertcr/Text2");
        for (const char* p : {"go_alertcr/Text", "go_alertcr/text_allsizecr", "go_alertcr/Text1"})
            if (auto t = v->AlertText(p); !t.empty()) s.body.push_back(t);
        s.okLabel = v->AlertText("go_alertcr/btn_confirmcr/Text");
        s.cancelLabel = v->AlertText("go_alertcr/btn_cancelcr/Text");
    } else if (v->isAlertOpen()) {
        s.alert = 1;
        s.title = v->AlertText("title/Text_titlecr");
        s.body.push_back(v->AlertText("Text_msgcr"));
        s.okLabel = v->AlertText("btn_rightcr/Text_okcr");
        s.cancelLabel = v->AlertText("btn_leftcr/text_cancelcr");
    }
    if (s.okLabel.empty()) s.okLabel = "OK";
    if (s.cancelLabel.empty()) s.cancelLabel = "Cancel";
    return s;
}

class TerminalView {
public:
    bool yes = false;

    void Start(RunContext& ctx) {
        tty_ = isatty(STDOUT_FILENO) == 1;
        keys_ = tty_ && isatty(STDIN_FILENO) == 1;
        if (tty_) {
            // Log lines would tear the screen apart; the newest problem is shown under it instead.
            Console::SetEcho(false);
            sink_ = Console::AddSink(&TerminalView::OnLine, this);
        }
        if (keys_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            rawMode_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
        hook_ = ctx.Player().AddEndOfFrame([this] { Frame(); });
        if (auto work = UpdateWork::Instance()) {
            work_ = work;
            work->onStopped = [this](const UpdateWork::Stop& stop) { OnStop(stop); };
        }
    }

    void Stop(RunContext& ctx) {
        if (auto work = work_.lock()) work->onStopped = nullptr;
        if (auto* p = Player::CurrentOrNull(); p && p == ctx.player.get()) p->RemoveEndOfFrame(hook_);
        Frame();
        if (rawMode_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        rawMode_ = false;
        if (tty_) {
            Console::RemoveSink(sink_);
            Console::SetEcho(true);
            std::fflush(stdout);
        }
    }

private:
    static void OnLine(const ConsoleLine& line, void* self) {
        if (line.channel == LogChannel::Info) return;
        auto* v = static_cast<TerminalView*>(self);
        std::lock_guard lock(v->problemMutex_);  // lines may come from worker threads
        v->lastProblem_ = std::string(ToString(line.channel)) + ": " + line.text;
    }

    std::string LastProblem() {
        std::lock_guard lock(problemMutex_);
        return lastProblem_;
    }

    void Frame() {
        if (stopped_) return;
        auto view = FirstLoadingView::Current();
        const std::string problem = LastProblem();
        Snapshot s = Take(view.get(), problem);
        if (view && s.alert != 0) {
            // A newly opened alert (or a new text in it) counts as a new question.
            bool fresh = last_.alert != s.alert || last_.body != s.body;
            if (fresh) answered_ = false;
            if (yes && !answered_) {
                answered_ = true;
                Report(s);
                // The same question coming back again and again (a retry that keeps failing) ends
                // the run instead of looping until its limits.
                repeats_ = s.body == lastAnswered_ ? repeats_ + 1 : 1;
                lastAnswered_ = s.body;
                if (repeats_ > kMaxRepeats) {
                    std::string why = "--yes: the same alert came back " + std::to_string(kMaxRepeats) + " times; stopping";
                    if (tty_) std::fprintf(stderr, "%s\n", why.c_str());
                    else Note(why);
                    if (pendingStop_) {
                        EndRun(*pendingStop_);
                        return;
                    }
                    stopped_ = true;
                    if (auto* p = Player::CurrentOrNull()) p->Quit(RunExit::AlertGaveUp);
                    return;
                }
                // A retry of the start-up reports again if it fails again.
                pendingStop_.reset();
                Note("--yes: " + s.okLabel);
                Press(*view, s.alert, true);
                s = Take(view.get(), problem);
            } else if (keys_) {
                int key = ReadKey();
                if (key == '\n' || key == '\r' || key == 'y' || key == 'Y') Press(*view, s.alert, true);
                else if (key == 27 || key == 'n' || key == 'N') Press(*view, s.alert, false);
                if (key >= 0) s = Take(view.get(), problem);
            }
        } else if (view && keys_) {
            int key = ReadKey();
            if (key == 'q' || key == 'Q') view->EscAction();
            if (key == 'c' || key == 'C') view->OnClear();
            if (key >= 0) s = Take(view.get(), problem);
        }
        Report(s);
    }

    // The loading screen has shown what it shows; a person at the screen decides from there.
    void OnStop(const UpdateWork::Stop& stop) {
        pendingStop_ = stop;
        const bool screen = FirstLoadingView::Current() != nullptr;
        if (screen && keys_ && !yes) return;
        if (screen && yes && stop.retryOffered) return;  // Frame() confirms the alert
        EndRun(stop);
    }

    void EndRun(const UpdateWork::Stop& stop) {
        Report(Take(FirstLoadingView::Current().get(), LastProblem()));  // the screen's last state first
        stopped_ = true;
        std::fflush(stderr);
        std::printf("%s\n", StopLine(stop).c_str());
        std::fflush(stdout);
        if (auto* p = Player::CurrentOrNull()) p->Quit(ExitCodeOf(stop.step));
    }

    void Report(const Snapshot& s) {
        if (s == last_ && drawnOnce_) return;
        if (!s.hasView && last_.hasView && !tty_) Note("the loading screen has closed");
        everShown_ = everShown_ || s.hasView;
        if (tty_) Draw(s);
        else Log(s);
        last_ = s;
        drawnOnce_ = true;
    }

    static void Press(FirstLoadingView& v, int alert, bool confirm) {
        std::string path = alert == 2 ? (confirm ? "go_alertcr/btn_confirmcr" : "go_alertcr/btn_cancelcr")
                                      : (confirm ? "btn_rightcr" : "btn_leftcr");
        if (auto b = v.AlertButton(path)) b->Press();
    }

    int ReadKey() {
        if (!rawMode_) return -1;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return -1;
        unsigned char c = 0;
        if (read(STDIN_FILENO, &c, 1) != 1) return -1;
        if (c == 27) {  // a lone Esc, or the start of an arrow key's sequence (ignored)
            unsigned char rest[8];
            pollfd q{STDIN_FILENO, POLLIN, 0};
            if (poll(&q, 1, 0) > 0 && read(STDIN_FILENO, rest, sizeof rest) > 0) return -1;
        }
        return c;
    }

    static std::string Bar(float value, int width) {
        int filled = static_cast<int>(std::lround(value * static_cast<float>(width)));
        std::string bar = "[";
        for (int i = 0; i < width; ++i) bar += i < filled ? "#" : (i == filled ? ">" : ".");
        return bar + "]";
    }

    void Draw(const Snapshot& s) {
        std::string out;
        if (drawnLines_ > 0) out += "\x1b[" + std::to_string(drawnLines_) + "A\r";
        out += "\x1b[J";
        std::vector<std::string> lines;
        if (!s.hasView) {
            lines.push_back(everShown_ ? "kz9 | the loading screen has closed; the game runs" : "kz9 | starting...");
        } else {
            lines.push_back("kz9 loading screen    package " + (s.pack.empty() ? std::string("-") : s.pack) +
                            "   content " + (s.out.empty() ? std::string("-") : s.out));
            if (s.contentShown) {
                lines.push_back(Bar(s.value, 40) + " " + std::to_string(s.percent) + "%");
                lines.push_back("  " + s.line1);
                if (!s.line2.empty()) lines.push_back("  " + s.line2);
            } else {
                lines.push_back("  (preparing)");
            }
            if (s.alert) {
                lines.push_back("  +-- " + (s.title.empty() ? std::string("Alert") : s.title));
                for (auto& b : s.body) lines.push_back("  | " + b);
                lines.push_back("  +-- [Enter] " + s.okLabel + "    [Esc] " + s.cancelLabel);
            } else if (keys_) {
                lines.push_back("  keys: q quit, c clear");
            }
        }
        if (!s.lastProblem.empty()) lines.push_back("  " + s.lastProblem);
        // One screen row per line, so the next redraw knows how far to go back up.
        winsize ws{};
        std::size_t width = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 ? ws.ws_col - 1 : 79;
        for (auto& l : lines) out += FitRow(l, width) + "\n";
        drawnLines_ = static_cast<int>(lines.size());
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }

    // Line breaks become spaces; the row is cut to `width` characters (UTF-8 aware).
    static std::string FitRow(const std::string& text, std::size_t width) {
        std::string row;
        std::size_t chars = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) != 0x80) {
                if (chars == width) break;
                ++chars;
            }
            row += (c == '\n' || c == '\r' || c == '\t') ? ' ' : static_cast<char>(c);
        }
        return row;
    }

    void Log(const Snapshot& s) {
        if (!s.hasView) return;
        if (!last_.hasView || s.pack != last_.pack || s.out != last_.out)
            Note("versions: package " + s.pack + ", content " + s.out);
        if (s.contentShown && (s.percent != last_.percent || s.line1 != last_.line1 || s.line2 != last_.line2 ||
                               !last_.contentShown))
            Note("progress: " + std::to_string(s.percent) + "% " + s.line1 + (s.line2.empty() ? "" : " | " + s.line2));
        if (s.alert && (s.alert != last_.alert || s.body != last_.body)) {
            std::string text = "alert: " + s.title;
            for (auto& b : s.body) text += " | " + b;
            Note(text + " [" + s.okLabel + "] [" + s.cancelLabel + "]");
        }
        if (!s.alert && last_.alert) Note("alert closed");
    }

    void Note(const std::string& text) {
        if (tty_) return;  // the drawn screen shows it
        std::printf("loading: %s\n", text.c_str());
        std::fflush(stdout);
    }

    static constexpr int kMaxRepeats = 3;
    bool tty_ = false, keys_ = false, rawMode_ = false, drawnOnce_ = false, answered_ = false, stopped_ = false;
    bool everShown_ = false;
    int repeats_ = 0;
    std::vector<std::string> lastAnswered_;
    std::optional<UpdateWork::Stop> pendingStop_;
    std::weak_ptr<UpdateWork> work_;
    int hook_ = 0, sink_ = 0, drawnLines_ = 0;
    termios saved_{};
    Snapshot last_;
    std::mutex problemMutex_;
    std::string lastProblem_;
};

struct Registrar {
    Registrar() {
        auto view = std::make_shared<TerminalView>();
        RunExtension ext;
        ext.addOptions = [view](CLI::App& run) {
            run.add_flag("--yes", view->yes, "Answer every loading-screen alert with its confirm button");
        };
        ext.beforeRun = [view](RunContext& ctx) { view->Start(ctx); };
        ext.afterRun = [view](RunContext& ctx) { view->Stop(ctx); };
        RegisterRunExtension(std::move(ext));
    }
} registrar;

}  // namespace
}  // namespace kz9::app
