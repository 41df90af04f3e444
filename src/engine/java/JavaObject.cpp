/*
 * Calls Java methods, constructors and fields by name, choosing the overload through reflection at
 * run time. A call takes the JNI environment, opens a LocalFrame, gets the canonical class, asks
 * Lookup for a Resolved entry and hands that to Invoke, ReadField or WriteField. Entries are
 * cached per thread, while the canonical classes sit in one registry behind a mutex.
 * InitReflection has to fill g_r before any of this works. A result is copied out of its local
 * reference before the frame closes, and the Convert functions then turn it into the C++ type
 * asked for.
 */
#include "engine/java/JavaObject.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/java/JavaBridgeInternal.h"
#include "engine/java/JavaString.h"
#include "engine/java/JavaVm.h"

namespace kz9::engine::java {
namespace {

// Counts the global references made by NewGlobal; the destructor of Ref takes its own off again.
// The class handles in g_r and in the registry count too and are kept, so the figure does not fall
// back to zero once reflection is set up.
std::atomic<long long> g_globalRefs{0};

// The local reference stays with the caller, who still has to release it or let its frame do so. A
// failed allocation gives null and is not counted.
jobject NewGlobal(JNIEnv* env, jobject local) {
    jobject g = env->NewGlobalRef(local);
    if (g) ++g_globalRefs;
    return g;
}

// Reflection handles, set once after the JVM starts and read-only afterwards.
struct Reflection {
    // Held as global references, because a local one would end with its frame. The method IDs
    // below are not references and need no release.
    jclass stringClass, objectClass, stringArrayClass, objectArrayClass;
    jmethodID classGetName, classIsPrimitive, classGetMethods, classGetConstructors, classGetField;
    jmethodID methodGetName, methodGetParameterTypes, methodGetReturnType, methodGetModifiers;
    jmethodID ctorGetParameterTypes, fieldGetType, fieldGetModifiers;
    jmethodID throwableGetMessage, throwableGetStackTrace, objectToString;
};
Reflection g_r{};

// Asks Class.getName, which gives dotted names such as java.lang.String. A failure gives "?"
// instead of an exception, since the name is often wanted while another error is being put
// together.
std::string ClassName(JNIEnv* env, jclass c) {
    auto n = static_cast<jstring>(env->CallObjectMethod(c, g_r.classGetName));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "?";
    }
    std::string s = FromJavaString(env, n);
    env->DeleteLocalRef(n);
    return s;
}

// JNI type letter of a class: Z B C S I J F D V for primitives, L for references.
char Letter(JNIEnv* env, jclass c) {
    // Arrays and interfaces are not primitive either, so they count as references.
    if (!env->CallBooleanMethod(c, g_r.classIsPrimitive)) return 'L';
    std::string n = ClassName(env, c);
    if (n == "boolean") return 'Z';
    if (n == "byte") return 'B';
    if (n == "char") return 'C';
    if (n == "short") return 'S';
    if (n == "int") return 'I';
    if (n == "long") return 'J';
    if (n == "float") return 'F';
    if (n == "double") return 'D';
    // The only primitive class name left is void.
    return 'V';
}

std::string KindNames(std::span<const JavaArg> args) {
    // Indexed by the numeric value of the kind, so the order must follow JavaArg::Kind. A kind
    // added there needs its name at the same place here.
    static const char* names[] = {"null", "bool", "int", "long", "float", "double", "string", "string[]", "object", "object[]"};
    std::string s = "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(names[static_cast<int>(args[i].kind)]);
    return s + ")";
}

// How well an argument fits a parameter: 0 exact, more for widening, -1 not at all.
int Fit(JNIEnv* env, const JavaArg& a, char p, jclass pc) {
    using K = JavaArg::Kind;
    // The position in the list is the score, so the letters run from the exact type to the widest.
    // For an int argument "IJFD" gives 0 for int, 1 for long and 3 for double. The test of p is
    // needed because strchr also finds the terminating zero.
    auto among = [&](const char* letters) {
        const char* f = std::strchr(letters, p);
        return p && f ? static_cast<int>(f - letters) : -1;
    };
    switch (a.kind) {
    case K::Null: return p == 'L' ? 0 : -1;
    case K::Bool: return p == 'Z' ? 0 : -1;
    case K::Int: return among("IJFD");
    case K::Long: return among("JFD");
    case K::Float: return among("FD");
    case K::Double: return among("D");
    case K::String:
        // A parameter declared as String scores 0, and a wider one such as Object or CharSequence
        // scores 1, so the String overload wins when both exist.
        return p == 'L' && env->IsAssignableFrom(g_r.stringClass, pc) ? (env->IsSameObject(pc, g_r.stringClass) ? 0 : 1) : -1;
    case K::Strings: return p == 'L' && env->IsAssignableFrom(g_r.stringArrayClass, pc) ? 0 : -1;
    case K::Object:
        // Compares with the object's run-time class. Any superclass or interface scores 1 however
        // distant it is, so two such overloads tie.
        return p == 'L' && env->IsInstanceOf(a.object, pc) ? (env->IsSameObject(env->GetObjectClass(a.object), pc) ? 0 : 1) : -1;
    case K::Objects: return p == 'L' && env->IsAssignableFrom(g_r.objectArrayClass, pc) ? 0 : -1;
    }
    return -1;
}

// A resolved method, constructor or field, cached per thread.
struct Resolved {
    // A method or constructor fills method and a field fills field; the other one stays null.
    jmethodID method = nullptr;
    jfieldID field = nullptr;
    char ret = 'V';                  // result (field: its type)
    bool retString = false;          // declared as java.lang.String: no instance check on results
    std::string params;              // parameter letters
    // A field puts its own type here as the single entry, which WriteField reads at index 0.
    std::vector<jclass> paramClasses;  // canonical, for reference parameters (null for primitives)
};

// Being thread-local, the cache needs no lock, but each thread resolves a method for itself the
// first time it calls it.
struct ThreadCache {
    std::unordered_map<std::string, Resolved> entries;
    std::string key;  // reused for lookups
    // The last hit, checked first: a loop calling one method skips the hash.
    struct {
        std::string key;
        const Resolved* entry = nullptr;
    } last;
};
thread_local ThreadCache t_cache;

// The cache key: class, what, name, then each argument's kind, and an object's class (overloads are
// chosen by it, so a method found for one class is never reused for another).
void MakeKey(JNIEnv* env, std::string& key, jclass cls, char what, std::string_view name, std::span<const JavaArg> args) {
    // Clearing keeps the capacity, so repeated lookups seldom allocate.
    key.clear();
    // The raw bytes of the handle can stand for the class because canonical handles are unique per
    // name and are kept for the process. An ordinary local reference would differ from call to
    // call.
    key.append(reinterpret_cast<const char*>(&cls), sizeof cls);
    key += what;
    key.append(name);
    // Ends the name, so that its last letters cannot be confused with the kind letters that
    // follow.
    key += '\0';
    for (const JavaArg& a : args) {
        // One letter per argument also records how many there are, so overloads with different
        // argument counts get different keys.
        key += static_cast<char>('a' + static_cast<int>(a.kind));
        if (a.kind == JavaArg::Kind::Object) {
            jclass c = a.holder ? a.holder->ClassOf(env) : nullptr;
            key.append(reinterpret_cast<const char*>(&c), sizeof c);
        }
    }
}

// Accepts both java/util/List and java.util.List, so that either spelling leads to the same
// registry entry.
std::string Dotted(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '/') c = '.';
    return s;
}

