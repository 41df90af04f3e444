/*
 * Checks the console's log store through what each test logs itself: lines per channel, the cap on
 * kept lines, and sinks called from more than one thread. A logged line goes both to the store,
 * read back with Lines and Contains, and to the sinks registered at that moment. The exact counts
 * need an empty store when a test starts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

class ConsoleChannels : public EngineTest {};

TEST_F(ConsoleChannels, KeepLinesPerChannelWithTheirStack) {
    Console::Info("hello");
    Console::Warning("careful");
    Console::Error("broken");
    Console::Exception("thrown", "at f()\nat g()");
    auto all = Console::Lines();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].channel, LogChannel::Exception);
    EXPECT_EQ(all[3].stack, "at f()\nat g()");
    EXPECT_EQ(Console::Lines(LogChannel::Warning).size(), 1u);
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "brok"));
    EXPECT_FALSE(Console::Contains(LogChannel::Info, "brok"));
    // The search covers the stack too: "at g()" occurs there and not in the text "thrown".
    EXPECT_TRUE(Console::Contains(LogChannel::Exception, "at g()"));
    StaticState::ResetAll();
    EXPECT_TRUE(Console::Lines().empty());
}

TEST_F(ConsoleChannels, KeepTheLatestTenThousand) {
    for (int i = 0; i < 10005; ++i) Console::Info(std::to_string(i));
    auto lines = Console::Lines();
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front().text, "5");
    EXPECT_EQ(lines.back().text, "10004");
}

TEST_F(ConsoleChannels, SinksSeeEveryLineFromAnyThread) {
    struct Seen {
        std::mutex m;
        std::vector<std::string> texts;
    } seen;
    int token = Console::AddSink(
        [](const ConsoleLine& l, void* user) {
            auto* s = static_cast<Seen*>(user);
            {
                // The inner scope releases this mutex before the nested Info below, which enters
                // the sink again and would otherwise lock it twice.
                std::lock_guard lock(s->m);
                s->texts.push_back(l.text);
            }
            // A sink may log itself: the console's lock is not held.
            if (l.text == "nested?") Console::Info("nested!");
        },
        &seen);
    std::thread t([] { for (int i = 0; i < 100; ++i) Console::Info("t"); });
    for (int i = 0; i < 100; ++i) Console::Warning("m");
    t.join();
    Console::Info("nested?");
    Console::RemoveSink(token);
    Console::Info("after");
    // 100 lines from each thread plus "nested?" and "nested!" make 202. "after" comes once the
    // sink is removed, so only the store has it, hence 203.
    EXPECT_EQ(seen.texts.size(), 202u);
    EXPECT_EQ(seen.texts.back(), "nested!");
    EXPECT_EQ(Console::Lines().size(), 203u);
}

}  // namespace
}  // namespace kz9::test
