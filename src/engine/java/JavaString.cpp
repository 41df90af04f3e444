#include "engine/java/JavaString.h"

#include <unicode/ustring.h>

namespace kz9::engine::java {

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out(s.size(), u'\0');  // UTF-16 never needs more units than UTF-8 has bytes
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    out.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(len) : 0);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out(s.size() * 3, '\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(s.data()),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    out.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? static_cast<std::size_t>(len) : 0);
    return out;
}

namespace {
// Reused per thread: a call with a short string allocates nothing.
thread_local std::u16string t_units;
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
    t_units.resize(utf8.size());
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(t_units.data()), static_cast<int32_t>(t_units.size()), &len,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) len = 0;
    return env->NewString(reinterpret_cast<const jchar*>(t_units.data()), len);
}

std::string FromJavaString(JNIEnv* env, jstring s) {
    if (!s) return {};
    jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (!chars) return {};
    std::string out = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(n)));
    env->ReleaseStringChars(s, chars);
    return out;
}

}  // namespace kz9::engine::java
