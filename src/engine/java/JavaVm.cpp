/*
 * Starts one Java VM in the process on first need and hands each thread its JNI environment.
 * Enable stores the configuration, the first Env call starts the VM under the state lock, and
 * later calls use the thread's cached environment or attach the thread. Calls come back from Java
 * through two registered native methods, one queuing a message to the player and one running a C++
 * closure that Runnable packed into a Java object. A failed start is remembered and not tried
 * again.
 */
#include "engine/java/JavaVm.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Player.h"
#include "engine/java/JavaBridgeInternal.h"
#include "engine/java/JavaError.h"
#include "engine/java/JavaObject.h"
#include "engine/java/JavaString.h"

namespace kz9::engine::java {
namespace fs = std::filesystem;

namespace {

// The mutex guards these fields. Start runs with it held, so code reached from there must not lock
// it again.
struct VmState {
    std::mutex mutex;
    bool enabled = false;
    std::string classPath;
    std::vector<std::string> options;
    std::string activityClass;
    JavaVM* vm = nullptr;
    std::string failure;  // why it did not start; calls fail with it from then on
};
VmState& State() {
    static VmState s;
    return s;
}
// Set once the VM exists and not reset, so it can be read without the lock.
std::atomic<JavaVM*> g_vm{nullptr};
std::atomic<int> g_attached{0};

// The thread's attachment: threads this bridge attached detach when they end.
struct ThreadEnv {
    // Cached after the first Env call; null means this thread has not asked yet.
    JNIEnv* env = nullptr;
    // Stays false for the starting thread and for threads that something else attached, since
    // those are not this bridge's to detach.
    bool detachAtExit = false;
    ~ThreadEnv() {
        if (detachAtExit)
            if (JavaVM* vm = g_vm.load()) {
                vm->DetachCurrentThread();
                --g_attached;
            }
    }
};
thread_local ThreadEnv t_env;

// Relative class path entries are taken from the running executable's folder.
std::string ResolveClassPath(const std::string& classPath) {
    std::error_code ec;
    fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::string out;
    std::stringstream in(classPath);
    std::string entry;
    while (std::getline(in, entry, ':')) {
        // Empty entries are dropped. With the executable in /opt/game, "lib/a.jar::/x/b.jar"
        // becomes "/opt/game/lib/a.jar:/x/b.jar".
        if (entry.empty()) continue;
        fs::path p(entry);
        // If the executable's path cannot be read, relative entries stay as they are and depend on
        // the working directory.
        if (p.is_relative() && !ec) p = exeDir / p;
        if (!out.empty()) out += ':';
        out += p.string();
    }
    return out;
}

// GamePlayer.SendMessage(object, method, arg): queued for the main thread, delivered in a later frame.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring arg) {
    // A C++ exception must not unwind into the Java frames that called this, so it ends here as a
    // console message.
    try {
        std::string o = FromJavaString(env, object), m = FromJavaString(env, method), a = FromJavaString(env, arg);
        if (!Player::SendMessageToCurrent(o, m, a))
            Console::Warning("Java SendMessage: no game is running; " + m + " to \"" + o + "\" dropped");
    } catch (const std::exception& e) {
        Console::Exception(std::string("Java SendMessage: ") + e.what());
    }
}

void JNICALL NativeRun(JNIEnv*, jclass, jlong handle) {
    // Takes back ownership of the closure Runnable allocated. It is freed on return, even after a
    // throw, so a handle is good for one run.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(handle));
    try {
        (*work)();
    } catch (const std::exception& e) {
        Console::Exception(std::string("Java runnable: ") + e.what());
    } catch (...) {
        Console::Exception("Java runnable: unknown error");
    }
}

// The engine's classes get their native methods; a class path without them still runs, without the
// way back.
void RegisterNatives(JNIEnv* env) {
    struct Entry {
        const char* cls;
        JNINativeMethod method;
    };
    const Entry entries[] = {
        {"kz9/engine/GamePlayer",
         {const_cast<char*>("SendMessage"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
          reinterpret_cast<void*>(&NativeSendMessage)}},
        {"kz9/engine/NativeRunnable",
         {const_cast<char*>("run"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&NativeRun)}},
    };
    for (const Entry& e : entries) {
        jclass c = env->FindClass(e.cls);
        if (!c) {
            // The failed lookup leaves a Java exception pending, and most JNI calls are not
            // allowed until it is cleared.
            env->ExceptionClear();
            Console::Warning(std::string("Java bridge: no class ") + e.cls + " on the class path");
            continue;
        }
        if (env->RegisterNatives(c, &e.method, 1) != JNI_OK) {
            env->ExceptionClear();
            Console::Warning(std::string("Java bridge: cannot register the native methods of ") + e.cls);
        }
        env->DeleteLocalRef(c);
    }
}

// Starts the JVM on this thread, which stays attached. Called with the state locked.
void Start(VmState& s) {
    std::vector<std::string> opts = {"-Djava.class.path=" + ResolveClassPath(s.classPath),
                                     // The host keeps its own SIGINT/SIGTERM handling.
                                     "-Xrs"};
    opts.insert(opts.end(), s.options.begin(), s.options.end());
    std::vector<JavaVMOption> jopts(opts.size());
    // These pointers lead into the strings of opts, which must stay unchanged and alive until
    // JNI_CreateJavaVM returns.
    for (std::size_t i = 0; i < opts.size(); ++i) jopts[i].optionString = opts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(jopts.size());
    args.options = jopts.data();
    // An option the VM does not know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint rc = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) {
        s.failure = "the Java VM did not start (JNI_CreateJavaVM returned " + std::to_string(rc) + ")";
        Console::Error("Java bridge: " + s.failure);
        return;
    }
    g_vm.store(vm);
    // Must be set before the Java work below: an Env call from this thread then returns at once,
    // where it could otherwise reach for the lock already held.
    t_env.env = env;  // the starting thread stays attached for the process
    InitReflection(env);
    RegisterNatives(env);
    if (!s.activityClass.empty()) {
        try {
            JavaObject activity = JavaClass::Find(s.activityClass).New();
            JavaClass::Find(JavaVm::kPlayerClass).SetStatic("currentActivity", activity);
        } catch (const JavaError& e) {
            // Without its activity the VM keeps running; s.failure stays empty, so later calls
            // still work.
            Console::Error(std::string("Java bridge: no activity ") + s.activityClass + ": " + e.what());
        }
    }
}

}  // namespace

