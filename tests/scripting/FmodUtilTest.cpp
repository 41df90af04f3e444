// Keyed sound playback as the scripts use it, heard through the real mixer: each case records the
// loopback mix into a WAV file and measures the level in it.
#include <gtest/gtest.h>

#include "engine/audio/AudioFixture.h"
#include "engine/audio/AudioSystem.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/audio/SoundBank.h"
#include "engine/device/Device.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/lua/LuaState.h"
#include "scripting/FmodUtil.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {
using namespace engine;

// Plays keyed and one-shot sounds, advances the mixer with Play(seconds), then compares RMS levels
// over time windows of the recording that Finish() returns. The tests note Now() around a change
// to place those windows, and Finish() follows the last Play() so that the recording covers them.
// Instance counts and key lookups are checked as well, because a silent sound may still be held in
// memory. The sounds share one position, so distance cannot account for a difference in level.
constexpr glm::vec3 kHere{0, 0, 0};

class FmodUtilTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        WriteToneBank();
        FmodUtil::LoadBank("tones", true);
        // A fatal failure in SetUp keeps the test body from running, so a bank that did not load
        // is reported here with its console error and not as a string of missing events.
        ASSERT_TRUE(AudioSystem::Instance()->IsBankLoaded("tones")) << ConsoleText(LogChannel::Error);
    }
    // Counts instances in the whole audio system, including those that no key names any more.
    static std::size_t Instances() { return AudioSystem::Instance()->instanceCount(); }
};

TEST_F(FmodUtilTest, LoopingEventPlaysUntilStopEvent) {
    FmodUtil::Play("event:/Tone/Loop", 7, kHere);
    Play(1.0);
    double stopped = Now();
    EXPECT_TRUE(FmodUtil::Kept(7).isPlaying());
    FmodUtil::StopEvent(7, false);
    EXPECT_FALSE(FmodUtil::Kept(7).isValid());  // the key is forgotten
    // The key is gone at once, but the instance count is checked after some more playback.
    Play(0.3);
    EXPECT_EQ(Instances(), 0u);                 // and the instance released
    Mix m = Finish();
    // Ten times the sound's length and still at full level.
    double level = m.Rms(0.1, 0.2);
    EXPECT_GT(level, 0.05);
    EXPECT_NEAR(m.Rms(stopped - 0.1, stopped), level, level * 0.02);
    EXPECT_LT(m.Rms(stopped + 0.01, stopped + 0.3), 1e-3);
}

TEST_F(FmodUtilTest, OneShotEndsByItselfAndIsFreed) {
    // PlayOneShot takes a volume and no key; PlayOneShot1 takes the key 3 before the volume. Both
    // create an instance, but just the second can be looked up.
    FmodUtil::PlayOneShot("event:/Tone/Shot", 1, kHere);
    FmodUtil::PlayOneShot1("event:/Tone/Shot", 3, 1, kHere);
    EXPECT_EQ(Instances(), 2u);
    EXPECT_TRUE(FmodUtil::Kept(3).isPlaying());  // usable while it plays
    Play(kShotSeconds + 0.1);
    EXPECT_EQ(Instances(), 0u);
    EXPECT_FALSE(FmodUtil::Kept(3).isValid());
    FmodUtil::StopEvent(3, true);  // its key still names it: stopping a freed instance does nothing
    Mix m = Finish();
    EXPECT_GT(m.Rms(0.02, kShotSeconds - 0.02), 0.05);
    EXPECT_LT(m.Rms(kShotSeconds + 0.01, kShotSeconds + 0.1), 1e-3);
}

