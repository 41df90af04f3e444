// The push service's events through the real JVM: the Java side forwards the types the scripts set
// handlers for, the receiver hands each record to its handler, and events without one are dropped.
// Also the command file and the demo as `kz9 script --java` runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>

#include "jvm/push/PushTest.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {
using Strings = std::vector<std::string>;

constexpr const char* kHandlers = R"(
    r = TPNSProxy.Instance.Receiver
    r.OnRegisterResult = function(e) note("register", e.Code, e.Token ~= "", e.DeviceId, e.TicketType) end
    r.OnNotificationShowedResult = function(e) note("arrived", e.Title, e.Content, e.CustomContent, e.NotifactionId, e.MsgId > 0) end
    r.OnNotificationClickedResult = function(e) note("clicked", e.Title, e.Content, e.CustomContent, e.ActivityName) end
    r.OnSetTagResult = function(e) note("tag set", e.Code, e.Msg) end
)";

TEST_F(PushTest, EventsReachTheHandlersTheScriptsSet) {
    Run(kHandlers);
    Run("TPNSProxy.Instance:RegisterPush(); TPNSProxy.Instance:SetTag('vip')");
    Deliver();
    EXPECT_EQ(Got(), (Strings{"register 0 true desktop 0", "tag set 0 vip"}));

    for (const char* c : {"arrive Reward|Your chest is ready|{\"k\":1}", "click Reward|Your chest is ready", "register -102"}) Command(c);
    Deliver();
    EXPECT_EQ(Got(), (Strings{"arrived Reward Your chest is ready {\"k\":1} 1 true",
                              "clicked Reward Your chest is ready  kz9.game.GameActivity", "register -102 false desktop 0"}));

    // A local notification is shown by the service, and the script hears of it.
    Run("TPNSProxy.Instance:AddLocalNotification(1, 'Daily', 'Come back', '20261224', '09', '00', 'kz9.game.GameActivity')");
    Deliver();
    EXPECT_EQ(Got(), Strings{"arrived Daily Come back  2 true"});
    EXPECT_EQ(ConsoleText(engine::LogChannel::Exception), "");
}

TEST_F(PushTest, EachHandlerSlotAsksTheJavaSideOnceUntilItIsEmptiedAgain) {
    Run(R"(
        r = TPNSProxy.Instance.Receiver
        r.OnRegisterResult = function(e) note("first", e.Code) end
        r.OnRegisterResult = function(e) note("second", e.Code) end
        r.OnTextMessage = function(e) note("text", e.Title) end
    )");
    auto count = [](const std::string& type) {
        Strings calls = JavaCalls();
        return std::count(calls.begin(), calls.end(), "registerReceiverCallback(" + type + ",TPNSProxy)");
    };
    EXPECT_EQ(count("onRegisterResult"), 1);
    EXPECT_EQ(count("onTextMessage"), 1);
    Command("register");
    Command("message Hi|there");
    Deliver();
    EXPECT_EQ(Got(), (Strings{"second 0", "text Hi"}));

    // Emptied: the event is dropped here (the Java side still forwards it); set again: asked again.
    Run("r.OnTextMessage = nil");
    Command("message Hi|again");
    Deliver();
    EXPECT_EQ(Got(), Strings{});
    Run("r.OnTextMessage = function(e) note('text again', e.Content) end");
    EXPECT_EQ(count("onTextMessage"), 2);
    Command("message Hi|third");
    Deliver();
    EXPECT_EQ(Got(), Strings{"text again third"});

    // Handlers read back as the functions that were set.
    Run("note(r.OnDeleteTagResult == nil, type(r.OnRegisterResult))");
    EXPECT_EQ(Got(), Strings{"true function"});
}

