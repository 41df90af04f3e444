/*
 * Runs the frame loop: Step advances time and then drives messages, behaviours, routines,
 * rendering and destruction in a fixed order, and Run repeats it until a limit or Quit. Components
 * enter through RegisterBehaviour and QueueStart, and the slot stored in a component leads
 * RefreshBehaviour to its cached flag. Routines begin in Launch, which runs their first stretch at
 * once; ResumeRoutines, Resume and Finish carry them on from there. Callbacks may change the lists
 * being walked, hence the index loops, copies and holes. Messages can be posted from other threads
 * under a lock; the rest expects the stepping thread.
 */
#include "engine/core/Player.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/Diagnostics.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifeMoments.h"
#include "engine/core/Transform.h"

namespace kz9::engine {
namespace {
Player* g_current = nullptr;
// Guards g_current for threads that post messages to whichever Player is current.
std::mutex g_currentMutex;

using Promise = Routine::promise_type;
std::coroutine_handle<Promise> PromiseHandle(const RoutineState& s) {
    return std::coroutine_handle<Promise>::from_address(s.handle.address());
}

// Hooks keyed by token; removal leaves a hole so that removing during a pass is safe. Each hook is
// held through a shared pointer: a pass copies that (no allocation, every frame), which keeps a hook
// alive while it runs even if it removes itself, and the list may grow meanwhile.
struct HookList {
    std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> items;
    int Add(int token, std::function<void()> fn) {
        items.emplace_back(token, std::make_shared<std::function<void()>>(std::move(fn)));
        return token;
    }
    void Remove(int token) {
        for (auto& [t, fn] : items)
            if (t == token) { t = 0; fn = nullptr; }
    }
    void Run(const char* where) {
        bool holes = false;
        // The size is read each turn, so a hook added during the pass still runs in it. A hook
        // that removes itself is noticed right after its call; one removed by a later hook is
        // found and swept by the next pass.
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto fn = items[i].second;
            if (!fn || !*fn) {
                holes = true;
                continue;
            }
            LifeMoments::Guard(where, *fn);
            holes |= !items[i].second;
        }
        if (holes) std::erase_if(items, [](auto& e) { return !e.second || !*e.second; });
    }
};

struct Message {
    std::int64_t frame;
    std::string object, method, arg;
};
std::function<void()>& RenderStepHook() {
    static std::function<void()> hook;
    return hook;
}
std::function<void()>& AnimationStepHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

// Whether a listed behaviour takes part in the passes; the update list keeps its result.
inline bool Player::Updatable(const Component* c) {
    // The passes read a stored copy of this result, so a change to any of these inputs needs a
    // RefreshBehaviour afterwards.
    return c && c->started_ && c->enabled_ && !c->IsDestroyed() && c->gameObject_->activeInHierarchy_;
}

struct Player::Impl {
    Player* previousPlayer = nullptr;
    World* previousWorld = nullptr;
    struct Listed {
        Component* c;     // nullptr: a hole
        bool updatable;   // Updatable(c), kept current by RefreshBehaviour
    };
    std::vector<Listed> behaviours;  // update order
    std::size_t holes = 0;
    std::vector<std::weak_ptr<Component>> startQueue;
    std::vector<RoutineHandle> routines;
    HookList pollers, renderPasses, endOfFrame;
    std::vector<std::pair<int, std::function<void()>>> lowMemory;
    std::vector<std::function<void()>> quitHooks;
    int nextToken = 1;
    std::mutex messageMutex;
    std::vector<Message> messages;
    std::atomic<std::int64_t> frame{0};
    bool stepping = false;

    // Closes the holes while keeping the update order: [A, hole, B] becomes [A, B], with B's slot
    // going from 2 to 1. Step calls it last, because the Update and LateUpdate passes rely on
    // indexes that stay put.
    void Compact() {
        if (!holes) return;
        std::size_t out = 0;
        for (const Listed& e : behaviours) {
            if (!e.c) continue;
            e.c->behaviourSlot_ = static_cast<int>(out);
            behaviours[out++] = e;
        }
        behaviours.resize(out);
        holes = 0;
    }
};

Player::Player(std::shared_ptr<Clock> clock)
    : impl_(std::make_unique<Impl>()), clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>()) {
    // Remembered so that the destructor can put them back. Players therefore have to nest: the one
    // created last must be destroyed first, or g_current would be set to a Player that is gone.
    impl_->previousPlayer = g_current;
    impl_->previousWorld = World::CurrentOrNull();
    {
        std::lock_guard lock(g_currentMutex);
        g_current = this;
    }
    world_ = std::make_unique<World>();
    world_->MakeCurrent();
    startReal_ = lastReal_ = clock_->NowSeconds();
}