// Exchanges a local class reference for the registry's global one. The local reference is not
// released here.
jclass Canonical(JNIEnv* env, jclass local) {
    return CanonicalClass(env, ClassName(env, local), local, nullptr);
}

// what: 'M' static method, 'm' instance method, 'C' constructor.
Resolved ResolveMethod(JNIEnv* env, jclass cls, const std::string& clsName, char what, std::string_view name,
                       std::span<const JavaArg> args) {
    // The frame frees the reflection objects on return and on each throw. That is allowed because
    // Resolved holds IDs, letters and canonical global classes, but no local reference.
    LocalFrame frame(env, 32);
    // Both reflection calls list public members only. For methods that includes inherited ones,
    // while constructors are those of the class itself.
    auto all = static_cast<jobjectArray>(
        env->CallObjectMethod(cls, what == 'C' ? g_r.classGetConstructors : g_r.classGetMethods));
    CheckPending(env, clsName);
    jsize n = env->GetArrayLength(all);
    int bestScore = -1;
    jobject best = nullptr;
    jobjectArray bestParams = nullptr;
    for (jsize i = 0; i < n; ++i) {
        jobject m = env->GetObjectArrayElement(all, i);
        if (what != 'C') {
            auto mn = static_cast<jstring>(env->CallObjectMethod(m, g_r.methodGetName));
            bool same = FromJavaString(env, mn) == name;
            env->DeleteLocalRef(mn);
            // 0x8 is the static bit of Java's modifiers. A static method is skipped in an instance
            // call and the reverse, because JNI has separate call functions for the two.
            bool isStatic = (env->CallIntMethod(m, g_r.methodGetModifiers) & 0x8) != 0;
            if (!same || isStatic != (what == 'M')) {
                // Rejected candidates are released at once, since a class can have far more
                // methods than the frame has room for.
                env->DeleteLocalRef(m);
                continue;
            }
        }
        auto ps = static_cast<jobjectArray>(
            env->CallObjectMethod(m, what == 'C' ? g_r.ctorGetParameterTypes : g_r.methodGetParameterTypes));
        // The count must match exactly. A varargs method counts as taking one array and is not
        // expanded.
        if (env->GetArrayLength(ps) != static_cast<jsize>(args.size())) {
            env->DeleteLocalRef(ps);
            env->DeleteLocalRef(m);
            continue;
        }
        int score = 0;
        // Adds up the scores of the arguments and stops at the first one that does not fit, which
        // rules out the whole candidate.
        for (std::size_t k = 0; k < args.size() && score >= 0; ++k) {
            auto pc = static_cast<jclass>(env->GetObjectArrayElement(ps, static_cast<jsize>(k)));
            int f = Fit(env, args[k], Letter(env, pc), pc);
            score = f < 0 ? -1 : score + f;
            env->DeleteLocalRef(pc);
        }
        // The lowest sum wins: for an int argument, f(long) scores 1 and beats f(double) with 3.
        // The strict comparison keeps the first candidate on a tie, so the order in which
        // reflection lists them decides.
        if (score >= 0 && (bestScore < 0 || score < bestScore)) {
            bestScore = score;
            best = m;
            bestParams = ps;
        } else {
            env->DeleteLocalRef(ps);
            env->DeleteLocalRef(m);
        }
    }
    if (!best)
        throw JavaError("no " + std::string(what == 'C' ? "constructor of " + clsName : (what == 'M' ? "static method " : "method ") + clsName + "." + std::string(name)) +
                        " takes " + KindNames(args));
    Resolved r;
    // Works for constructors as well as methods. The resulting ID is not a local reference and
    // outlives the frame.
    r.method = env->FromReflectedMethod(best);
    if (what == 'C') {
        // A constructor has no return type to ask for, and its result is the new object.
        r.ret = 'L';
    } else {
        auto rt = static_cast<jclass>(env->CallObjectMethod(best, g_r.methodGetReturnType));
        r.ret = Letter(env, rt);
        r.retString = env->IsSameObject(rt, g_r.stringClass);
    }
    // Records what the method declares, not what was passed, because ToJvalue converts each
    // argument to the declared letter. An int passed to f(long) is stored as J.
    for (std::size_t k = 0; k < args.size(); ++k) {
        auto pc = static_cast<jclass>(env->GetObjectArrayElement(bestParams, static_cast<jsize>(k)));
        char l = Letter(env, pc);
        r.params += l;
        r.paramClasses.push_back(l == 'L' ? Canonical(env, pc) : nullptr);
        env->DeleteLocalRef(pc);
    }
    return r;
}

