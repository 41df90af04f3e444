// The mixer through event instances, recorded by the real OpenAL Soft loopback mix into a WAV file:
// placement against a listener that follows the main camera, fades, release, bank unloading and
// running out of voices.
#include <gtest/gtest.h>

#include "engine/audio/AudioError.h"
#include "engine/audio/AudioFixture.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"

namespace kz9::test {
namespace {
using namespace engine;

class AudioSystemTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // This is the first load of the bank, with its samples decoded; a test that loads it again
        // has to unload it twice.
        audio().LoadBank(SoundBank::Open(WriteToneBank(), "tones"), true);
    }
    static AudioSystem& audio() { return *AudioSystem::Instance(); }
    static EventInstance Started(const std::string& path, glm::vec3 at = {0, 0, 0}) {
        EventInstance e = audio().CreateInstance(path);
        e.set3DAttributes(at);
        e.start();
        return e;
    }
};

TEST_F(AudioSystemTest, ListenerFollowsTheMainCamera) {
    auto cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    auto decoy = GameObject::Create("Other Camera");  // not tagged: not the listener
    decoy->AddComponent<Camera>();
    // If the decoy were taken as the listener, the sound 3 units to the right would be about 50
    // away and almost centred.
    decoy->transform().set_position({0, 0, 50});

    EventInstance right = Started("event:/Tone/Far", {3, 0, 0});
    Play(0.3);
    double t1 = Now();
    cam->transform().set_eulerAngles({0, 180, 0});  // turned round: the sound is on the left now
    Play(0.3);
    double t2 = Now();
    cam->transform().set_position({0, 0, 0});
    right.set3DAttributes({0, 0, 1});  // straight ahead at the full-volume distance
    Play(0.3);
    double t3 = Now();
    right.set3DAttributes({0, 0, 4});  // four times as far: a quarter of the level
    Play(0.3);
    Mix m = Finish();

    // Channel 0 is left and channel 1 right. The marks t1 to t3 are times in the recording, and
    // each window starts 0.1 s after a change, to leave out the switch from one placement to the
    // next.
    EXPECT_GT(m.RmsChannel(1, 0.1, t1), 2 * m.RmsChannel(0, 0.1, t1));
    EXPECT_GT(m.RmsChannel(0, t1 + 0.1, t2), 2 * m.RmsChannel(1, t1 + 0.1, t2));
    double near = m.Rms(t2 + 0.1, t3), far = m.Rms(t3 + 0.1, t3 + 0.3);
    EXPECT_GT(near, 0.05);
    EXPECT_NEAR(far / near, 0.25, 0.02);
    EXPECT_NEAR(m.RmsChannel(0, t2 + 0.1, t3), m.RmsChannel(1, t2 + 0.1, t3), 1e-3);  // centred
}

TEST_F(AudioSystemTest, FadingStopLowersTheLevelOverTheFadeThenFrees) {
    EventInstance e = Started("event:/Tone/Loop");
    e.release();  // released while playing: it lives until it has stopped
    Play(0.3);
    double t0 = Now();
    e.stop(true);
    EXPECT_TRUE(e.isPlaying());
    EXPECT_EQ(e.getPlaybackState(), PlaybackState::Stopping);
    // 0.6 s outlasts the event's fade of 0.5 s, so the stop completes and the earlier release
    // takes effect.
    Play(0.6);
    EXPECT_FALSE(e.isValid());
    EXPECT_EQ(audio().instanceCount(), 0u);
    Mix m = Finish();

    double before = m.Rms(0.1, t0);
    std::vector<double> steps;
    // The level falls by 0.2 in each window, so the middles are 0.9, 0.7, 0.5, 0.3 and 0.1. RMS
    // weighs the louder part more: for the last window, from 0.2 to 0, it is 0.2 / sqrt(3), about
    // 0.115, hence the bound of 0.15.
    for (int i = 0; i < 5; ++i) steps.push_back(m.Rms(t0 + i * 0.1, t0 + (i + 1) * 0.1));
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << i;
    // A linear fade: the level of each tenth of a second is the fade's middle value in it.
    EXPECT_NEAR(steps[0] / before, 0.9, 0.05);
    EXPECT_NEAR(steps[2] / before, 0.5, 0.05);
    EXPECT_LT(steps[4] / before, 0.15);
    EXPECT_LT(m.Rms(t0 + 0.52, t0 + 0.6), 1e-3);
}

// The full level here is the volume of 0.5 set on the instance. The first 0.2 s are the reference
// for two restarts, one after a finished fade and one after a fade cut short at 0.1 s, when the
// gain was down to about 0.8. A gain left over from there would be far outside the 2 % allowed.
TEST_F(AudioSystemTest, AFadedInstanceStartsAgainAtItsFullLevel) {
    EventInstance e = Started("event:/Tone/Loop");
    e.setVolume(0.5f);
    Play(0.2);
    e.stop(true);
    Play(0.6);  // faded out and stopped
    EXPECT_EQ(e.getPlaybackState(), PlaybackState::Stopped);
    double t0 = Now();
    e.start();
    Play(0.2);
    e.stop(true);
    Play(0.1);
    e.stop(false);  // cut short while fading
    e.start();
    double t1 = Now();
    Play(0.2);
    Mix m = Finish();
    double first = m.Rms(0.05, 0.2);
    EXPECT_NEAR(m.Rms(t0 + 0.02, t0 + 0.2), first, first * 0.02);
    EXPECT_NEAR(m.Rms(t1 + 0.02, t1 + 0.2), first, first * 0.02);
}