Player::~Player() {
    world_.reset();  // every object goes, with OnDisable and OnDestroy, while this Player is current
    // Frames are destroyed here explicitly because handles held elsewhere can keep a RoutineState
    // alive longer than this Player.
    for (auto& r : impl_->routines) {
        r->stopped = true;
        r->Destroy();
    }
    impl_->routines.clear();
    {
        // SendMessageToCurrent posts while holding this lock, so once the pointer is swapped no
        // thread is still posting through it to this Player.
        std::lock_guard lock(g_currentMutex);
        g_current = impl_->previousPlayer;
    }
    if (impl_->previousWorld) impl_->previousWorld->MakeCurrent();
}

Player& Player::Current() {
    if (!g_current) throw std::logic_error("no Player is running");
    return *g_current;
}
Player* Player::CurrentOrNull() { return g_current; }

void Player::set_timeScale(double s) { time_.timeScale = s < 0 ? 0 : s; }

void Player::Step() {
    Impl& m = *impl_;
    if (m.stepping) throw std::logic_error("Player::Step called from inside a frame");
    m.stepping = true;
    // Clears the flag on every way out, so an exception leaving Step does not block the next
    // frame.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m.stepping};
    // 1. time
    double now = clock_->NowSeconds();
    // A clock that steps backwards gives 0. With dt 0.02 and timeScale 0.5, unscaledTime grows by
    // 0.02 and time by 0.01; realtimeSinceStartup follows the clock even when the frame time is
    // fixed.
    double dt = fixedFrameTime_ > 0 ? fixedFrameTime_ : std::max(0.0, now - lastReal_);
    lastReal_ = now;
    time_.realtimeSinceStartup = now - startReal_;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
    // An atomic copy for SendMessage, which may run on another thread and must not read time_.
    m.frame.store(time_.frameCount, std::memory_order_relaxed);

    // 2. pollers, then messages sent in earlier frames
    m.pollers.Run("poller");
    DeliverMessages();

    // 3. Start, then Update
    while (!m.startQueue.empty()) {
        auto queue = std::move(m.startQueue);
        m.startQueue.clear();
        for (auto& w : queue) {
            auto c = w.lock();
            // An entry that is not active and enabled now is dropped, and needs another QueueStart
            // to be considered again.
            if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
            // Set before the call, so a Start that throws is not repeated and the behaviour still
            // joins the passes.
            c->started_ = true;
            RefreshBehaviour(*c);
            LifeMoments::Guard("Start", [&] { c->Start(); });
        }
    }
    // Behaviours added during the pass wait for the next frame (they have not started).
    for (std::size_t i = 0, n = m.behaviours.size(); i < n; ++i) {
        // Copied because Update may register behaviours and reallocate the list. It is read only
        // when its turn comes, so one unregistered earlier in the pass shows up as not updatable.
        const Impl::Listed e = m.behaviours[i];
        if (e.updatable) LifeMoments::Guard("Update", [c = e.c] { c->Update(); });
    }

    // 4. routines, then the animation step
    ResumeRoutines();
    if (auto& step = AnimationStepHook()) LifeMoments::Guard("animation step", [&] { step(); });

    // 5. LateUpdate
    for (std::size_t i = 0, n = m.behaviours.size(); i < n; ++i) {
        const Impl::Listed e = m.behaviours[i];
        if (e.updatable) LifeMoments::Guard("LateUpdate", [c = e.c] { c->LateUpdate(); });
    }

    // 6. the render step, render passes
    if (auto& step = RenderStepHook()) LifeMoments::Guard("render step", [&] { step(); });
    m.renderPasses.Run("render pass");

    // 7. destruction, end-of-frame hooks
    world_->FlushDestroyed();
    m.endOfFrame.Run("end of frame");
    world_->ReleaseGraveyard();
    m.Compact();
}

