// kz9 pack clips: every .anim file checked and stored in its written form; a broken one stops the
// pack with its file and line and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipFile.h"
#include "engine/assets/AssetArchive.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {
namespace fs = std::filesystem;

TEST(PackClipsTest, StoresCheckedClipsAndRefusesBrokenOnes) {
    test::TempDir dir;
    dir.Write("clips/hero/walk.anim", "kz9clip 1\r\nwrap loop\r\ncurve localPosition.x arm\r\nkey 0 0\r\nkey 1 2\r\n");
    dir.Write("clips/idle.anim", "kz9clip 1\nname Idle\nevent 0.5 PlayEffect head\n");
    dir.Write("clips/notes.txt", "not a clip");
    auto out = dir / "clips.ab";
    auto r = test::RunKz9({"pack", "clips", (dir / "clips").string(), out.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("2 clips"), std::string::npos) << r.out;
    auto archive = engine::AssetArchive::OpenFile(out.string());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->List().size(), 2u);
    auto walk = archive->LoadText("hero/walk.anim");
    ASSERT_TRUE(walk);
    auto clip = engine::ClipFile::Parse(walk->text(), "walk");
    EXPECT_EQ(clip->name, "walk");  // named after its file
    EXPECT_EQ(clip->wrapMode, engine::WrapMode::Loop);
    EXPECT_FLOAT_EQ(clip->curves.at(0).Evaluate(0.5), 1);
    EXPECT_EQ(walk->text(), engine::ClipFile::Write(*clip));  // the written form
    EXPECT_EQ(engine::ClipFile::Parse(archive->LoadText("idle.anim")->text())->events.at(0).stringParameter, "head");

    dir.Write("clips/broken.anim", "kz9clip 1\ncurve localPosition.x .\nkey 1 0\nkey 0 1\n");
    auto out2 = dir / "again.ab";
    r = test::RunKz9({"pack", "clips", (dir / "clips").string(), out2.string()});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("broken.anim:4: key times must not go back"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out2));
}

}  // namespace
}  // namespace kz9
