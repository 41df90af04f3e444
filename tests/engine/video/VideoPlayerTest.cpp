// Clips encoded here with FFmpeg's encoder play into a texture in step with game time, loop and
// fire their events; missing and damaged files fire the error event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "engine/video/ClipWriter.h"
#include "engine/video/VideoPlayer.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using engine::Color32;
using engine::VideoPlayer;

// Index i is the colour of clip frame i. Any two differ by 255 in at least one channel, so the
// tolerance in Near cannot mistake one for another.
const std::vector<Color32> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

::testing::AssertionResult Near(Color32 got, Color32 want, int tolerance = 24) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    // The slack absorbs losses from the YUV conversion and lossy encoding. Alpha is not compared.
    if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

class VideoPlayerTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        clip = dataDir() / "four.avi";
        WriteClip(clip, kColours, 10);  // 0.4 s
    }
    // The object stays inactive while the url, loop flag and handlers are set, so the player
    // starts fully configured and an error raised at the start already reaches the handler.
    // Activation alone starts playback; the tests call Play only after a pause, a stop or the end.
    std::shared_ptr<VideoPlayer> Make(const std::filesystem::path& file, bool loop) {
        auto go = engine::GameObject::Create("video");
        go->SetActive(false);
        auto v = go->AddComponent<VideoPlayer>();
        v->url = file.string();
        v->isLooping = loop;
        v->loopPointReached += [this](std::shared_ptr<VideoPlayer>) { ++loops; };
        v->errorReceived += [this](std::shared_ptr<VideoPlayer>, std::string why) { errors.push_back(why); };
        go->SetActive(true);
        return v;
    }
    // Steps until `seconds` of game time have passed since the player's start.
    void PlayFor(double seconds) { StepFrames(static_cast<int>(seconds / kFrameTime + 0.5)); }
    // The middle of the 32-pixel picture, away from its edges.
    static Color32 Centre(const VideoPlayer& v) { return v.texture()->GetPixel(16, 16); }

    std::filesystem::path clip;
    // Counts loopPointReached, which also fires once when a clip that does not loop ends.
    int loops = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, PlaysInStepWithGameTimeAndLoops) {
    auto v = Make(clip, true);
    StepFrames(1);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(v->isPlaying());
    EXPECT_EQ(v->texture()->width(), 32);
    EXPECT_NEAR(v->length(), 0.4, 1e-6);
    EXPECT_TRUE(Near(Centre(*v), kColours[0]));
    // Frame k is up from k / 10 s; checks a little after each change (the first frame ran at 1/60 s).
    const struct { double at; int frame; } steps[] = {{0.12, 1}, {0.22, 2}, {0.32, 3}};
    // Starts at one frame time because StepFrames(1) above has already run a frame.
    double played = kFrameTime;
    for (auto s : steps) {
        // Steps only the remainder: 0.12 s less 1/60 s is 6.2 frames, rounded to 6, so 7 frames or
        // about 0.117 s have run and frame 1 is showing.
        PlayFor(s.at - played);
        played = s.at;
        EXPECT_TRUE(Near(Centre(*v), kColours[s.frame])) << "at " << s.at;
        EXPECT_EQ(v->frame(), s.frame);
    }
    EXPECT_EQ(loops, 0);
    PlayFor(0.12);  // past 0.4 s: round again
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_TRUE(Near(Centre(*v), kColours[0]));
    // 26 frames have run, about 0.433 s, so the clip stands near 0.033 s; the tolerance covers
    // rounding to whole frames.
    EXPECT_NEAR(v->time(), 0.44 - 0.4, 0.02);
    // Brings the total to 74 frames, about 1.23 s, past the ends at 0.4, 0.8 and 1.2 s: three
    // loops.
    PlayFor(0.8);
    EXPECT_EQ(loops, 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, WithoutLoopingItStopsOnTheLastFrame) {
    auto v = Make(clip, false);
    // Well past the 0.4 s clip, so an end event that repeated after stopping would be counted too.
    PlayFor(1.0);
    EXPECT_EQ(loops, 1);
    EXPECT_FALSE(v->isPlaying());
    EXPECT_TRUE(Near(Centre(*v), kColours[3]));
    v->Play();  // from the end: the end is reached again at once
    StepFrames(1);
    EXPECT_EQ(loops, 2);
    // Stop gives up the position, whereas Play alone carried on from the end.
    v->Stop();
    v->Play();
    StepFrames(1);
    EXPECT_TRUE(Near(Centre(*v), kColours[0])) << "after Stop it starts over";
}

TEST_F(VideoPlayerTest, PausedClipsKeepTheirPlace) {
    auto v = Make(clip, true);
    PlayFor(0.15);
    v->Pause();
    // Left running, the clip would pass its end twice here, so a zero count shows that time stood
    // still.
    PlayFor(1.0);
    EXPECT_TRUE(Near(Centre(*v), kColours[1]));
    EXPECT_EQ(loops, 0);
    v->Play();
    // Goes on from 0.15 s to 0.25 s, inside frame 2, which is up from 0.2 to 0.3 s.
    PlayFor(0.1);
    EXPECT_TRUE(Near(Centre(*v), kColours[2]));
}

TEST_F(VideoPlayerTest, MissingAndDamagedFilesFireTheErrorEvent) {
    std::string bytes;
    {
        std::ifstream in(clip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned.
    auto write = [&](const char* name, const std::string& content) {
        auto p = dataDir() / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    };
    std::string noise(4096, '\0');
    // A fixed formula rather than a random source, so each run tests the same bytes; i = 1 gives
    // 7932 >> 3 = 991, cut to the low byte 223.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u + 13u) >> 3);
    std::string scrambled = bytes;
    // Leaves the first 256 bytes intact and flips bits in every third byte after them, so the file
    // still begins like a real clip.
    for (std::size_t i = 256; i < scrambled.size(); i += 3) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
    const struct { const char* name; std::filesystem::path file; } cases[] = {
        {"missing", dataDir() / "none.avi"},
        {"network", "http://127.0.0.1:9/clip.avi"},  // files only
        {"empty", write("empty.avi", "")},
        {"noise", write("noise.avi", noise)},
        {"header only", write("header.avi", bytes.substr(0, 64))},
        {"scrambled", write("scrambled.avi", scrambled)},
    };
    for (auto& c : cases) {
        // The handlers add to fixture members, so both are reset for each case.
        errors.clear();
        loops = 0;
        auto v = Make(c.file, true);
        PlayFor(1.0);
        // A damaged clip either fails at once or plays what it can; it never crashes or hangs.
        if (std::string(c.name) == "scrambled") {
            EXPECT_LE(errors.size(), 1u) << c.name;
            continue;
        }
        // Exactly one error over 60 frames: the failure is neither missed nor reported again each
        // frame.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_FALSE(errors[0].empty());
        EXPECT_FALSE(v->isPlaying()) << c.name;
        // Although looping is on, a failed clip must not count as having reached its end.
        EXPECT_EQ(loops, 0) << c.name;
    }
}

TEST_F(VideoPlayerTest, ScriptsSubscribeAndUnsubscribeThroughTheUtilitySurface) {
    engine::LuaState lua;
    // Lua long brackets take the paths literally, with no escape sequences.
    lua.DoString("clip = [[" + clip.string() + "]]\nmissing = [[" + (dataDir() / "none.avi").string() + "]]");
    // onError is added twice and removed once, so one subscription must remain and fire once. The
    // functions are globals so that the later chunk can pass the same onEnd to the remove call.
    lua.DoString(R"(
        ends, fails = 0, {}
        function onEnd(p) ends = ends + 1; endedName = p.gameObject.name end
        function onError(p, msg) fails[#fails + 1] = msg end
        local go = Engine.GameObject('clip')
        player = go:AddComponent(Engine.Video.VideoPlayer)
        player.url = clip
        player.isLooping = true
        LuaCallHostUtil.AddVideoPlayerLoopPointReached(player, onEnd)
        local bad = Engine.GameObject('bad')
        broken = bad:AddComponent(Engine.Video.VideoPlayer)
        broken.url = missing
        LuaCallHostUtil.AddVideoPlayerErrorReceived(broken, onError)
        LuaCallHostUtil.AddVideoPlayerErrorReceived(broken, onError)
        LuaCallHostUtil.RemoveVideoPlayerErrorReceived(broken, onError)
    )");
    PlayFor(0.5);
    // Runs after 0.5 s, when the clip has ended once, at 0.4 s. The final true in find makes the
    // match plain, so the dot in the file name is no pattern.
    lua.DoString(R"(
        LuaCallHostUtil.RemoveVideoPlayerLoopPointReached(player, onEnd)
        ok1 = ends == 1 and endedName == 'clip' and #fails == 1 and fails[1]:find('none.avi', 1, true) ~= nil
        ok2 = player.isPlaying and player.width == 32 and player.texture.width == 32
    )");
    // Passes the next end at 0.8 s; ends staying at 1 shows that the handler is really gone.
    PlayFor(0.5);
    lua.DoString("ok3 = ends == 1");
    for (const char* name : {"ok1", "ok2", "ok3"}) {
        // Pushes the global, and the pop below keeps the stack level. A name never set would be
        // nil and fail as false.
        lua_getglobal(lua.L(), name);
        EXPECT_TRUE(lua_toboolean(lua.L(), -1)) << name;
        lua_pop(lua.L(), 1);
    }
}

}  // namespace
}  // namespace kz9::test
