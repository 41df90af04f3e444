// The bridge with the JVM off (no class path): every call fails with a JavaError, nothing starts;
// and the UTF-8 / UTF-16 conversions strings cross with.
#include <gtest/gtest.h>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaString.h"
#include "engine/java/JavaVm.h"

namespace kz9::engine::java {
namespace {

TEST(JavaOffTest, EveryCallFailsWithAClearErrorAndNoJvmStarts) {
    ASSERT_FALSE(JavaVm::Enabled());
    try {
        JavaClass::Find("android.os.Build$VERSION");
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(e.javaClass, "");
        EXPECT_NE(std::string(e.what()).find("the Java VM is off"), std::string::npos) << e.what();
    }
    EXPECT_THROW(JavaVm::Runnable([] {}), JavaError);
    EXPECT_THROW(JavaVm::Env(), JavaError);
    JavaObject none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.ToString(), "null");
    EXPECT_FALSE(none.IsInstanceOf("java.lang.Object"));
    EXPECT_FALSE(JavaVm::Running());
    EXPECT_EQ(LiveGlobalRefs(), 0);
}

TEST(JavaStringTest, Utf8AndUtf16RoundTrip) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"中文", u"中文"},
        {"😀", u"\xD83D\xDE00"},  // a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
    // Broken input becomes U+FFFD instead of failing the call.
    EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\xFFFD" "b");
    EXPECT_EQ(Utf16ToUtf8(u"x\xD800"), "x\xEF\xBF\xBD");  // a lone surrogate
}

}  // namespace
}  // namespace kz9::engine::java