Resolved ResolveField(JNIEnv* env, jclass cls, const std::string& clsName, bool isStatic, std::string_view name) {
    LocalFrame frame(env);
    jstring jn = NewJavaString(env, name);
    // getField finds public fields only, inherited ones included.
    jobject f = env->CallObjectMethod(cls, g_r.classGetField, jn);
    if (env->ExceptionCheck()) {
        // The Java exception is dropped for a shorter error that names the class and the field.
        env->ExceptionClear();
        throw JavaError("no field " + clsName + "." + std::string(name));
    }
    // Checked here because the static and instance accessors of JNI are not interchangeable, and
    // ReadField and WriteField choose between them without asking again.
    if (((env->CallIntMethod(f, g_r.fieldGetModifiers) & 0x8) != 0) != isStatic)
        throw JavaError("field " + clsName + "." + std::string(name) + (isStatic ? " is not static" : " is static"));
    Resolved r;
    r.field = env->FromReflectedField(f);
    auto type = static_cast<jclass>(env->CallObjectMethod(f, g_r.fieldGetType));
    r.ret = Letter(env, type);
    r.retString = env->IsSameObject(type, g_r.stringClass);
    r.paramClasses.push_back(r.ret == 'L' ? Canonical(env, type) : nullptr);
    return r;
}

// clsName: null for an object's class, named only when the method has to be found.
const Resolved& Lookup(JNIEnv* env, jclass cls, const std::string* clsName, char what, std::string_view name,
                       std::span<const JavaArg> args) {
    // Tries the last hit, then the thread's map, and only then the costly search by reflection.
    // The entry returned belongs to this thread's cache.
    ThreadCache& c = t_cache;
    MakeKey(env, c.key, cls, what, name, args);
    if (c.last.entry && c.last.key == c.key) return *c.last.entry;
    auto remember = [&](const Resolved& r) -> const Resolved& {
        // The key is copied, because c.key is overwritten by the next lookup.
        c.last.key = c.key;
        c.last.entry = &r;  // map nodes stay put
        return r;
    };
    auto it = c.entries.find(c.key);
    if (it != c.entries.end()) return remember(it->second);
    // Reached only on a miss, which spares the usual call a trip into Java just for the class
    // name.
    std::string n = clsName ? *clsName : ClassName(env, cls);
    // F is a static field and f an instance field. The letter is part of the key, so the two
    // cannot share an entry.
    Resolved r = (what == 'F' || what == 'f') ? ResolveField(env, cls, n, what == 'F', name)
                                              : ResolveMethod(env, cls, n, what, name, args);
    // A failed search throws before this insertion, so nothing is cached for it and the next
    // attempt searches again.
    return remember(c.entries.emplace(c.key, std::move(r)).first->second);
}