TEST_F(AudioSystemTest, StopWithoutFadeIsImmediateAndReleaseBeforeStartFrees) {
    EventInstance e = Started("event:/Tone/Loop");
    Play(0.2);
    double t0 = Now();
    e.stop(false);
    // No frame is stepped before these checks: a stop without a fade has to show at once.
    EXPECT_FALSE(e.isPlaying());
    EXPECT_TRUE(e.isValid());  // stopped, not released: it can start again
    Play(0.2);
    double t1 = Now();
    e.start();
    Play(0.2);
    EventInstance never = audio().CreateInstance("event:/Tone/Shot");
    EXPECT_EQ(audio().instanceCount(), 2u);
    // An instance that never started has nothing to play out, so its release frees it without a
    // frame in between.
    never.release();
    EXPECT_FALSE(never.isValid());
    Mix m = Finish();
    EXPECT_GT(m.Rms(0.05, t0), 0.05);
    EXPECT_LT(m.Rms(t0 + 0.01, t1), 1e-3);
    EXPECT_GT(m.Rms(t1 + 0.01, t1 + 0.2), 0.05);
}

TEST_F(AudioSystemTest, UnloadingABankStopsAndFreesItsInstances) {
    EventInstance loop = Started("event:/Tone/Loop");
    audio().LoadBank(SoundBank::Open(WriteToneBank(), "tones"), false);  // a second load
    Play(0.2);
    EXPECT_TRUE(audio().UnloadBank("tones"));  // one load left
    EXPECT_TRUE(loop.isPlaying());
    // No frame runs between this mark and the unload that drops the last load, so silence must
    // begin at t0. The handle still held by the test does not keep the instance alive.
    double t0 = Now();
    EXPECT_TRUE(audio().UnloadBank("tones"));
    EXPECT_FALSE(loop.isValid());
    EXPECT_FALSE(audio().IsBankLoaded("tones"));
    EXPECT_FALSE(audio().UnloadBank("tones"));
    loop.stop(true);  // a stale handle does nothing
    Play(0.2);
    Mix m = Finish();
    EXPECT_LT(m.Rms(t0 + 0.01, t0 + 0.2), 1e-3);
}

TEST_F(AudioSystemTest, BanksLoadWithOrWithoutSamples) {
    auto dir = WriteBankFolder(dataDir() / "lazy", R"({"events": [
        {"path": "event:/Lazy/Good", "file": "good.wav"}, {"path": "event:/Lazy/Bad", "file": "bad.wav"}]})",
                               {{"good.wav", MakeSound({})}, {"bad.wav", std::vector<std::uint8_t>(300, 9)}});
    try {
        // Loading with samples decodes the sounds at once, so the broken one fails the whole load,
        // and the bank must not stay loaded.
        audio().LoadBank(SoundBank::Open(dir, "lazy"), true);
        FAIL() << "a bank with a broken sound loaded with its samples";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find("bank lazy: bad.wav: not a readable sound file"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(audio().IsBankLoaded("lazy"));

    audio().LoadBank(SoundBank::Open(dir, "lazy"), false);  // the manifest only
    EXPECT_TRUE(audio().IsBankLoaded("lazy"));
    EXPECT_FALSE(audio().SamplesLoaded("lazy"));
    // Started and then released, but no frame runs to play it out, so this is the one instance
    // counted at the end. The broken sound fails when it is first needed and adds none.
    EXPECT_NO_THROW(Started("event:/Lazy/Good").release());
    EXPECT_THROW(audio().CreateInstance("event:/Lazy/Bad"), AudioError);
    EXPECT_TRUE(audio().SamplesLoaded("tones"));
    EXPECT_EQ(audio().instanceCount(), 1u);
}

TEST_F(AudioSystemTest, MissingEventsAndExhaustedVoicesAreErrors) {
    EXPECT_THROW(audio().CreateInstance("event:/Tone/Nope"), AudioError);
    std::vector<EventInstance> all;
    std::string error;
    try {
        // A voice is taken at creation, not at start. 2000 is only a ceiling: without an
        // exception, error stays empty and the comparison below fails.
        for (int i = 0; i < 2000; ++i) all.push_back(audio().CreateInstance("event:/Tone/Shot"));
    } catch (const AudioError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "no free voice for event:/Tone/Shot");
    ASSERT_FALSE(all.empty());
    for (auto& e : all) e.release();
    EXPECT_EQ(audio().instanceCount(), 0u);
    EXPECT_NO_THROW(audio().CreateInstance("event:/Tone/Shot"));  // voices came back
}

// Uses no fixture, because AudioTest would already have opened the mixer on a writable file.
TEST(AudioOpenTest, UnwritableRecordingIsAnError) {
    AudioOptions o;
    o.wavPath = "/proc/no/such/mix.wav";
    EXPECT_THROW(AudioSystem::Open(o), AudioError);
    EXPECT_EQ(AudioSystem::Instance(), nullptr);
}

}  // namespace
}  // namespace kz9::test