// A limit of zero or less means none. maxSeconds is compared with the Player's total unscaled
// time, not with the time since this call, and only a SteadyClock is paced by sleeping.
void Player::Run(std::int64_t maxFrames, double maxSeconds, double targetFps) {
    bool realClock = dynamic_cast<SteadyClock*>(clock_.get()) != nullptr;
    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0, framesAtStart = 0;
    while (!quitRequested_) {
        if (maxFrames > 0 && frames >= maxFrames) break;
        // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0, which
        // would otherwise cost an eleventh frame.
        if (maxSeconds > 0 && time_.unscaledTime >= maxSeconds - 1e-9) break;
        Step();
        ++frames;
        if (targetFps > 0 && realClock && !quitRequested_) {
            // Between frames only: sleep until this frame's slot ends. A loop that fell more than a
            // frame behind starts counting afresh instead of rushing to catch up.
            auto slot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / targetFps));
            auto next = start + slot * (frames - framesAtStart);
            auto now = std::chrono::steady_clock::now();
            // At 50 frames per second a slot is 20 ms, so the third frame ends at 60 ms. Arriving
            // at 70 ms merely skips the sleep; arriving at 85 ms is past 80 and restarts the
            // count.
            if (now > next + slot) {
                start = now;
                framesAtStart = frames;
            } else {
                std::this_thread::sleep_until(next);
            }
        }
    }
}

// ---- app moments ----

namespace {
// Gathers owning pointers before anything is called, so callbacks may change the hierarchy freely.
// Callers check IsDestroyed again, since an earlier callback may have destroyed a later entry.
std::vector<std::shared_ptr<Component>> LiveComponents(World& w) {
    std::vector<std::shared_ptr<Component>> out;
    for (auto& root : w.roots())
        for (auto& c : root->GetComponentsInChildren<Component>(false))
            if (c->isActiveAndEnabled()) out.push_back(c);
    return out;
}
}  // namespace