// One argument as the parameter letter wants it; new references are locals of the caller's frame.
jvalue ToJvalue(JNIEnv* env, const JavaArg& a, char p) {
    using K = JavaArg::Kind;
    jvalue v{};
    // Fit has already limited the letter to I, J, F or D, so the default case is double. Widening
    // to float can round: the int 16777217 arrives as 16777216.
    auto number = [&](auto x) {
        switch (p) {
        case 'I': v.i = static_cast<jint>(x); break;
        case 'J': v.j = static_cast<jlong>(x); break;
        case 'F': v.f = static_cast<jfloat>(x); break;
        default: v.d = static_cast<jdouble>(x); break;
        }
    };
    switch (a.kind) {
    case K::Null: v.l = nullptr; break;
    case K::Bool: v.z = a.b ? JNI_TRUE : JNI_FALSE; break;
    case K::Int: number(a.i); break;
    case K::Long: number(a.l); break;
    case K::Float: number(a.f); break;
    case K::Double: number(a.d); break;
    case K::String:
        v.l = NewJavaString(env, a.text);
        if (!v.l) ThrowPending(env, "string argument");  // only a failed allocation gives null
        break;
    case K::Strings: {
        // The array is created with null elements and filled one by one.
        auto arr = env->NewObjectArray(static_cast<jsize>(a.strings->size()), g_r.stringClass, nullptr);
        CheckPending(env, "string[] argument");
        for (std::size_t i = 0; i < a.strings->size(); ++i) {
            jstring s = NewJavaString(env, (*a.strings)[i]);
            CheckPending(env, "string[] argument");
            env->SetObjectArrayElement(arr, static_cast<jsize>(i), s);
            // Released at each step, so that a long array does not fill the frame with string
            // references; the array itself keeps the strings alive.
            env->DeleteLocalRef(s);
        }
        v.l = arr;
        break;
    }
    // Passes the reference on as it is, so the caller must keep the object alive during the call.
    case K::Object: v.l = a.object; break;
    case K::Objects: {
        // Made as Object[], which is why Fit accepts this kind only where an Object[] can be
        // assigned.
        auto arr = env->NewObjectArray(static_cast<jsize>(a.objects->size()), g_r.objectClass, nullptr);
        CheckPending(env, "object[] argument");
        for (std::size_t i = 0; i < a.objects->size(); ++i) env->SetObjectArrayElement(arr, static_cast<jsize>(i), (*a.objects)[i].get());
        v.l = arr;
        break;
    }
    }
    return v;
}

// Has to run while the local frame is open, as it copies the text or makes a global reference from
// a local one. A Java null leaves both text and object empty.
void TakeReference(JNIEnv* env, jobject obj, JavaWant want, bool isString, JavaResult& out) {
    if (!obj || want == JavaWant::None) return;
    if (want == JavaWant::Text) {
        // A method declared to return Object still passes if it gives a String at run time. The
        // check is skipped when the declared type is String already.
        if (!isString && !env->IsInstanceOf(obj, g_r.stringClass)) throw JavaError("the result is a " + ClassName(env, env->GetObjectClass(obj)) + ", not a String");
        out.text = FromJavaString(env, static_cast<jstring>(obj));
    } else {
        out.object = JavaObject::FromLocal(env, obj);
    }
}