void JavaVm::Enable(const std::string& classPath, std::vector<std::string> options, std::string activityClass) {
    VmState& s = State();
    std::lock_guard lock(s.mutex);
    // Once the VM runs or has failed to start, new settings are ignored.
    if (g_vm.load() || !s.failure.empty()) return;
    s.enabled = !classPath.empty();
    s.classPath = classPath;
    s.options = std::move(options);
    s.activityClass = std::move(activityClass);
}

void JavaVm::EnableFromSettings() {
    std::vector<std::string> options;
    std::stringstream in(BuildSettings::Get("java.options"));
    // Splits at whitespace, so "-Xmx64m -Xss1m" gives two options and a single option cannot
    // contain a space.
    for (std::string o; in >> o;) options.push_back(o);
    Enable(BuildSettings::Get("java.classPath"), std::move(options), BuildSettings::Get("java.activityClass"));
}

bool JavaVm::Enabled() {
    VmState& s = State();
    std::lock_guard lock(s.mutex);
    return s.enabled;
}

bool JavaVm::Running() { return g_vm.load() != nullptr; }

// Throws JavaError when the VM is off, failed to start or refuses the thread. The result belongs
// to the calling thread and must not be passed to another.
JNIEnv* JavaVm::Env() {
    if (t_env.env) return t_env.env;
    JavaVM* vm = g_vm.load();
    if (!vm) {
        VmState& s = State();
        std::lock_guard lock(s.mutex);
        // Another thread may have started the VM while this one waited for the lock; if so, this
        // thread only needs attaching below.
        vm = g_vm.load();
        if (!vm) {
            if (!s.enabled) throw JavaError("the Java VM is off: no class path (java.classPath, --java)");
            if (s.failure.empty()) Start(s);
            if (!s.failure.empty()) throw JavaError(s.failure);
            return t_env.env;
        }
    }
    JNIEnv* env = nullptr;
    // A thread that is already attached, such as one Java created, gets its environment here and
    // is left attached when it ends.
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    if (rc == JNI_EDETACHED) {
        JavaVMAttachArgs a{JNI_VERSION_10, const_cast<char*>("kz9-native"), nullptr};
        // A daemon thread does not hold up the VM's shutdown.
        if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &a) != JNI_OK)
            throw JavaError("this thread cannot attach to the Java VM");
        t_env.detachAtExit = true;
        ++g_attached;
    } else if (rc != JNI_OK) {
        throw JavaError("no JNI environment for this thread");
    }
    t_env.env = env;
    return env;
}

JavaObject JavaVm::Runnable(std::function<void()> work) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jclass cls = env->FindClass("kz9/engine/NativeRunnable");
    if (!cls) ThrowPending(env, "kz9.engine.NativeRunnable");
    jmethodID ctor = env->GetMethodID(cls, "<init>", "(J)V");
    if (!ctor) ThrowPending(env, "kz9.engine.NativeRunnable");
    // The closure crosses into Java as a plain number. From here it is owned through that number
    // until NativeRun takes it back.
    auto* fn = new std::function<void()>(std::move(work));
    jobject r = env->NewObject(cls, ctor, static_cast<jlong>(reinterpret_cast<std::intptr_t>(fn)));
    if (!r) {
        // No Java object came to hold the handle, so the closure is freed here before the throw.
        delete fn;
        ThrowPending(env, "kz9.engine.NativeRunnable");
    }
    // The returned handle has its own global reference, so it outlives the local one.
    return JavaObject::FromLocal(env, r);
}

// For releasing references, where throwing or starting a VM would be wrong: with no VM, or if
// attaching fails, it returns null. An unattached thread is attached through Env and so detaches
// when it ends.
JNIEnv* EnvForRelease() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_OK) return env;
    try {
        return JavaVm::Env();
    } catch (const JavaError&) {
        return nullptr;
    }
}

// Counts threads attached by Env that have not ended yet; the starting thread is not included.
int JavaVm::AttachedThreads() { return g_attached.load(); }

}  // namespace kz9::engine::java