TEST_F(PushTest, EventsWithoutAHandlerOrUnreadableOnesAreDroppedWithoutAnError) {
    Run("r = TPNSProxy.Instance.Receiver; r.OnSetTagResult = function(e) note('tag', e.Code, e.Msg) end");
    struct Case {
        const char* payload;
        bool logged;  // unreadable text says so on the error channel
    } cases[] = {
        {R"({"Type":"onTextMessage","Data":"{\"Title\":\"t\"}"})", false},   // no handler set
        {R"({"Type":"onRegisterResult","Data":"{}"})", false},
        {R"({"Type":"OnSetTagResult","Data":"{}"})", false},                 // types compare exactly
        {R"({"Type":"somethingElse","Data":"{}"})", false},
        {R"({"Data":"{}"})", false},
        {R"(not json)", true},
        {R"(["onSetTagResult"])", true},
        {R"({"Type":"onSetTagResult","Data":"{\"Code\":\"zero\"}"})", true},  // a field of the wrong kind
        {R"({"Type":"onSetTagResult","Data":"{\"Code\":1.5}"})", true},
        {R"({"Type":"onSetTagResult","Data":"{\"Code\":4294967296}"})", true},
        {R"({"Type":"onSetTagResult","Data":7})", true},
    };
    for (const Case& c : cases) {
        const std::size_t errors = ConsoleText(engine::LogChannel::Error).size();
        Command(std::string("send OnReceiverCallback ") + c.payload);
        Deliver();
        EXPECT_EQ(Got(), Strings{}) << c.payload;
        EXPECT_EQ(ConsoleText(engine::LogChannel::Error).size() > errors, c.logged) << c.payload;
    }
    EXPECT_EQ(ConsoleText(engine::LogChannel::Exception), "");
    // The handler is still there for a good one.
    Command(R"(send OnReceiverCallback {"Type":"onSetTagResult","Data":"{\"Code\":3,\"Msg\":\"m\",\"Extra\":[1]}"})");
    Deliver();
    EXPECT_EQ(Got(), Strings{"tag 3 m"});
}

TEST_F(PushTest, AReceiverSetByTheScriptsReplacesTheFirstOne) {
    Run(R"(
        p = TPNSProxy.Instance
        mine = TPNSMessageReceiver()
        mine.OnNotificationClickedResult = function(e) note("mine", e.Title) end
        p.Receiver.OnNotificationClickedResult = function(e) note("first", e.Title) end
        p.Receiver = mine
        note(p.Receiver == mine)
    )");
    Command("click Sale|Today");
    Deliver();
    EXPECT_EQ(Got(), (Strings{"true", "mine Sale"}));
}

TEST_F(PushTest, CommandsAppendedToTheCommandFileRaiseEvents) {
    TempDir dir;
    const auto file = (dir / "push-commands.txt").string();
    std::ofstream(file) << "click Old|written before the watch\n";
    Run(kHandlers);
    engine::java::JavaClass::Find("com.quorvasdk.txpushsdk.Commands").CallStatic("watch", file);
    {
        std::ofstream out(file, std::ios::app);
        out << "# a comment\n\nno-such-command\narrive News|Season two|\nclick News|Season two\n";
    }
    // The file is polled on a Java thread: give it real time.
    for (int i = 0; i < 500 && GotCount() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Deliver();
    }
    EXPECT_EQ(Got(), (Strings{"arrived News Season two  1 true", "clicked News Season two  kz9.game.GameActivity"}));
}

#ifdef KZ9_EXE
// The demo as a user runs it: registers, sets a tag, adds a local notification and prints the events;
// with a command file it then waits for a click appended to it.
TEST(PushDemoTest, TheDemoRegistersTagsNotifiesAndHearsAClickFromTheCommandFile) {
    TempDir dir;
    const std::string script = std::string(KZ9_SOURCE_DIR) + "/examples/push/PushDemo.lua";
    auto plain = RunKz9({"script", script, "--java", "--frames", "100000"});
    EXPECT_EQ(plain.code, 0) << plain.out;
    for (const char* line : {"push: registered, token desktop-token-", "push: event onRegisterResult: code 0",
                             "push: tag set: demo", "push: event onSetTagResult: demo",
                             "push: event onNotificationShowedResult: Daily reward | Your chest is ready"})
        EXPECT_NE(plain.out.find(line), std::string::npos) << line << " in\n" << plain.out;

    // kz9 in the background; once the demo waits, a click is appended to its command file.
    const std::string cmd = (dir / "commands").string(), out = (dir / "out").string(), sh = (dir / "run.sh").string();
    std::ofstream(cmd) << "";
    std::ofstream(sh) << "KZ9_PUSH_COMMANDS='" << cmd << "' '" << KZ9_EXE << "' script '" << script
                      << "' --java --frames 50000000 >'" << out << "' 2>&1 &\n"
                      << "pid=$!\n"
                      << "for i in $(seq 600); do grep -q 'waiting for a click' '" << out << "' && break; sleep 0.1; done\n"
                      << "echo 'click Daily reward|Your chest is ready' >> '" << cmd << "'\n"
                      << "wait $pid; echo \"exit $?\"; cat '" << out << "'\n";
    FILE* p = ::popen(("bash '" + sh + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    ::pclose(p);
    EXPECT_NE(text.find("exit 0"), std::string::npos) << text;
    EXPECT_NE(text.find("push: event onNotificationClickedResult: Daily reward | Your chest is ready"), std::string::npos) << text;
}
#endif

}  // namespace
}  // namespace kz9::test
