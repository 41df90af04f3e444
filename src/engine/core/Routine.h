#pragma once
// Routines: C++20 coroutines started on a component (Component::StartRoutine). Inside one:
//   co_await NextFrame{};            resume in the next frame, after the updates
//   co_await WaitFrames{3};
//   co_await WaitForSeconds{1.5f};   game seconds (scaled by the time scale)
//   co_await WaitForRealSeconds{2};  real seconds
//   co_await WaitUntil{[&]{ return x; }};
//   co_await request;                any object (or shared_ptr to one) with bool IsDone() const;
//                                    resumes in the first frame after it reports done
//   co_await OtherRoutine(...);      runs a nested routine to its end (its exception is rethrown here)
// The Player resumes waiting routines once per frame, after Update and before LateUpdate. Nothing
// blocks: a routine that never suspends runs to its end inside StartRoutine.
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace kz9::engine {

class Component;
class Routine;

template <class T>
concept Pollable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

struct NextFrame {};
struct WaitFrames { int frames = 1; };
struct WaitForSeconds { double seconds = 0; };
struct WaitForRealSeconds { double seconds = 0; };
struct WaitUntil { std::function<bool()> condition; };

// What the scheduler holds for one running routine.
struct RoutineState {
    std::coroutine_handle<> handle;
    std::function<bool()> ready;       // when to resume; empty = resume now
    Component* owner = nullptr;        // cleared when the owner goes away
    bool done = false;
    bool stopped = false;
    bool running = false;              // inside resume(); destruction then waits for the suspension
    std::exception_ptr error;          // an exception that ended the routine
    std::shared_ptr<RoutineState> waitingParent;  // a routine awaiting this one
    std::weak_ptr<RoutineState> child;            // the nested routine this one awaits
    ~RoutineState();
    void Destroy();                    // frees the coroutine frame when it is not running
};
using RoutineHandle = std::shared_ptr<RoutineState>;

namespace detail {
// Resume time sources, provided by the Player in charge.
long long FrameCount();
double GameTime();
double RealTime();
// Starts a nested routine on the same owner as `parent`, resuming `parent` when it ends.
void StartNested(const RoutineHandle& parent, Routine child);
}  // namespace detail

class Routine {
public:
    struct promise_type {
        std::weak_ptr<RoutineState> state;
        std::exception_ptr childError;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            if (auto s = state.lock()) s->error = std::current_exception();
        }

        struct ReadyAwaiter {
            promise_type* p;
            std::function<bool()> ready;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) {
                if (auto s = p->state.lock()) s->ready = std::move(ready);
            }
            void await_resume() const noexcept {}
        };
        ReadyAwaiter await_transform(NextFrame) {
            long long f = detail::FrameCount();
            return {this, [f] { return detail::FrameCount() > f; }};
        }
        ReadyAwaiter await_transform(WaitFrames w) {
            long long f = detail::FrameCount() + (w.frames < 1 ? 1 : w.frames) - 1;
            return {this, [f] { return detail::FrameCount() > f; }};
        }
        ReadyAwaiter await_transform(WaitForSeconds w) {
            double until = detail::GameTime() + w.seconds;
            long long f = detail::FrameCount();
            return {this, [until, f] { return detail::FrameCount() > f && detail::GameTime() >= until - 1e-9; }};
        }
        ReadyAwaiter await_transform(WaitForRealSeconds w) {
            double until = detail::RealTime() + w.seconds;
            long long f = detail::FrameCount();
            return {this, [until, f] { return detail::FrameCount() > f && detail::RealTime() >= until - 1e-9; }};
        }
        ReadyAwaiter await_transform(WaitUntil w) { return {this, std::move(w.condition)}; }
        template <Pollable P>
        ReadyAwaiter await_transform(P& pollable) {
            long long f = detail::FrameCount();
            return {this, [&pollable, f] { return detail::FrameCount() > f && pollable.IsDone(); }};
        }
        template <Pollable P>
        ReadyAwaiter await_transform(const std::shared_ptr<P>& pollable) {
            long long f = detail::FrameCount();
            return {this, [pollable, f] { return detail::FrameCount() > f && (!pollable || pollable->IsDone()); }};
        }

        struct NestedAwaiter {
            promise_type* p;
            Routine* child;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>);
            void await_resume() {
                if (p->childError) std::rethrow_exception(std::exchange(p->childError, nullptr));
            }
        };
        NestedAwaiter await_transform(Routine&& child) { return {this, &child}; }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); handle_ = std::exchange(o.handle_, {}); }
        return *this;
    }
    ~Routine() { reset(); }
    // Gives the frame away (to a RoutineState).
    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace kz9::engine