// Calls a resolved method: on `self` (instance), on `cls` (static) or as a constructor.
JavaResult Invoke(JNIEnv* env, const Resolved& r, char what, jclass cls, jobject self, std::span<const JavaArg> args,
                  JavaWant want, std::string_view name) {
    // Up to 8 arguments stay on the stack, and the vector allocates only for longer lists.
    jvalue stackArgs[8];
    std::vector<jvalue> heapArgs;
    jvalue* jv = stackArgs;
    if (args.size() > 8) {
        heapArgs.resize(args.size());
        jv = heapArgs.data();
    }
    // All the arguments are converted before the call, so a failing conversion throws without the
    // Java method having run.
    for (std::size_t k = 0; k < args.size(); ++k) jv[k] = ToJvalue(env, args[k], r.params[k]);
    JavaResult out;
    // The declared type, not the type of the value; Convert uses it later to pick the member of
    // the union.
    out.kind = r.ret;
    jobject ref = nullptr;
    if (what == 'C') {
        ref = env->NewObjectA(cls, r.method, jv);
    } else if (what == 'M') {
        switch (r.ret) {
        case 'V': env->CallStaticVoidMethodA(cls, r.method, jv); break;
        case 'Z': out.value.z = env->CallStaticBooleanMethodA(cls, r.method, jv); break;
        case 'B': out.value.b = env->CallStaticByteMethodA(cls, r.method, jv); break;
        case 'C': out.value.c = env->CallStaticCharMethodA(cls, r.method, jv); break;
        case 'S': out.value.s = env->CallStaticShortMethodA(cls, r.method, jv); break;
        case 'I': out.value.i = env->CallStaticIntMethodA(cls, r.method, jv); break;
        case 'J': out.value.j = env->CallStaticLongMethodA(cls, r.method, jv); break;
        case 'F': out.value.f = env->CallStaticFloatMethodA(cls, r.method, jv); break;
        case 'D': out.value.d = env->CallStaticDoubleMethodA(cls, r.method, jv); break;
        default: ref = env->CallStaticObjectMethodA(cls, r.method, jv); break;
        }
    } else {
        switch (r.ret) {
        case 'V': env->CallVoidMethodA(self, r.method, jv); break;
        case 'Z': out.value.z = env->CallBooleanMethodA(self, r.method, jv); break;
        case 'B': out.value.b = env->CallByteMethodA(self, r.method, jv); break;
        case 'C': out.value.c = env->CallCharMethodA(self, r.method, jv); break;
        case 'S': out.value.s = env->CallShortMethodA(self, r.method, jv); break;
        case 'I': out.value.i = env->CallIntMethodA(self, r.method, jv); break;
        case 'J': out.value.j = env->CallLongMethodA(self, r.method, jv); break;
        case 'F': out.value.f = env->CallFloatMethodA(self, r.method, jv); break;
        case 'D': out.value.d = env->CallDoubleMethodA(self, r.method, jv); break;
        default: ref = env->CallObjectMethodA(self, r.method, jv); break;
        }
    }
    // Must come before the result is used, since it means nothing after an exception and few JNI
    // functions may be called while one is pending.
    CheckPending(env, name);
    // A constructor's object is kept whatever the caller wanted.
    TakeReference(env, ref, what == 'C' ? JavaWant::Object : want, r.retString, out);
    return out;
}

JavaResult ReadField(JNIEnv* env, const Resolved& r, jclass cls, jobject self, JavaWant want) {
    JavaResult out;
    out.kind = r.ret;
    jobject ref = nullptr;
    // A null self means a static field. The callers pass an object only together with a field
    // resolved as an instance field.
    bool st = self == nullptr;
    switch (r.ret) {
    case 'Z': out.value.z = st ? env->GetStaticBooleanField(cls, r.field) : env->GetBooleanField(self, r.field); break;
    case 'B': out.value.b = st ? env->GetStaticByteField(cls, r.field) : env->GetByteField(self, r.field); break;
    case 'C': out.value.c = st ? env->GetStaticCharField(cls, r.field) : env->GetCharField(self, r.field); break;
    case 'S': out.value.s = st ? env->GetStaticShortField(cls, r.field) : env->GetShortField(self, r.field); break;
    case 'I': out.value.i = st ? env->GetStaticIntField(cls, r.field) : env->GetIntField(self, r.field); break;
    case 'J': out.value.j = st ? env->GetStaticLongField(cls, r.field) : env->GetLongField(self, r.field); break;
    case 'F': out.value.f = st ? env->GetStaticFloatField(cls, r.field) : env->GetFloatField(self, r.field); break;
    case 'D': out.value.d = st ? env->GetStaticDoubleField(cls, r.field) : env->GetDoubleField(self, r.field); break;
    default: ref = st ? env->GetStaticObjectField(cls, r.field) : env->GetObjectField(self, r.field); break;
    }
    CheckPending(env, "field");
    // Reading a field without a wanted form gives the object, whereas a method call in that case
    // drops its result.
    TakeReference(env, ref, want == JavaWant::None ? JavaWant::Object : want, r.retString, out);
    return out;
}

void WriteField(JNIEnv* env, const Resolved& r, jclass cls, jobject self, const JavaArg& value, std::string_view name) {
    const char p = r.ret;
    // The cached field entry says nothing about the value, because fields are looked up without
    // arguments, so each write checks it anew. An int may go into a long field, but a long into an
    // int field throws.
    if (Fit(env, value, p, r.paramClasses[0]) < 0)
        throw JavaError("field " + std::string(name) + " cannot take " + KindNames(std::span<const JavaArg>(&value, 1)));
    jvalue v = ToJvalue(env, value, p);
    bool st = self == nullptr;
    switch (p) {
    case 'Z': st ? env->SetStaticBooleanField(cls, r.field, v.z) : env->SetBooleanField(self, r.field, v.z); break;
    case 'I': st ? env->SetStaticIntField(cls, r.field, v.i) : env->SetIntField(self, r.field, v.i); break;
    case 'J': st ? env->SetStaticLongField(cls, r.field, v.j) : env->SetLongField(self, r.field, v.j); break;
    case 'F': st ? env->SetStaticFloatField(cls, r.field, v.f) : env->SetFloatField(self, r.field, v.f); break;
    case 'D': st ? env->SetStaticDoubleField(cls, r.field, v.d) : env->SetDoubleField(self, r.field, v.d); break;
    case 'L': st ? env->SetStaticObjectField(cls, r.field, v.l) : env->SetObjectField(self, r.field, v.l); break;
    default: throw JavaError("field " + std::string(name) + ": byte, char and short fields are not supported");
    }
    CheckPending(env, name);
}