TEST_F(FmodUtilTest, StopEventWithFadeOutLowersTheLevelOverTheFade) {
    FmodUtil::Play("event:/Tone/Loop", 1, kHere);
    Play(0.3);
    double t0 = Now();
    FmodUtil::StopEvent(1, true);  // the event fades out over 0.5 s
    Play(0.7);
    EXPECT_EQ(Instances(), 0u);
    Mix m = Finish();
    double before = m.Rms(0.1, t0);
    double prev = before;
    for (int i = 0; i < 5; ++i) {
        // Five windows of 0.1 s cover the 0.5 s fade, and each has to be at least 5 % quieter than
        // the one before. An immediate stop fails this too, since a silent first window leaves
        // nothing quieter to follow.
        double step = m.Rms(t0 + i * 0.1, t0 + (i + 1) * 0.1);
        EXPECT_LT(step, prev * 0.95) << "tenth " << i;
        prev = step;
    }
    EXPECT_LT(m.Rms(t0 + 0.52, t0 + 0.7), 1e-3);
}

TEST_F(FmodUtilTest, SetVolumeScalesTheMeasuredLevel) {
    FmodUtil::Play("event:/Tone/Loop", 1, kHere);
    Play(0.3);
    double t0 = Now();
    FmodUtil::SetVolume(1, 0.5f);
    FmodUtil::SetVolume(2, 0.1f);  // no such key: nothing changes
    Play(0.3);
    double t1 = Now();
    // The shot starts as the loop is stopped, so the window after t1 holds the shot alone.
    // Dividing by the loop's full level makes the expected result the volume itself, 0.25.
    FmodUtil::PlayOneShot("event:/Tone/Shot", 0.25f, kHere);
    FmodUtil::StopEvent(1, false);
    Play(0.3);
    Mix m = Finish();
    double full = m.Rms(0.05, t0);
    EXPECT_NEAR(m.Rms(t0 + 0.02, t1) / full, 0.5, 0.01);
    EXPECT_NEAR(m.Rms(t1 + 0.02, t1 + kShotSeconds - 0.02) / full, 0.25, 0.02);  // a one-shot's volume
}

TEST_F(FmodUtilTest, ReusedKeyLeavesTheEarlierInstancePlayingUntilTheKeyStops) {
    FmodUtil::Play("event:/Tone/Loop", 5, kHere);
    Play(0.3);
    double t0 = Now();
    // The handle must be taken before the second Play, because afterwards Kept(5) returns the new
    // instance.
    auto earlier = FmodUtil::Kept(5);
    FmodUtil::Play("event:/Tone/Other", 5, kHere);
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "key 5 taken again while event:/Tone/Loop still plays"));
    EXPECT_TRUE(earlier.isPlaying());
    EXPECT_EQ(FmodUtil::UnownedCount(5), 1u);
    FmodUtil::SetVolume(5, 0.5f);  // the key names the new instance only
    EXPECT_EQ(earlier.getVolume(), 1.f);
    Play(0.5);
    double t1 = Now();
    FmodUtil::StopEvent(5, false);  // both go: nothing is left that no key can stop
    Play(0.2);
    EXPECT_EQ(Instances(), 0u);
    EXPECT_EQ(FmodUtil::UnownedCount(5), 0u);
    Mix m = Finish();
    // The level of the earlier tone alone, measured before the second one starts. With the new
    // tone at half volume the sum is sqrt(1 + 0.25), about 1.118 times this level.
    double one = m.Rms(0.05, t0);
    // Two tones of different pitch add as powers: the earlier at 1, the new one at 0.5.
    EXPECT_NEAR(m.Rms(t0 + 0.05, t1), one * std::sqrt(1 + 0.25), one * 0.03);
    EXPECT_LT(m.Rms(t1 + 0.01, t1 + 0.2), 1e-3);
}

TEST_F(FmodUtilTest, ReusingTheKeyOfAStoppedInstanceReleasesIt) {
    FmodUtil::Play("event:/Tone/Shot", 4, kHere);  // kept, not released: it stays after it ends
    Play(kShotSeconds + 0.1);
    // Unlike a one-shot, an instance started with Play stays allocated after its sound ends, until
    // its key is stopped or reused.
    EXPECT_EQ(Instances(), 1u);
    // The earlier instance has ended, so reusing its key gives no warning and does not add to the
    // unowned ones.
    FmodUtil::Play("event:/Tone/Shot", 4, kHere);
    EXPECT_FALSE(Console::Contains(LogChannel::Warning, "taken again"));
    Play(0.05);
    EXPECT_EQ(Instances(), 1u);  // the earlier, ended one has gone
    EXPECT_EQ(FmodUtil::UnownedCount(4), 0u);
}