void Player::Pause(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    for (auto& c : LiveComponents(*world_))
        if (!c->IsDestroyed()) LifeMoments::Guard("OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Player::LowMemory() {
    // Works on a copy so that handlers can add or remove handlers; one removed during the pass is
    // still called this time.
    auto handlers = impl_->lowMemory;
    for (auto& [token, fn] : handlers) LifeMoments::Guard("low memory", fn);
}

int Player::AddLowMemoryHandler(std::function<void()> handler) {
    int token = impl_->nextToken++;
    impl_->lowMemory.emplace_back(token, std::move(handler));
    return token;
}

void Player::RemoveLowMemoryHandler(int token) {
    std::erase_if(impl_->lowMemory, [token](auto& e) { return e.first == token; });
}

double Player::RealtimeNow() const { return clock_->NowSeconds() - startReal_; }

void Player::Quit(int exitCode) {
    if (quitRequested_) return;
    // Set before the callbacks, so a Quit from inside OnApplicationQuit returns at once and the
    // first exit code stands.
    quitRequested_ = true;
    exitCode_ = exitCode;
    for (auto& c : LiveComponents(*world_))
        if (!c->IsDestroyed()) LifeMoments::Guard("OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    auto hooks = impl_->quitHooks;
    for (auto& h : hooks) LifeMoments::Guard("quit hook", h);
}

void Player::AddQuitHook(std::function<void()> hook) { impl_->quitHooks.push_back(std::move(hook)); }

// Tokens for pollers, render passes, end-of-frame hooks and low-memory handlers come from one
// counter starting at 1, which leaves 0 free to mark a removed hook.
int Player::AddPoller(std::function<void()> poll) { return impl_->pollers.Add(impl_->nextToken++, std::move(poll)); }
void Player::RemovePoller(int token) { impl_->pollers.Remove(token); }
// Both step hooks are statics shared by all Players, so they outlast the Player that was current
// when they were set.
void Player::SetRenderStep(std::function<void()> step) { RenderStepHook() = std::move(step); }
void Player::SetAnimationStep(std::function<void()> step) { AnimationStepHook() = std::move(step); }

int Player::AddRenderPass(std::function<void()> pass) {
    return impl_->renderPasses.Add(impl_->nextToken++, std::move(pass));
}
void Player::RemoveRenderPass(int token) { impl_->renderPasses.Remove(token); }
int Player::AddEndOfFrame(std::function<void()> hook) {
    return impl_->endOfFrame.Add(impl_->nextToken++, std::move(hook));
}
void Player::RemoveEndOfFrame(int token) { impl_->endOfFrame.Remove(token); }

// ---- messages ----

void Player::SendMessage(std::string objectName, std::string method, std::string arg) {
    std::lock_guard lock(impl_->messageMutex);
    impl_->messages.push_back({impl_->frame.load(std::memory_order_relaxed), std::move(objectName),
                               std::move(method), std::move(arg)});
}

bool Player::SendMessageToCurrent(std::string objectName, std::string method, std::string arg) {
    // Held through the post so that the Player cannot finish its destructor meanwhile. The order
    // is this mutex first, then messageMutex.
    std::lock_guard lock(g_currentMutex);
    if (!g_current) return false;
    g_current->SendMessage(std::move(objectName), std::move(method), std::move(arg));
    return true;
}

void Player::DeliverMessages() {
    std::vector<Message> due;
    {
        std::lock_guard lock(impl_->messageMutex);
        auto& q = impl_->messages;
        // In frame 8, messages stamped 7, 8, 7 split into 7, 7 and a remaining 8, each part in
        // posting order. A poller's message carries the current frame number and so waits for the
        // next frame, which keeps senders from feeding the same delivery.
        auto split = std::stable_partition(q.begin(), q.end(),
                                           [f = time_.frameCount](const Message& m) { return m.frame < f; });
        due.assign(std::make_move_iterator(q.begin()), std::make_move_iterator(split));
        q.erase(q.begin(), split);
    }
    // Delivered outside the lock, so a receiver can call SendMessage without deadlocking.
    for (auto& msg : due) {
        auto go = GameObject::Find(msg.object);
        if (!go) {
            diagnostics::Warning("SendMessage: no active object named \"" + msg.object + "\" for " + msg.method);
            continue;
        }
        bool received = false;
        for (auto& c : std::vector<std::shared_ptr<Component>>(go->components())) {
            if (c->IsDestroyed()) continue;
            LifeMoments::Guard("SendMessage", [&] { received |= c->ReceiveMessage(msg.method, msg.arg); });
        }
        if (!received)
            diagnostics::Warning("SendMessage: " + msg.method + " has no receiver on \"" + msg.object + "\"");
    }
}

void Player::ReportException(const std::exception& e, const char* where) {
    std::string what = e.what();
    // The first line becomes the message and the rest the stack: "boom\nat x" caught in a routine
    // gives "routine: boom" and "at x".
    auto nl = what.find('\n');
    std::string text = std::string(where) + ": " + what.substr(0, nl);
    diagnostics::Exception(text, nl == std::string::npos ? std::string() : what.substr(nl + 1));
}

// ---- behaviours ----

void Player::RegisterBehaviour(Component& c) {
    if (c.behaviourSlot_ >= 0) return;
    c.behaviourSlot_ = static_cast<int>(impl_->behaviours.size());
    impl_->behaviours.push_back({&c, Updatable(&c)});
}

void Player::RefreshBehaviour(Component& c) {
    auto slot = static_cast<std::size_t>(c.behaviourSlot_);
    // The entry must also point back at c, because a slot number alone does not prove that it
    // refers to this list.
    if (c.behaviourSlot_ < 0 || slot >= impl_->behaviours.size() || impl_->behaviours[slot].c != &c) return;
    impl_->behaviours[slot].updatable = Updatable(&c);
}

void Player::UnregisterBehaviour(Component& c) {
    if (c.behaviourSlot_ < 0) return;
    auto slot = static_cast<std::size_t>(c.behaviourSlot_);
    if (slot < impl_->behaviours.size() && impl_->behaviours[slot].c == &c) {
        // Only blanked, so that a running pass and the slots of other behaviours stay valid until
        // Compact.
        impl_->behaviours[slot] = {nullptr, false};
        ++impl_->holes;
    }
    c.behaviourSlot_ = -1;
}

// Held weakly: waiting for Start does not keep a component alive.
void Player::QueueStart(Component& c) { impl_->startQueue.push_back(c.weak_from_this()); }

// ---- routines ----

RoutineHandle Player::StartRoutine(Component& owner, Routine routine) {
    return Launch(&owner, std::move(routine), nullptr);
}

// Registers the routine and runs it up to its first suspension before returning. An empty routine
// yields a handle that is already done and is never listed.
RoutineHandle Player::Launch(Component* owner, Routine routine, RoutineHandle parent) {
    auto state = std::make_shared<RoutineState>();
    auto h = routine.release();
    if (!h) {
        state->done = true;
        return state;
    }
    // Has to be in place before Resume, since a nested co_await finds its parent through the
    // promise.
    h.promise().state = state;
    state->handle = h;
    state->owner = owner;
    state->waitingParent = std::move(parent);
    if (state->waitingParent) {
        // The child owns its parent through waitingParent, so the way back must be weak or the two
        // would keep each other alive. The parent goes on when a pass next reaches it after the
        // child is done, stopped or gone.
        std::weak_ptr<RoutineState> weak = state;
        state->waitingParent->child = weak;
        state->waitingParent->ready = [weak] {
            auto c = weak.lock();
            return !c || c->done || c->stopped;
        };
    }
    if (owner) {
        std::erase_if(owner->routines_, [](const RoutineHandle& r) { return r->done || r->stopped; });
        owner->routines_.push_back(state);
    }
    impl_->routines.push_back(state);
    Resume(state);
    return state;
}

void Player::Resume(const RoutineHandle& s) {
    // Cleared before resuming, because the next co_await may install a new condition during the
    // call.
    s->ready = nullptr;
    // While this is set, Destroy leaves the frame alone. A routine that stops itself is therefore
    // destroyed below, once its code has suspended.
    s->running = true;
    try {
        s->handle.resume();
    } catch (const std::exception& e) {  // thrown while suspending (a nested start)
        s->error = std::current_exception();
    }
    s->running = false;
    if (s->stopped) {
        s->Destroy();
        return;
    }
    if (s->handle.done() || s->error) Finish(s);
}

void Player::Finish(const RoutineHandle& s) {
    s->done = true;
    std::exception_ptr err = std::exchange(s->error, nullptr);
    auto parent = std::exchange(s->waitingParent, nullptr);
    // The frame goes before the error is passed on. A parent that can still run receives the
    // error; otherwise it is reported here.
    s->Destroy();
    if (!err) return;
    if (parent && !parent->stopped && parent->handle) {
        PromiseHandle(*parent).promise().childError = err;  // rethrown at the parent's co_await
        return;
    }
    try {
        std::rethrow_exception(err);
    } catch (const std::exception& e) {
        ReportException(e, "routine");
    } catch (...) {
        diagnostics::Exception("routine: unknown exception");
    }
}

void Player::ResumeRoutines() {
    auto& list = impl_->routines;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Copied because resuming can start routines and reallocate the list. Those are appended
        // and visited in this same pass if their condition allows.
        RoutineHandle s = list[i];
        if (s->done || s->stopped || !s->handle) continue;
        bool due = true;
        if (s->ready) {
            try {
                due = s->ready();
            } catch (const std::exception& e) {
                ReportException(e, "routine wait");
                StopRoutine(s);
                continue;
            }
        }
        if (due) Resume(s);
    }
    std::erase_if(list, [](const RoutineHandle& r) { return r->done || r->stopped; });
}

void Player::StopRoutine(const RoutineHandle& handle) {
    if (!handle || handle->done || handle->stopped) return;
    // Marked first so that repeated calls return early. A nested child is stopped along with its
    // parent, whereas stopping only the child lets the waiting parent continue.
    handle->stopped = true;
    handle->owner = nullptr;
    if (auto child = handle->child.lock()) StopRoutine(child);
    handle->waitingParent = nullptr;
    handle->Destroy();  // waits for the suspension when it is running
}

void Player::StopRoutines(Component& owner) {
    // Moved out first, since destroying a frame runs the destructors of its locals, which may
    // reach the owner's list again.
    auto list = std::move(owner.routines_);
    owner.routines_.clear();
    for (auto& r : list) StopRoutine(r);
}

// ---- time sources for the awaiters ----

namespace detail {
// Like the two time functions below, gives 0 when no Player is current instead of throwing.
long long FrameCount() {
    auto* p = Player::CurrentOrNull();
    return p ? p->time().frameCount : 0;
}
double GameTime() {
    auto* p = Player::CurrentOrNull();
    return p ? p->time().time : 0;
}
double RealTime() {
    auto* p = Player::CurrentOrNull();
    return p ? p->time().realtimeSinceStartup : 0;
}
void StartNested(const RoutineHandle& parent, Routine child) {
    // The child takes over its parent's owner, so StopRoutines on that component reaches it too.
    Player::Current().Launch(parent->owner, std::move(child), parent);
}
}  // namespace detail

// ---- routine frames ----

RoutineState::~RoutineState() { Destroy(); }

void RoutineState::Destroy() {
    if (handle && !running) {
        // Emptied before the destruction, so a nested call to Destroy from a local's destructor
        // finds nothing left to destroy.
        auto h = std::exchange(handle, {});
        h.destroy();
    }
}

// Hands the child's frame to the Player, which runs its first stretch before the parent's own
// resume call returns.
void Routine::promise_type::NestedAwaiter::await_suspend(std::coroutine_handle<>) {
    auto s = p->state.lock();
    if (!s) throw std::logic_error("a nested routine needs a running parent routine");
    detail::StartNested(s, std::move(*child));
}

}  // namespace kz9::engine
