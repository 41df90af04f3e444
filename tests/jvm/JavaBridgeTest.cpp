// The Java bridge through the real JVM: calls by name, fields, nulls, exceptions, texts, references,
// threads and the way back to named scene objects.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Component.h"
#include "engine/java/JavaString.h"
#include "jvm/JvmTest.h"

namespace kz9::test {
namespace {
using namespace engine::java;

// The fixture adds only the probe lookup. The JVM itself and the `activity` object, which several
// tests pass as an object of some class other than the probe's, come from JvmTest::SetUp.
class JavaBridgeTest : public JvmTest {
protected:
    JavaClass probe() { return JavaClass::Find("kz9.test.Probe"); }
};

TEST_F(JavaBridgeTest, StaticCallsPickTheMethodTheArgumentsFit) {
    JavaClass p = probe();
    EXPECT_EQ(p.CallStatic<std::string>("echo", "plain"), "plain");
    EXPECT_EQ(p.CallStatic<std::int64_t>("sum", 2, std::int64_t{40}), 42);  // int, long
    EXPECT_EQ(p.CallStatic<std::int64_t>("sum", 2, 40), 42);                // an int widens to long
    EXPECT_DOUBLE_EQ(p.CallStatic<double>("half", 3), 1.5);                 // and to double
    EXPECT_FALSE(p.CallStatic<bool>("not", true));
    std::vector<std::string> parts{"a", "b", "c"};
    EXPECT_EQ(p.CallStatic<std::string>("join", parts, "-"), "a-b-c");
    // The middle element is a null handle. The expected count of 3 means it still takes up a place
    // in what Java receives instead of being skipped.
    std::vector<JavaObject> items{p.CallStatic<JavaObject>("make", "x"), JavaObject(), activity};
    EXPECT_EQ(p.CallStatic<int>("count", items), 3);
    // Object parameters take strings and objects by their class.
    EXPECT_EQ(p.CallStatic<std::string>("kindOf", "s"), "java.lang.String");
    EXPECT_EQ(p.CallStatic<std::string>("kindOf", activity), "kz9.game.GameActivity");
    EXPECT_EQ(p.CallStatic<std::string>("kindOf", nullptr), "null");
    // Overloads by the object's class: the method found for one object is not reused for an object
    // it does not take (that would hand Java an object of the wrong class).
    JavaObject probeObject = p.New("n");
    // The first round asks for the activity right after the probe overload was used, and the
    // second asks for the probe right after the object overload was used. A remembered object
    // overload would also accept the probe, so that mistake would show only in the second round,
    // as a wrong answer.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(p.CallStatic<std::string>("pick", probeObject), "probe n");
        EXPECT_EQ(p.CallStatic<std::string>("pick", activity), "object GameActivity");
    }
}

TEST_F(JavaBridgeTest, InstanceCallsFieldsAndStaticFields) {
    JavaObject o = probe().New("ab");
    ASSERT_FALSE(o.IsNull());
    o.Set("level", 7);
    // The answer joins the name repeated twice with the level: "ab" twice, then "@7". It therefore
    // also proves that Java code sees the value written by Set.
    EXPECT_EQ(o.Call<std::string>("describe", 2), "abab@7");
    EXPECT_EQ(o.Get<std::string>("name"), "ab");
    EXPECT_EQ(o.Get<int>("level"), 7);
    o.Set("flag", true);
    EXPECT_TRUE(o.Get<bool>("flag"));
    o.Set("ratio", 0.25f);
    EXPECT_FLOAT_EQ(o.Get<float>("ratio"), 0.25f);
    o.Set("name", "cd");
    // The object was created as "ab", so this holds only if Java compares the name written by the
    // Set above.
    EXPECT_TRUE(o.Call<bool>("sameName", probe().New("cd")));
    EXPECT_FALSE(o.Call<bool>("sameName", nullptr));

    // Each probe() call is a new lookup, so the value read back comes from the Java class and not
    // from a handle kept here. The JVM lives as long as the process and SetUp does not restore
    // this field, so other tests must not count on its value.
    probe().SetStatic("staticCounter", 41);
    EXPECT_EQ(probe().GetStatic<int>("staticCounter"), 41);
    EXPECT_TRUE(o.IsInstanceOf("kz9.test.Probe"));
    EXPECT_FALSE(o.IsInstanceOf("java.lang.String"));
}

TEST_F(JavaBridgeTest, NullResults) {
    // Only the optional form tells a Java null from an empty string. The plain string form below
    // turns null into "".
    EXPECT_EQ(probe().CallStatic<std::optional<std::string>>("nothing"), std::nullopt);
    EXPECT_EQ(probe().CallStatic<std::string>("nothing"), "");
    EXPECT_TRUE(probe().CallStatic<JavaObject>("make", nullptr).IsNull());
    EXPECT_EQ(JavaObject().ToString(), "null");
    EXPECT_THROW(JavaObject().Call("toString"), JavaError);  // never through a null handle
}

TEST_F(JavaBridgeTest, JavaExceptionsBecomeHostErrorsWithClassMessageAndStack) {
    try {
        probe().CallStatic("fail", "boom at level 3");
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(e.javaClass, "java.lang.IllegalStateException");
        EXPECT_EQ(e.message, "boom at level 3");
        // The search text stops right after the file name, so editing Probe.java and moving its
        // lines does not break the test.
        EXPECT_NE(e.stack.find("kz9.test.Probe.fail(Probe.java"), std::string::npos) << e.stack;
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: boom at level 3");
    }
    // A null pointer inside Java (the JVM's own signal) is an exception like any other.
    try {
        probe().CallStatic<int>("length", nullptr);
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(e.javaClass, "java.lang.NullPointerException");
    }
    // The bridge's own failures name what was asked.
    struct Case {
        // Kept as a function so that the call runs inside the try block of the loop below, not
        // while the table is built.
        std::function<void()> call;
        // Only a part of what() has to match. For calls that fit no method, that part includes the
        // argument types as the bridge names them, such as "(int)".
        std::string says;
    } cases[] = {
        {[&] { probe().CallStatic("noSuchMethod"); }, "no static method kz9.test.Probe.noSuchMethod takes ()"},
        {[&] { probe().CallStatic("echo", 1); }, "no static method kz9.test.Probe.echo takes (int)"},
        {[&] { probe().GetStatic<int>("nope"); }, "no field kz9.test.Probe.nope"},
        {[&] { probe().CallStatic<int>("echo", "x"); }, "is not a int"},
        {[&] { JavaClass::Find("kz9.test.Missing"); }, "java.lang.NoClassDefFoundError"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.says;
        } catch (const JavaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Nothing is left pending: the next call works.
    EXPECT_EQ(probe().CallStatic<std::string>("echo", "after"), "after");
}

TEST_F(JavaBridgeTest, TextsRoundTripAsUtf16) {
    // The text with a nul gives its length, 3 + 1 + 6 = 10, because a string built from the bare
    // literal would end at the nul and test nothing.
    const std::string cases[] = {
        "",
        "中文测试：英雄等级",
        "emoji 😀🎮 and more 🧙‍♂️",
        std::string("nul\0inside", 10),  // modified UTF-8 would mangle this
        "mixed 中 😀 é ß",
    };
    for (const std::string& s : cases) {
        EXPECT_EQ(probe().CallStatic<std::string>("echo", s), s);
        // Java sees characters outside the first plane as two UTF-16 units, like on the phone.
        EXPECT_EQ(probe().CallStatic<int>("length", s), static_cast<int>(Utf8ToUtf16(s).size()));
    }
    // A fixed number, so that the check does not rest on Utf8ToUtf16 alone: this single character
    // is four bytes in UTF-8 and two units in UTF-16.
    EXPECT_EQ(probe().CallStatic<int>("length", "😀"), 2);
}

TEST_F(JavaBridgeTest, HundredThousandCallsGrowNoReferencesNorMemory) {
    JavaClass p = probe();
    // Stays alive through both measurements, so its own reference is in both counts and cancels
    // out.
    JavaObject keep = p.New("k");
    // Returns nothing because the ASSERT macros need a void function. A failed ASSERT leaves only
    // this lambda, and the test goes on after it.
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(p.CallStatic<std::string>("greet", "x"), "hi x");
            JavaObject o = p.CallStatic<JavaObject>("make", "m");  // a global reference each, released
            ASSERT_EQ(keep.Call<std::string>("describe", 1), "k@0");
        }
    };
    // A warm-up, so that whatever is set up on first use is already part of the baseline taken
    // next.
    round(1000);
    const long long refs = LiveGlobalRefs();
    const long long heap = p.CallStatic<std::int64_t>("usedHeapAfterGc");
    round(100000);
    // Must match exactly: a single reference left behind in any pass would show here.
    EXPECT_EQ(LiveGlobalRefs(), refs);
    const long long grown = p.CallStatic<std::int64_t>("usedHeapAfterGc") - heap;
    // The limit is 4 MiB, or 4194304 bytes. Over 100000 passes, even 42 bytes kept per pass would
    // exceed it, while small changes of the heap do not fail the test.
    EXPECT_LT(grown, 4 << 20) << "Java heap grew by " << grown << " bytes";
}

TEST_F(JavaBridgeTest, OtherThreadsAttachAndDetach) {
    // The test's own thread uses the JVM first, and the count is still 0 after that, so this
    // thread is not counted as attached.
    probe().CallStatic<std::string>("echo", "main first");
    EXPECT_EQ(JavaVm::AttachedThreads(), 0);
    // Both results are written by the other thread and read only after join, which orders the
    // accesses, so they need no lock.
    std::string got;
    int attachedInside = 0;
    std::thread t([&] {
        got = JavaClass::Find("kz9.test.Probe").CallStatic<std::string>("echo", "from a host thread");
        // Has to be read inside the thread, after its first Java call, because the attachment is
        // gone once the thread has ended.
        attachedInside = JavaVm::AttachedThreads();
    });
    t.join();
    EXPECT_EQ(got, "from a host thread");
    EXPECT_EQ(attachedInside, 1);
    EXPECT_EQ(JavaVm::AttachedThreads(), 0);  // detached when the thread ended
}

// Records what arrived, on which thread and in which frame, so that the test can check all three
// after stepping frames. Messages for methods other than OnJava are refused by returning false.
class Receiver : public engine::Component {
public:
    std::string TypeName() const override { return "Receiver"; }
    bool IsBehaviour() const override { return false; }
    bool ReceiveMessage(const std::string& method, const std::string& arg) override {
        if (method != "OnJava") return false;
        got = arg;
        onMain = std::this_thread::get_id() == mainThread;
        frame = engine::Player::Current().time().frameCount;
        return true;
    }
    // Set when the component is constructed, so it holds the thread that called AddComponent, here
    // the thread of the test.
    std::thread::id mainThread = std::this_thread::get_id();
    std::string got;
    bool onMain = false;
    long long frame = -1;
};

TEST_F(JavaBridgeTest, MessageFromAJavaThreadReachesTheNamedObjectOnTheMainThreadInALaterFrame) {
    auto r = engine::GameObject::Create("Receiver")->AddComponent<Receiver>();
    StepFrames(1);
    const long long sentIn = player().time().frameCount;
    probe().CallStatic("sendFromThread", "Receiver", "OnJava", "hello 😀 中文");
    // No frame has been stepped since the send, so this must hold even if the Java thread has
    // already finished.
    EXPECT_EQ(r->got, "") << "delivered before a frame ran";
    // How soon the Java thread sends is not fixed, so frames are stepped until the text arrives
    // instead of a set number of times.
    ASSERT_TRUE(StepUntil([&] { return !r->got.empty(); }, 5));
    EXPECT_EQ(r->got, "hello 😀 中文");
    EXPECT_TRUE(r->onMain);
    EXPECT_GT(r->frame, sentIn);
}

TEST_F(JavaBridgeTest, RunnablesRunOnTheActivitysUiThread) {
    // Only this flag is atomic. `where` is written before it and read after it is seen as true,
    // which is enough to make the plain variable visible here.
    std::atomic<bool> ran{false};
    std::thread::id where;
    activity.Call("runOnUiThread", JavaVm::Runnable([&] {
        where = std::this_thread::get_id();
        ran = true;
    }));
    // The work refers to local variables of this test, so it must have run before the test
    // returns.
    AwaitUi();
    EXPECT_TRUE(ran);
    EXPECT_NE(where, std::this_thread::get_id());
    // An error inside the work is reported, never thrown into Java.
    activity.Call("runOnUiThread", JavaVm::Runnable([] { throw std::runtime_error("ui work failed"); }));
    // Without this wait the log could be read before the failing work has run.
    AwaitUi();
    EXPECT_NE(ConsoleText(engine::LogChannel::Exception).find("ui work failed"), std::string::npos);
}

}  // namespace
}  // namespace kz9::test