// Maps each class name to one global handle that is kept for the process. Map nodes do not move,
// so a pointer to a stored name stays valid while more classes are added.
struct ClassRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, jclass> classes;  // dotted name -> global reference
};
// Created on first use, so it does not depend on the order in which static objects are set up.
ClassRegistry& Classes() {
    static ClassRegistry r;
    return r;
}

}  // namespace

// ---- internal ----

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    // A failed push leaves an OutOfMemoryError pending, which is cleared in favour of the C++
    // error. As the constructor throws, the destructor does not run and no frame is popped that
    // was not pushed.
    if (env->PushLocalFrame(capacity) != JNI_OK) {
        env->ExceptionClear();
        throw JavaError("out of JNI local references");
    }
}

void ThrowPending(JNIEnv* env, std::string_view what) {
    jthrowable t = env->ExceptionOccurred();
    if (!t) throw JavaError(std::string(what) + " failed");
    // Cleared before asking the exception for details, because those calls into Java are not
    // allowed while it is pending. The reference t keeps the object itself available.
    env->ExceptionClear();
    std::string cls = ClassName(env, env->GetObjectClass(t));
    auto msg = static_cast<jstring>(env->CallObjectMethod(t, g_r.throwableGetMessage));
    // getMessage can be overridden and may throw itself. That second exception is dropped, so that
    // the first is still reported.
    if (env->ExceptionCheck()) env->ExceptionClear(), msg = nullptr;
    std::string message = FromJavaString(env, msg);
    std::string stack;
    auto frames = static_cast<jobjectArray>(env->CallObjectMethod(t, g_r.throwableGetStackTrace));
    if (env->ExceptionCheck()) env->ExceptionClear(), frames = nullptr;
    // Without a stack array the count is 0 and the stack text stays empty.
    for (jsize i = 0, n = frames ? env->GetArrayLength(frames) : 0; i < n; ++i) {
        jobject f = env->GetObjectArrayElement(frames, i);
        auto s = static_cast<jstring>(env->CallObjectMethod(f, g_r.objectToString));
        if (env->ExceptionCheck()) env->ExceptionClear(), s = nullptr;
        stack += "\tat " + FromJavaString(env, s) + "\n";
        // Released in each round, because a deep stack has more entries than the frame was opened
        // for.
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(f);
    }
    throw JavaError(std::move(cls), std::move(message), std::move(stack));
}