TEST_F(FmodUtilTest, UnloadingTheBankFreesUnownedInstances) {
    FmodUtil::Play("event:/Tone/Loop", 5, kHere);
    // The same key again makes the first loop unowned, so the unload has to free one instance that
    // the key names and one that it does not.
    FmodUtil::Play("event:/Tone/Loop", 5, kHere);
    EXPECT_EQ(Instances(), 2u);
    FmodUtil::UnloadBank("tones", false);
    EXPECT_EQ(Instances(), 0u);
    EXPECT_EQ(FmodUtil::UnownedCount(5), 0u);
    // The key outlives the instances it named, and stopping it after the unload must do no harm.
    FmodUtil::StopEvent(5, true);
}

TEST_F(FmodUtilTest, StopEventOnAnUnknownKeyDoesNothing) {
    FmodUtil::Play("event:/Tone/Loop", 1, kHere);
    Play(0.2);
    double t0 = Now();
    FmodUtil::StopEvent(42, false);
    FmodUtil::StopEvent(42, true);
    Play(0.3);
    EXPECT_TRUE(FmodUtil::Kept(1).isPlaying());
    EXPECT_EQ(Instances(), 1u);
    // An unknown key is not reported either: neither errors nor warnings may appear.
    EXPECT_TRUE(Console::Lines(LogChannel::Error).empty()) << ConsoleText(LogChannel::Error);
    EXPECT_TRUE(Console::Lines(LogChannel::Warning).empty()) << ConsoleText(LogChannel::Warning);
    Mix m = Finish();
    EXPECT_NEAR(m.Rms(t0, t0 + 0.3), m.Rms(0.05, t0), 0.01);
}

TEST_F(FmodUtilTest, BadInputIsLoggedAndPlaysNothing) {
    // The event list is well formed and the named file exists, so the error has to come from the
    // sound data: 500 bytes of value 3 are not a WAV file.
    WriteBankFolder(dataDir() / "out" / "Banks" / "broken", R"({"events": [{"path": "event:/Broken/Hit", "file": "hit.wav"}]})",
                    {{"hit.wav", std::vector<std::uint8_t>(500, 3)}});
    struct Case {
        std::function<void()> call;
        const char* error;
    };
    // The broken bank is tried with both values of the second argument. With true the sound is
    // read during the load, so LoadBank reports it; with false the load goes through and the error
    // comes from the call that first plays the event.
    const Case cases[] = {
        {[] { FmodUtil::LoadBank("Missing", true); }, "FmodUtil.LoadBank: no bank Missing"},
        {[] { FmodUtil::LoadBank("../../etc", false); }, "FmodUtil.LoadBank: \"../../etc\" is not a bank name"},
        {[] { FmodUtil::LoadBank("broken", true); }, "FmodUtil.LoadBank: bank broken: hit.wav: not a readable sound file"},
        {[] { FmodUtil::Play("event:/Tone/Nope", 1, kHere); }, "FmodUtil.Play: no event event:/Tone/Nope in the loaded banks"},
        {[] { FmodUtil::PlayOneShot("", 1, kHere); }, "FmodUtil.PlayOneShot: no event "},
        {[] { FmodUtil::LoadBank("broken", false); FmodUtil::PlayOneShot1("event:/Broken/Hit", 2, 1, kHere); },
         "FmodUtil.PlayOneShot1: bank broken: hit.wav: not a readable sound file"},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so a message left by an earlier case cannot satisfy this one.
        Console::Clear();
        c.call();
        EXPECT_TRUE(Console::Contains(LogChannel::Error, c.error)) << c.error << "\n" << ConsoleText(LogChannel::Error);
    }
    EXPECT_EQ(Instances(), 0u);
    EXPECT_FALSE(FmodUtil::Kept(1).isValid());
    EXPECT_FALSE(FmodUtil::Kept(2).isValid());
    Play(0.2);
    EXPECT_LT(Finish().Rms(0, 0.2), 1e-4);
}

