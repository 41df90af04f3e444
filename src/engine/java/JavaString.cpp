/*
 * Converts text between UTF-8 and UTF-16 with ICU and carries it into and out of Java Strings. The
 * two plain converters allocate their result on each call, while the two JNI functions work in
 * per-thread buffers and take a shortcut for pure ASCII. Output space is reserved for the worst
 * case up front, so one ICU pass is enough and no sizing call is made.
 */
#include "engine/java/JavaString.h"

#include <unicode/ustring.h>

namespace kz9::engine::java {

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out(s.size(), u'\0');  // UTF-16 never needs more units than UTF-8 has bytes
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    // An exact fit leaves no room for a terminator, which ICU reports as a warning; the length is
    // still right.
    out.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(len) : 0);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    // One unit needs at most 3 bytes, and a surrogate pair takes 4 for its two units: an emoji
    // reserves 6 and uses 4.
    std::string out(s.size() * 3, '\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(s.data()),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    out.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(len) : 0);
    return out;
}

namespace {
// Reused per thread: crossing with a short string allocates nothing.
thread_local std::u16string t_units;
thread_local std::string t_bytes;
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
    t_units.resize(utf8.size());
    // Plain ASCII (most game texts and JSON) widens byte by byte.
    std::size_t i = 0;
    for (; i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80; ++i) t_units[i] = static_cast<char16_t>(utf8[i]);
    if (i == utf8.size()) return env->NewString(reinterpret_cast<const jchar*>(t_units.data()), static_cast<jsize>(i));
    // The first non-ASCII byte restarts the conversion from the beginning, over the units already
    // widened. "é!" is 3 bytes, so 3 units are reserved and len becomes 2.
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(t_units.data()), static_cast<int32_t>(t_units.size()), &len,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) len = 0;
    return env->NewString(reinterpret_cast<const jchar*>(t_units.data()), len);
}

std::string FromJavaString(JNIEnv* env, jstring s) {
    if (!s) return {};
    // The UTF-16 units copied straight into our buffer (GetStringRegion: no JVM-side copy to free).
    jsize n = env->GetStringLength(s);
    t_units.resize(static_cast<std::size_t>(n));
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(t_units.data()));
    std::size_t i = 0;
    for (; i < t_units.size() && t_units[i] < 0x80; ++i) {}
    if (i == t_units.size()) return std::string(t_units.begin(), t_units.end());
    t_bytes.resize(t_units.size() * 3);
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(t_bytes.data(), static_cast<int32_t>(t_bytes.size()), &len,
                       reinterpret_cast<const UChar*>(t_units.data()), n, 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) return {};
    return std::string(t_bytes.data(), static_cast<std::size_t>(len));
}

}  // namespace kz9::engine::java