void InitReflection(JNIEnv* env) {
    // Turns the local reference from FindClass into a global one, since these four classes are
    // used in later calls.
    auto cls = [&](const char* n) {
        jclass l = env->FindClass(n);
        auto g = static_cast<jclass>(NewGlobal(env, l));
        env->DeleteLocalRef(l);
        return g;
    };
    g_r.stringClass = cls("java/lang/String");
    g_r.objectClass = cls("java/lang/Object");
    // Array classes are looked up by descriptor, with the bracket and the semicolon, unlike the
    // plain class names above.
    g_r.stringArrayClass = cls("[Ljava/lang/String;");
    g_r.objectArrayClass = cls("[Ljava/lang/Object;");
    // Needed just to obtain the method IDs. These are core classes that the JVM does not unload,
    // so the IDs stay valid after the references are deleted.
    jclass c = env->FindClass("java/lang/Class"), m = env->FindClass("java/lang/reflect/Method"),
           k = env->FindClass("java/lang/reflect/Constructor"), f = env->FindClass("java/lang/reflect/Field"),
           t = env->FindClass("java/lang/Throwable");
    g_r.classGetName = env->GetMethodID(c, "getName", "()Ljava/lang/String;");
    g_r.classIsPrimitive = env->GetMethodID(c, "isPrimitive", "()Z");
    g_r.classGetMethods = env->GetMethodID(c, "getMethods", "()[Ljava/lang/reflect/Method;");
    g_r.classGetConstructors = env->GetMethodID(c, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
    g_r.classGetField = env->GetMethodID(c, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    g_r.methodGetName = env->GetMethodID(m, "getName", "()Ljava/lang/String;");
    g_r.methodGetParameterTypes = env->GetMethodID(m, "getParameterTypes", "()[Ljava/lang/Class;");
    g_r.methodGetReturnType = env->GetMethodID(m, "getReturnType", "()Ljava/lang/Class;");
    g_r.methodGetModifiers = env->GetMethodID(m, "getModifiers", "()I");
    g_r.ctorGetParameterTypes = env->GetMethodID(k, "getParameterTypes", "()[Ljava/lang/Class;");
    g_r.fieldGetType = env->GetMethodID(f, "getType", "()Ljava/lang/Class;");
    g_r.fieldGetModifiers = env->GetMethodID(f, "getModifiers", "()I");
    g_r.throwableGetMessage = env->GetMethodID(t, "getMessage", "()Ljava/lang/String;");
    g_r.throwableGetStackTrace = env->GetMethodID(t, "getStackTrace", "()[Ljava/lang/StackTraceElement;");
    // Looked up on Object, yet a call through it runs the override of the actual class.
    g_r.objectToString = env->GetMethodID(g_r.objectClass, "toString", "()Ljava/lang/String;");
    for (jclass l : {c, m, k, f, t}) env->DeleteLocalRef(l);
}

jclass CanonicalClass(JNIEnv* env, const std::string& dottedName, jclass local, const std::string** nameOut) {
    ClassRegistry& reg = Classes();
    // Held from the search to the insertion, so that two threads asking for the same name get the
    // same handle.
    std::lock_guard lock(reg.mutex);
    auto it = reg.classes.find(dottedName);
    if (it == reg.classes.end()) {
        jclass found = local;
        if (!found) {
            std::string slashed = dottedName;
            for (char& ch : slashed)
                if (ch == '.') ch = '/';
            // FindClass wants slashes, so java.util.List is searched as java/util/List.
            found = env->FindClass(slashed.c_str());
            // Throws before anything is stored, so a class that was not found is searched again
            // next time.
            if (!found) ThrowPending(env, dottedName);
        }
        it = reg.classes.emplace(dottedName, static_cast<jclass>(NewGlobal(env, found))).first;
        // Only a reference found here is released; one that was passed in belongs to the caller.
        if (!local) env->DeleteLocalRef(found);
    }
    // Points at the key inside the registry, which lasts as long as the process, so the receiver
    // does not copy or free it.
    if (nameOut) *nameOut = &it->first;
    return it->second;
}

// ---- JavaArg, JavaValue ----

JavaArg ArgOf(const JavaValue& v) {
    // The type held by the variant selects the matching JavaArg constructor.
    return std::visit([](const auto& x) { return JavaArg(x); }, v);
}

// ---- JavaObject ----

JavaObject::Ref::~Ref() {
    // An empty Ref does not ask for an environment. When none is available, the reference is left
    // alone and the count is not lowered.
    if (JNIEnv* env = obj ? EnvForRelease() : nullptr) {
        env->DeleteGlobalRef(obj);
        --g_globalRefs;
    }
}

JavaObject JavaObject::FromLocal(JNIEnv* env, jobject local) {
    JavaObject o;
    // A Java null becomes an object without a Ref, which the other methods test for.
    if (!local) return o;
    // Copies of a JavaObject share this Ref, so the global reference is deleted when the last copy
    // goes.
    o.ref_ = std::make_shared<Ref>();
    o.ref_->obj = NewGlobal(env, local);
    return o;
}

jclass JavaObject::ClassOf(JNIEnv* env) const {
    // The methods that call in or touch fields come through here first, so this check guards their
    // later use of ref_->obj.
    if (!ref_) throw JavaError("call through a null Java object");
    // The class is fetched once and kept in the shared Ref, so copies of the object profit from it
    // as well.
    if (!ref_->cls) {
        jclass local = env->GetObjectClass(ref_->obj);
        ref_->cls = Canonical(env, local);  // the same canonical value whichever thread sets it
        env->DeleteLocalRef(local);
    }
    return ref_->cls;
}

JavaResult JavaObject::CallArgs(std::string_view method, std::span<const JavaArg> args, JavaWant want) const {
    JNIEnv* env = JavaVm::Env();
    // Opened before the class lookup, and closed after Invoke has moved the result out of local
    // references.
    LocalFrame frame(env);
    jclass cls = ClassOf(env);
    const Resolved& r = Lookup(env, cls, nullptr, 'm', method, args);
    return Invoke(env, r, 'm', cls, ref_->obj, args, want, method);
}

JavaResult JavaObject::GetField(std::string_view field, JavaWant want) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    jclass cls = ClassOf(env);
    // Get and Set look the field up under the same key, without arguments, and so share one cached
    // entry.
    return ReadField(env, Lookup(env, cls, nullptr, 'f', field, {}), cls, ref_->obj, want);
}

void JavaObject::Set(std::string_view field, const JavaArg& value) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    jclass cls = ClassOf(env);
    WriteField(env, Lookup(env, cls, nullptr, 'f', field, {}), cls, ref_->obj, value, field);
}

std::string JavaObject::ToString() const {
    // A null object gives text here instead of the error that calls and field access raise.
    if (!ref_) return "null";
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    // Uses the fixed handle and skips Lookup, as every Java object has toString.
    auto s = static_cast<jstring>(env->CallObjectMethod(ref_->obj, g_r.objectToString));
    CheckPending(env, "toString");
    return FromJavaString(env, s);
}

