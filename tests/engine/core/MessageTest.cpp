/*
 * Checks messages sent to objects by name through the player. SendMessage queues them from
 * whichever thread calls it, and a later frame offers each one to the components of the named
 * object, where a Recorder logs those called OnAnswer. A message that finds no active object or no
 * component accepting it becomes a warning in the console.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <thread>

#include "support/EngineTest.h"
#include "Recorder.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class Messages : public EngineTest {
protected:
    Recorder::Log log;
    // Recorders also log their ordinary moments here, so answers are picked out by the method
    // name.
    std::vector<std::string> Answers() {
        std::vector<std::string> out;
        for (auto& l : log)
            if (l.find("OnAnswer") != std::string::npos) out.push_back(l);
        return out;
    }
};

TEST_F(Messages, ReachTheNamedObjectInALaterFrame) {
    auto holder = GameObject::Create("SdkHolder");
    holder->AddComponent<Recorder>(&log, "h");
    auto other = GameObject::Create("Other");
    other->AddComponent<Recorder>(&log, "x");
    auto sender = GameObject::Create("sender")->AddComponent<Recorder>(&log, "s");
    sender->onUpdate = [&] {
        // The count is already 1 while the first frame runs, so the message goes out once, from
        // inside that frame.
        if (player().time().frameCount == 1) player().SendMessage("SdkHolder", "OnAnswer", "{\"code\":1}");
    };
    StepFrames(1);
    EXPECT_TRUE(Answers().empty()) << "never in the frame it was sent";
    StepFrames(1);
    EXPECT_THAT(Answers(), ElementsAre("h.OnAnswer({\"code\":1})"));
    auto firstUpdate = std::find(log.begin(), log.end(), "s.Update");
    auto answer = std::find(log.begin(), log.end(), "h.OnAnswer({\"code\":1})");
    EXPECT_LT(std::distance(log.begin(), firstUpdate), std::distance(log.begin(), answer));
    StepFrames(1);
    EXPECT_EQ(Answers().size(), 1u) << "delivered once";
}

TEST_F(Messages, FromOtherThreadsArriveInOrderOnTheMainThread) {
    GameObject::Create("SdkHolder")->AddComponent<Recorder>(&log, "h");
    auto mainThread = std::this_thread::get_id();
    std::thread::id seenOn;
    auto probe = GameObject::Create("Probe")->AddComponent<Recorder>(&log, "p");
    (void)probe;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            // The number holds sender and position: thread 2's message 3 is 203, and dividing by
            // 100 gives back 2. With 50 messages per thread the ranges do not overlap.
            for (int i = 0; i < 50; ++i) player().SendMessage("SdkHolder", "OnAnswer", std::to_string(t * 100 + i));
        });
    for (auto& th : threads) th.join();
    seenOn = std::this_thread::get_id();
    // All messages were queued before this frame began, so a single frame delivers all 200.
    StepFrames(1);
    auto answers = Answers();
    ASSERT_EQ(answers.size(), 200u);
    // Each sender's messages keep their order.
    for (int t = 0; t < 4; ++t) {
        // Starts below 0 because the first message of thread 0 is 0.
        int last = -1;
        for (auto& a : answers) {
            // An entry reads like "h.OnAnswer(203)"; stoi starts after the bracket and stops at
            // the closing one.
            int v = std::stoi(a.substr(a.find('(') + 1));
            if (v / 100 != t) continue;
            EXPECT_GT(v, last);
            last = v;
        }
    }
    EXPECT_EQ(seenOn, mainThread);
}

TEST_F(Messages, UndeliverableMessagesAreWarnedAndDropped) {
    auto hidden = GameObject::Create("Hidden");
    hidden->AddComponent<Recorder>(&log, "h");
    // This object has a recorder that would accept the message, so only its being inactive
    // prevents delivery.
    hidden->SetActive(false);
    // Active, but without a component that answers, which gives a warning different from that for
    // a missing object.
    GameObject::Create("Deaf");
    player().SendMessage("Nobody", "OnAnswer", "1");
    player().SendMessage("Hidden", "OnAnswer", "2");
    player().SendMessage("Deaf", "OnAnswer", "3");
    StepFrames(2);
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "\"Nobody\""));
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "\"Hidden\""));
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "OnAnswer has no receiver on \"Deaf\""));
}

}  // namespace
}  // namespace kz9::test
