#pragma once
// The frame loop. Each Step():
//   1. time advances (scaled game time, real time, frame time, frame count)
//   2. pollers run (request layers), then messages queued in earlier frames reach named objects
//   3. Start for components that have not started, then Update for every active behaviour
//   4. waiting routines resume, then the animation step (graphs advance, poses are written)
//   5. LateUpdate
//   6. the render step (cameras cull, before-render calls, drawing), then render passes
//   7. deferred destruction
// Tests step it with a fixed frame time on a ManualClock; the CLI runs it in real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace kz9::engine {

class Component;

struct FrameTime {
    double time = 0;                 // scaled seconds since start
    double realtimeSinceStartup = 0; // real seconds since start-up
    double deltaTime = 0;            // scaled duration of the last frame
    double unscaledDeltaTime = 0;
    double unscaledTime = 0;
    double timeScale = 1;
    std::int64_t frameCount = 0;
};

class Player {
public:
    // Uses a SteadyClock when `clock` is null. The new Player and its World become current.
    explicit Player(std::shared_ptr<Clock> clock = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player& Current();       // throws std::logic_error when none exists
    static Player* CurrentOrNull();

    World& world() { return *world_; }
    const FrameTime& time() const { return time_; }
    // Real seconds since start-up read from the clock now, not at the frame's start.
    double RealtimeNow() const;
    void set_timeScale(double s);
    double timeScale() const { return time_.timeScale; }

    // One frame. With a fixed frame time the real clock is not read for the frame duration
    // (tests advance a ManualClock as they like); otherwise the duration is the clock's delta.
    void Step();
    void set_fixedFrameTime(double seconds) { fixedFrameTime_ = seconds; }  // 0 = off
    // Runs frames until Quit() or until the limits are reached (0 = none). targetFps 0 = unthrottled.
    void Run(std::int64_t maxFrames = 0, double maxSeconds = 0, double targetFps = 60);

    // ---- app moments ----
    void Pause(bool paused);               // OnApplicationPause on every component
    bool isPaused() const { return paused_; }
    void LowMemory();                      // every subscribed low-memory handler
    int AddLowMemoryHandler(std::function<void()> handler);  // returns a token; adding twice subscribes twice
    void RemoveLowMemoryHandler(int token);
    // OnApplicationQuit on every component, then the loop ends after this frame.
    void Quit(int exitCode = 0);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    void AddQuitHook(std::function<void()> hook);  // after components, e.g. to flush files

    // ---- per-frame hooks for engine services ----
    int AddPoller(std::function<void()> poll);     // start of every frame (requests, sockets)
    void RemovePoller(int token);
    // The render step every Player runs after LateUpdate (the graphics layer installs it).
    static void SetRenderStep(std::function<void()> step);
    // The animation step every Player runs after the routines and before LateUpdate, so late updates
    // see this frame's poses (the animation layer installs it).
    static void SetAnimationStep(std::function<void()> step);
    int AddRenderPass(std::function<void()> pass); // after the render step
    void RemoveRenderPass(int token);
    int AddEndOfFrame(std::function<void()> hook); // after destruction
    void RemoveEndOfFrame(int token);

    // ---- messages to named objects ----
    // Delivered on the main thread in a later frame to every component of the active object named
    // `objectName` (ReceiveMessage). Safe to call from any thread.
    void SendMessage(std::string objectName, std::string method, std::string arg);
    // The same to the current Player, from threads that cannot know whether one exists (Java's);
    // false when none does.
    static bool SendMessageToCurrent(std::string objectName, std::string method, std::string arg);
    // An error inside any life moment, routine or message is caught, reported on the console's
    // exception channel, and the frame goes on. Engine code can report through this too.
    void ReportException(const std::exception& e, const char* where);

    // ---- used by components and routines ----
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutines(Component& owner);
    void StopRoutine(const RoutineHandle& handle);
    void RegisterBehaviour(Component& c);
    void UnregisterBehaviour(Component& c);
    // The update list keeps, beside each behaviour, whether it takes part in the passes, so that a
    // frame reads no component's object; whatever changes that (start, enable, the object's active
    // state) calls this.
    void RefreshBehaviour(Component& c);
    void QueueStart(Component& c);

private:
    void DeliverMessages();
    void ResumeRoutines();
    RoutineHandle Launch(Component* owner, Routine routine, RoutineHandle parent);
    void Resume(const RoutineHandle& s);
    void Finish(const RoutineHandle& s);
    static bool Updatable(const Component* c);
    friend void detail::StartNested(const RoutineHandle& parent, Routine child);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<World> world_;
    FrameTime time_;
    double fixedFrameTime_ = 0;
    double startReal_ = 0;
    double lastReal_ = 0;
    bool paused_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace kz9::engine