bool JavaObject::IsInstanceOf(std::string_view className) const {
    // Returns before the name is looked up, so a null object gives false even for an unknown
    // class. For any other object, an unknown name throws.
    if (!ref_) return false;
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    return env->IsInstanceOf(ref_->obj, CanonicalClass(env, Dotted(className), nullptr, nullptr));
}

// ---- JavaClass ----

JavaClass JavaClass::Find(std::string_view name) {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    JavaClass c;
    // Also points name_ at the registry's copy of the name, which spares Lookup from asking Java
    // for it.
    c.cls_ = CanonicalClass(env, Dotted(name), nullptr, &c.name_);
    return c;
}

JavaObject JavaClass::NewArgs(std::span<const JavaArg> args) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    // The name only forms part of the cache key here; the letter C makes ResolveMethod search the
    // constructors.
    const Resolved& r = Lookup(env, cls_, name_, 'C', "<init>", args);
    return Invoke(env, r, 'C', cls_, nullptr, args, JavaWant::Object, *name_).object;
}

JavaResult JavaClass::CallStaticArgs(std::string_view method, std::span<const JavaArg> args, JavaWant want) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    const Resolved& r = Lookup(env, cls_, name_, 'M', method, args);
    // The null self is not used, because static methods are called on the class.
    return Invoke(env, r, 'M', cls_, nullptr, args, want, method);
}

JavaResult JavaClass::GetStaticField(std::string_view field, JavaWant want) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    // The null self tells ReadField to use the static accessors.
    return ReadField(env, Lookup(env, cls_, name_, 'F', field, {}), cls_, nullptr, want);
}

void JavaClass::SetStatic(std::string_view field, const JavaArg& value) const {
    JNIEnv* env = JavaVm::Env();
    LocalFrame frame(env);
    WriteField(env, Lookup(env, cls_, name_, 'F', field, {}), cls_, nullptr, value, field);
}

long long LiveGlobalRefs() { return g_globalRefs.load(); }

// ---- results ----

namespace detail {
namespace {
// The message shows the type letter, so an int result read as text says that the Java result (I)
// is not a String.
[[noreturn]] void Mismatch(const JavaResult& r, const char* want) {
    throw JavaError(std::string("the Java result (") + r.kind + ") is not a " + want);
}
template <class T>
T Number(const JavaResult& r, const char* accepted, const char* want) {
    // The accepted letters are those that widen to T in Java, and any other kind throws instead of
    // being cut down.
    if (!std::strchr(accepted, r.kind)) Mismatch(r, want);
    switch (r.kind) {
    case 'B': return static_cast<T>(r.value.b);
    case 'C': return static_cast<T>(r.value.c);
    case 'S': return static_cast<T>(r.value.s);
    case 'I': return static_cast<T>(r.value.i);
    case 'J': return static_cast<T>(r.value.j);
    case 'F': return static_cast<T>(r.value.f);
    default: return static_cast<T>(r.value.d);
    }
}
}  // namespace

// Drops any result, whatever its kind.
template <> void Convert<void>(JavaResult&&) {}
template <> bool Convert<bool>(JavaResult&& r) {
    if (r.kind != 'Z') Mismatch(r, "boolean");
    return r.value.z != JNI_FALSE;
}
// A long is refused even when its value would fit, so a Java method returning long has to be read
// as a 64-bit integer, a float or a double.
template <> std::int32_t Convert<std::int32_t>(JavaResult&& r) { return Number<std::int32_t>(r, "BCSI", "int"); }
template <> std::int64_t Convert<std::int64_t>(JavaResult&& r) { return Number<std::int64_t>(r, "BCSIJ", "long"); }
// Takes int and long as Java does, with rounding beyond 24 significant bits.
template <> float Convert<float>(JavaResult&& r) { return Number<float>(r, "BCSIJF", "float"); }
template <> double Convert<double>(JavaResult&& r) { return Number<double>(r, "BCSIJFD", "double"); }
template <> std::string Convert<std::string>(JavaResult&& r) {
    if (r.kind != 'L') Mismatch(r, "String");
    // A Java null becomes an empty string; the optional form below keeps the two apart.
    return r.text ? std::move(*r.text) : std::string();
}
template <> std::optional<std::string> Convert<std::optional<std::string>>(JavaResult&& r) {
    if (r.kind != 'L') Mismatch(r, "String");
    return std::move(r.text);
}
template <> JavaObject Convert<JavaObject>(JavaResult&& r) {
    // The check is on the declared kind, so a null reference passes and gives an empty JavaObject.
    if (r.kind != 'L') Mismatch(r, "object");
    return std::move(r.object);
}
}  // namespace detail

}  // namespace kz9::engine::java