TEST_F(FmodUtilTest, BanksComeFromDownloadsFirstThenThePackage) {
    TempDir pkg;
    ArchiveWriter zip;
    WriteBankFolder(pkg / "src", R"({"events": [{"path": "event:/Pkg/Only", "file": "a.wav"}]})", {{"a.wav", MakeSound({})}});
    zip.Add("assets/Banks/packaged.bank", PackBank(pkg / "src"));
    zip.WriteFile(pkg / "app.zip");
    // The package path must be set before LoadBank. No folder of this name is written among the
    // downloaded banks, so the search goes on to the archive's assets/Banks entry.
    Device::Profile().packagePath = (pkg / "app.zip").string();
    FmodUtil::LoadBank("packaged", false);
    FmodUtil::PlayOneShot("event:/Pkg/Only", 1, kHere);
    EXPECT_EQ(Instances(), 1u) << ConsoleText(LogChannel::Error);
    FmodUtil::UnloadBank("packaged", true);
    // The second unload finds nothing loaded and gives a warning, not an error.
    FmodUtil::UnloadBank("packaged", true);
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "the bank packaged is not loaded"));
}

// The scripts' side: FmodUtil from Lua, and a click sound through the click-sound hook.
TEST_F(FmodUtilTest, ScriptsPlayClickSoundsThroughTheHook) {
    Device::Profile().screenWidth = 1080;
    Device::Profile().screenHeight = 1920;
    auto canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto button = GameObject::CreateWith<RectTransform>("Button", canvasGo);
    RectOf(*button)->set_sizeDelta({200, 100});
    button->AddComponent<Image>();
    // Lets the canvas and the event system start before the button's corners are read and clicked.
    StepFrames(2);

    LuaState lua;
    // The sound name given to UIEventListener.Get reaches MainLua.UIClickSound on a click, and the
    // hook plays it at 0.5. The loop under key 9 is set to 0.5 as well, so the two tones have
    // equal levels.
    lua.DoString(R"(
        FmodUtil.LoadBank("tones", false)
        MainLua.UIClickSound = function(sound, name)
            FmodUtil.PlayOneShot(sound, 0.5, Engine.Vector3(0, 0, 0))
        end
        clicks = 0
        function Clicks() return clicks end
        function Setup(go)
            UIEventListener.Get(go, "event:/Tone/Shot").onClick = function(e) clicks = clicks + 1 end
        end
        FmodUtil.Play("event:/Tone/Other", 9, Engine.Vector3(0, 0, 0))
        FmodUtil.SetVolume(9, 0.5)
    )", "sounds");
    ASSERT_TRUE(lua.CallPath("Setup", button));
    Play(0.5);
    double clicked = Now();
    // Corners 0 and 2 lie diagonally opposite, so their average is the button's centre.
    auto c = RectOf(*button)->GetWorldCorners();
    events->Click({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
    EXPECT_EQ(lua.GetFunction("Clicks").Call<int>(), 1);
    Play(0.5);
    lua.DoString("FmodUtil.StopEvent(9, false)", "stop");
    Play(0.5);
    // Matches the Play(0.5) between the click and StopEvent; the two values have to change
    // together.
    double stopped = clicked + 0.5;
    Mix m = Finish();

    double loop = m.Rms(0.1, clicked);
    EXPECT_GT(loop, 0.03);
    // The click (480 Hz at 0.5) over the loop (600 Hz at 0.5): the two add as powers while it plays.
    EXPECT_NEAR(m.Rms(clicked + 0.02, clicked + kShotSeconds - 0.02), loop * std::sqrt(2.0), loop * 0.05);
    // Once the shot has ended, the level must return to that of the loop alone, which shows that
    // the click did not disturb key 9.
    EXPECT_NEAR(m.Rms(clicked + kShotSeconds + 0.05, stopped), loop, loop * 0.05);
    EXPECT_LT(m.Rms(stopped + 0.05, stopped + 0.4), 1e-3);
}

}  // namespace
}  // namespace kz9::test
