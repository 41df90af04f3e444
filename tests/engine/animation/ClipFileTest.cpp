// The clip file: a full file read into curves, keys and events, its written form reading back the
// same, and every fault refused with its line.
#include <gtest/gtest.h>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipFile.h"

namespace kz9::engine {
namespace {

// Feeds clip text to the parser and checks the clip, the rewritten text or the error that comes
// out. This sample serves the first two tests and mixes in a byte order mark, CRLF endings, a
// comment, a blank line, a length shorter than its keys and events out of order. The last test
// uses small texts of its own, one fault in each.
constexpr const char* kWalk =
    "\xEF\xBB\xBFkz9clip 1\r\n"
    "# a walk\r\n"
    "name Walk Cycle\r\n"
    "length 1.5\r\n"
    "wrap loop\r\n"
    "\r\n"
    "curve localPosition.x upper body/left arm\r\n"
    "key 0 0\r\n"
    "key 2 10\r\n"
    "curve _Alpha .\r\n"
    "key 0.5 1e-3\r\n"
    "event 1.5 Step\r\n"
    "event 0.25 PlayEffect hand r\r\n";

TEST(ClipFileTest, ReadsEveryItem) {
    // The second argument is only a fallback name: the file's own name line wins.
    auto clip = ClipFile::Parse(kWalk, "walk.anim");
    EXPECT_EQ(clip->name, "Walk Cycle");
    EXPECT_EQ(clip->wrapMode, WrapMode::Loop);
    EXPECT_DOUBLE_EQ(clip->length, 2);  // grown to the last key
    ASSERT_EQ(clip->curves.size(), 2u);
    // The path is the rest of the line, so it may hold spaces.
    EXPECT_EQ(clip->curves[0].path, "upper body/left arm");
    EXPECT_EQ(clip->curves[0].property, "localPosition.x");
    // Linear between keys: 0.5 of 2 s is a quarter of the way from 0 to 10.
    EXPECT_FLOAT_EQ(clip->curves[0].Evaluate(0.5), 2.5f);
    // A dot in the file stands for the empty path, the animated object itself.
    EXPECT_EQ(clip->curves[1].path, "");
    EXPECT_FLOAT_EQ(clip->curves[1].keys[0].value, 0.001f);
    ASSERT_EQ(clip->events.size(), 2u);  // sorted by time
    EXPECT_EQ(clip->events[0].functionName, "PlayEffect");
    EXPECT_EQ(clip->events[0].stringParameter, "hand r");
    EXPECT_EQ(clip->events[1].functionName, "Step");
    EXPECT_EQ(clip->events[1].stringParameter, "");

    auto unnamed = ClipFile::Parse("kz9clip 1\n", "idle");
    EXPECT_EQ(unnamed->name, "idle");
    EXPECT_EQ(unnamed->wrapMode, WrapMode::Once);
}

TEST(ClipFileTest, WrittenFormReadsBackTheSame) {
    auto clip = ClipFile::Parse(kWalk);
    // Added straight to the clip, past the parser, so Normalize runs before writing.
    clip->curves[0].keys.push_back({2.5, 0.1f});
    clip->Normalize();
    std::string text = ClipFile::Write(*clip);
    auto again = ClipFile::Parse(text, "other");
    // Comparing the two texts covers whatever the writer puts out, not just the fields checked
    // below.
    EXPECT_EQ(ClipFile::Write(*again), text);
    EXPECT_EQ(again->name, "Walk Cycle");
    // EXPECT_EQ rather than EXPECT_FLOAT_EQ: 0.1f has no short exact decimal form, so a writer
    // that dropped needed digits would fail here.
    EXPECT_EQ(again->curves[0].keys.back().value, 0.1f);  // floats exactly
    EXPECT_EQ(again->curves[1].path, "");
    EXPECT_EQ(again->events[0].stringParameter, "hand r");
}

TEST(ClipFileTest, FaultsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines count from 1, the header included. The number cases cover forms that C's strtod would
    // take, such as nan, inf and 0x1, and 1e39, which fits a double but exceeds the float maximum
    // of about 3.4e38.
    const Case cases[] = {
        {"", "a.anim:1: the first line must be"},
        {"kz9clip 2\n", "a.anim:1: the first line"},
        {"kz9clip 1\nkey 0 1\n", "a.anim:2: a key before any curve"},
        {"kz9clip 1\ncurve localPosition.x arm\nkey 1 0\nkey 0.5 1\n", "a.anim:4: key times must not go back"},
        {"kz9clip 1\ncurve x .\nkey -1 0\n", "a.anim:3: a key time must not be negative"},
        {"kz9clip 1\ncurve x .\nkey 0 nan\n", "a.anim:3: bad key value \"nan\""},
        {"kz9clip 1\ncurve x .\nkey 0 1e39\n", "a.anim:3: a key value out of float range"},
        {"kz9clip 1\ncurve x .\nkey 0 1 2\n", "a.anim:3: text after the key's value"},
        {"kz9clip 1\ncurve x .\nkey 0x1 1\n", "a.anim:3: bad key time"},
        {"kz9clip 1\nlength inf\n", "a.anim:2: bad length"},
        {"kz9clip 1\nlength -2\n", "a.anim:2: the length must not be negative"},
        {"kz9clip 1\nwrap pingpong\n", "a.anim:2: the wrap mode is"},
        {"kz9clip 1\nname a\nname b\n", "a.anim:3: a second name line"},
        {"kz9clip 1\ncurve\n", "a.anim:2: a curve needs a property"},
        {"kz9clip 1\nevent 1\n", "a.anim:2: an event needs a function name"},
        {"kz9clip 1\nevent -1 Step\n", "a.anim:2: an event time must not be negative"},
        {"kz9clip 1\nbones 3\n", "a.anim:2: unknown line \"bones\""},
        {"kz9clip 1\nname a\rb\n", "a.anim:2: control characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ClipFile::Parse(c.text, "", "a.anim");
            // Reached only when Parse returns without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ClipFileError& e) {
            // rfind from position 0 can match only at the start, so the message must begin with
            // the expected text and may go on after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    std::string many = "kz9clip 1\n";
    // The <= makes one curve more than kMaxCurves.
    for (std::size_t i = 0; i <= ClipFile::kMaxCurves; ++i) many += "curve x .\n";
    EXPECT_THROW(ClipFile::Parse(many), ClipFileError);
}

}  // namespace
}  // namespace kz9::engine
