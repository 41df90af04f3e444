#pragma once
// Handles on Java classes and objects, with calls by method name. Arguments are host values
// (strings, numbers, booleans, arrays of strings or objects, objects, null); the method is chosen by
// name and by what the arguments fit (widening numbers, objects by their class), once per thread,
// and cached. Every call runs in its own local frame; handles hold global references, released with
// the last handle. A Java exception thrown by the call becomes a JavaError.
//
//   auto settings = JavaClass::Find("android.provider.Settings$System");
//   int v = settings.CallStatic<int>("getInt", resolver, std::string("screen_brightness"));
//   activity.Call("runOnUiThread", JavaVm::Runnable([] { ... }));
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/java/JavaError.h"

namespace kz9::engine::java {

class JavaObject;

// One argument, as the caller holds it (nothing is copied).
struct JavaArg {
    enum class Kind : std::uint8_t { Null, Bool, Int, Long, Float, Double, String, Strings, Object, Objects };
    Kind kind = Kind::Null;
    union {
        bool b;
        std::int32_t i;
        std::int64_t l;
        float f;
        double d;
        const std::vector<std::string>* strings;
        jobject object;
        const std::vector<JavaObject>* objects;
    };
    std::string_view text;
    const JavaObject* holder = nullptr;  // Kind::Object: its handle (which knows the object's class)

    JavaArg() : l(0) {}
    JavaArg(std::nullptr_t) : l(0) {}
    JavaArg(bool v) : kind(Kind::Bool), b(v) {}
    JavaArg(std::int32_t v) : kind(Kind::Int), i(v) {}
    JavaArg(std::int64_t v) : kind(Kind::Long), l(v) {}
    JavaArg(float v) : kind(Kind::Float), f(v) {}
    JavaArg(double v) : kind(Kind::Double), d(v) {}
    JavaArg(const char* v) : kind(Kind::String), l(0), text(v) {}
    JavaArg(std::string_view v) : kind(Kind::String), l(0), text(v) {}
    JavaArg(const std::string& v) : kind(Kind::String), l(0), text(v) {}
    JavaArg(const std::vector<std::string>& v) : kind(Kind::Strings), strings(&v) {}
    JavaArg(const JavaObject& v);
    JavaArg(const std::vector<JavaObject>& v) : kind(Kind::Objects), objects(&v) {}
};

struct JavaResult;
class JavaClass;

// How a reference result is taken: a String's text, an object handle, or nothing (the caller drops it).
enum class JavaWant : std::uint8_t { None, Text, Object };

namespace detail {
template <class R> R Convert(JavaResult&& r);
template <class R> constexpr JavaWant WantOf() {
    if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, std::optional<std::string>>) return JavaWant::Text;
    else if constexpr (std::is_same_v<R, JavaObject>) return JavaWant::Object;
    else return JavaWant::None;
}
}

class JavaObject {
public:
    JavaObject() = default;  // null
    // Takes a new global reference to `local` (which stays the caller's).
    static JavaObject FromLocal(JNIEnv* env, jobject local);

