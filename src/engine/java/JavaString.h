#pragma once
// Strings cross as UTF-16 (NewString / GetStringRegion), never as JNI's modified UTF-8, so characters
// outside the first plane (emoji) survive. Invalid UTF-8 becomes U+FFFD.
#include <jni.h>

#include <string>
#include <string_view>

namespace kz9::engine::java {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// A new local String reference (null for a failed allocation, with a Java exception pending).
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
// The text of a Java String; "" for null.
std::string FromJavaString(JNIEnv* env, jstring s);

}  // namespace kz9::engine::java
