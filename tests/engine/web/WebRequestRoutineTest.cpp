/*
 * Checks that a routine awaiting a web request is resumed by the frame loop once the request is
 * done. A component sends the request from its routine and records the frame before and after the
 * await. The helper steps a Player on a manual clock until the second number is set, then compares
 * the two and checks the body. The request is never pumped by hand here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/web/WebRequest.h"
#include "support/HttpTestServer.h"

namespace kz9::engine {
namespace {

class Fetcher : public Component {
public:
    std::shared_ptr<WebRequest> request;
    long long sentFrame = -1;
    // Stays -1 until the await returns, which is how the stepping loop knows when to stop.
    long long resumedFrame = -1;
    bool doneAtResume = false;

    Routine Fetch(std::string url) {
        request = WebRequest::Get(std::move(url));
        request->set_timeout(10);
        request->Send();
        sentFrame = Player::Current().time().frameCount;
        co_await request;
        resumedFrame = Player::Current().time().frameCount;
        doneAtResume = request->IsDone();
    }
};

// Steps a fresh Player until the routine has resumed; the frame loop's poller drives the request.
void FetchThroughFrames(const std::string& url) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.set_fixedFrameTime(1.0 / 60);
    auto go = GameObject::Create("fetcher");
    auto f = go->AddComponent<Fetcher>();
    f->StartRoutine(f->Fetch(url));
    for (int i = 0; i < 5000 && f->resumedFrame < 0; ++i) {
        clock->Advance(1.0 / 60);
        player.Step();
        // The manual clock costs no real time, so without this sleep all 5000 steps could pass
        // before the server's answer arrives.
        if (f->resumedFrame < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_GE(f->resumedFrame, 0) << "routine never resumed";
    EXPECT_TRUE(f->doneAtResume);
    // Strictly greater: the routine must have been suspended across at least one frame.
    EXPECT_GT(f->resumedFrame, f->sentFrame);
    EXPECT_TRUE(f->request->succeeded()) << f->request->error();
    EXPECT_EQ(f->request->text(), "hello");
}

TEST(WebRequestRoutine, AwaitingRoutineResumesAfterTheFrameLoopCompletesIt) {
    test::HttpTestServer server;
    test::Reply r;
    r.body = "hello";
    server.Route("/hello", r);
    // Twice, each with its own Player: the second must get the poller again.
    FetchThroughFrames(server.Url("/hello"));
    FetchThroughFrames(server.Url("/hello"));
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

}  // namespace
}  // namespace kz9::engine