    bool IsNull() const { return !ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    jobject get() const { return ref_ ? ref_->obj : nullptr; }

    // R: void, bool, int, std::int64_t, float, double, std::string ("" for null),
    // std::optional<std::string>, JavaObject (null handle for null).
    template <class R = void, class... A>
    R Call(std::string_view method, const A&... args) const;
    JavaResult CallArgs(std::string_view method, std::span<const JavaArg> args, JavaWant want = JavaWant::None) const;

    template <class R>
    R Get(std::string_view field) const;
    JavaResult GetField(std::string_view field, JavaWant want = JavaWant::None) const;
    void Set(std::string_view field, const JavaArg& value) const;

    // The object's toString(); "null" for null.
    std::string ToString() const;
    // Whether the object is an instance of the named class.
    bool IsInstanceOf(std::string_view className) const;

    // The object's class (canonical, kept for the process); found once per object. Throws for null.
    jclass ClassOf(JNIEnv* env) const;

private:
    struct Ref {
        jobject obj = nullptr;
        std::atomic<jclass> cls{nullptr};  // canonical class, found on first use (any thread)
        ~Ref();
    };
    std::shared_ptr<Ref> ref_;
    friend class JavaClass;
};

// An owned argument, for argument lists built at run time (scripts' arrays).
using JavaValue = std::variant<std::nullptr_t, bool, std::int32_t, std::int64_t, float, double, std::string,
                               std::vector<std::string>, JavaObject>;
JavaArg ArgOf(const JavaValue& v);

// What a call gave back, before it becomes the caller's type.
struct JavaResult {
    char kind = 'V';  // JNI type letter: V Z B C S I J F D, L for any reference
    jvalue value{};
    JavaObject object;                   // kind 'L': the result (a null handle for null)
    std::optional<std::string> text;     // kind 'L' and a String: its text
};

inline JavaArg::JavaArg(const JavaObject& v)
    : kind(v.IsNull() ? Kind::Null : Kind::Object), object(v.get()), holder(&v) {}

class JavaClass {
public:
    // "android.provider.Settings$System" or with slashes. Throws JavaError (NoClassDefFoundError).
    static JavaClass Find(std::string_view name);

    const std::string& name() const { return *name_; }
    jclass get() const { return cls_; }

    template <class... A>
    JavaObject New(const A&... args) const {
        const JavaArg a[] = {JavaArg(args)..., JavaArg()};
        return NewArgs(std::span<const JavaArg>(a, sizeof...(A)));
    }
    JavaObject NewArgs(std::span<const JavaArg> args) const;

    template <class R = void, class... A>
    R CallStatic(std::string_view method, const A&... args) const;
    JavaResult CallStaticArgs(std::string_view method, std::span<const JavaArg> args,
                              JavaWant want = JavaWant::None) const;

    template <class R>
    R GetStatic(std::string_view field) const;
    JavaResult GetStaticField(std::string_view field, JavaWant want = JavaWant::None) const;
    void SetStatic(std::string_view field, const JavaArg& value) const;

private:
    jclass cls_ = nullptr;  // canonical global reference, kept for the process
    const std::string* name_ = nullptr;
};

namespace detail {
template <> void Convert<void>(JavaResult&& r);
template <> bool Convert<bool>(JavaResult&& r);
template <> std::int32_t Convert<std::int32_t>(JavaResult&& r);
template <> std::int64_t Convert<std::int64_t>(JavaResult&& r);
template <> float Convert<float>(JavaResult&& r);
template <> double Convert<double>(JavaResult&& r);
template <> std::string Convert<std::string>(JavaResult&& r);
template <> std::optional<std::string> Convert<std::optional<std::string>>(JavaResult&& r);
template <> JavaObject Convert<JavaObject>(JavaResult&& r);
}  // namespace detail

template <class R, class... A>
R JavaObject::Call(std::string_view method, const A&... args) const {
    const JavaArg a[] = {JavaArg(args)..., JavaArg()};
    return detail::Convert<R>(CallArgs(method, std::span<const JavaArg>(a, sizeof...(A)), detail::WantOf<R>()));
}
template <class R>
R JavaObject::Get(std::string_view field) const {
    return detail::Convert<R>(GetField(field, detail::WantOf<R>()));
}
template <class R, class... A>
R JavaClass::CallStatic(std::string_view method, const A&... args) const {
    const JavaArg a[] = {JavaArg(args)..., JavaArg()};
    return detail::Convert<R>(CallStaticArgs(method, std::span<const JavaArg>(a, sizeof...(A)), detail::WantOf<R>()));
}
template <class R>
R JavaClass::GetStatic(std::string_view field) const {
    return detail::Convert<R>(GetStaticField(field, detail::WantOf<R>()));
}

// Global references this bridge holds now (tests check that nothing grows).
long long LiveGlobalRefs();

}  // namespace kz9::engine::java
