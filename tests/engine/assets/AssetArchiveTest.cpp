/*
 * Builds small archives in memory and reads them back through AssetArchive, from a file and from a
 * buffer, to pin down naming, kinds, loading, unloading and refusals. ArchiveWriter makes the
 * bytes, and the masked case passes them through MaskArchive and MaskData before opening. The last
 * tests hold AssetArchive and ReadPackageEntry to the same entry size limit. That limit lives in
 * BuildSettings, which is shared by the whole process, so those tests reset it before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Picture.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/web/PackageReader.h"
#include "support/TempDir.h"

namespace kz9::engine {
namespace {
using test::TempDir;

// A plain literal ends at its first zero byte when it becomes a string_view, so data with zeros
// needs an explicit length, as the font entry in SampleArchive has.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// One asset of every kind, plus a picture entry that is not a picture.
std::vector<std::uint8_t> SampleArchive() {
    ArchiveWriter w;
    w.Add("First.FirstLua.lua", Bytes("\xEF\xBB\xBFreturn 1"));
    w.Add("config/table.csv", Bytes("a,b\n1,2\n"));
    w.Add("ui/bg.png", test::MakePng(3, 2, 0x00FF00FFu, 0xFF0000FFu));
    w.Add("ui/photo.jpg", test::MakeJpeg(8, 8, 0x808080FFu));
    w.Add("ui/broken.png", Bytes("not a picture"));
    w.Add("panel.tmpl", Bytes(R"({"name":"Panel","children":[{"name":"Label"}]})"));
    w.Add("fonts/main.ttf", Bytes(std::string_view("\x00\x01\x00\x00font", 8)));
    w.Add("README", Bytes("plain"));
    return w.ToBytes();
}

// The parameter picks the way of opening, so each test below runs once per way and must give the
// same results.
class AssetArchiveTest : public ::testing::TestWithParam<bool> {
protected:
    // Opened from a file (param true) or from memory.
    std::shared_ptr<AssetArchive> Open() {
        std::string error;
        std::shared_ptr<AssetArchive> a;
        if (GetParam()) {
            auto file = dir.Write("sample.ab", SampleArchive());
            a = AssetArchive::OpenFile(file.string(), &error);
        } else {
            a = AssetArchive::OpenMemory(SampleArchive(), 0, &error);
        }
        EXPECT_TRUE(a) << error;
        return a;
    }
    TempDir dir;
};

TEST_P(AssetArchiveTest, ListsAssetsByNameAndKind) {
    auto a = Open();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->List().size(), 8u);
    std::vector<std::string> pictures;
    for (auto& i : a->List(AssetKind::Picture)) pictures.push_back(i.name);
    // The list is in name order, not the order of adding, and names lose their extension. The
    // broken picture is listed too, because its kind does not depend on its bytes being decodable.
    EXPECT_EQ(pictures, (std::vector<std::string>{"ui/bg", "ui/broken", "ui/photo"}));
    ASSERT_TRUE(a->Find("First.FirstLua"));
    EXPECT_EQ(a->Find("First.FirstLua")->kind, AssetKind::Text);
    EXPECT_EQ(a->Find("panel")->kind, AssetKind::Template);
    EXPECT_EQ(a->Find("fonts/main")->kind, AssetKind::Font);
    EXPECT_EQ(a->Find("README")->kind, AssetKind::Text);
    EXPECT_TRUE(a->Contains("bg"));  // last path part
    // The short form matches the last part after a slash. The leading part of a dotted script name
    // is not a match.
    EXPECT_FALSE(a->Contains("First"));
}

TEST_P(AssetArchiveTest, LoadsEachKind) {
    auto a = Open();
    ASSERT_TRUE(a);
    auto script = a->LoadText("First.FirstLua");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->text(), "return 1");  // byte-order mark dropped
    // The raw bytes keep the mark: 3 bytes plus the 8 of "return 1".
    EXPECT_EQ(script->bytes().size(), 11u);
    EXPECT_EQ(a->LoadText("First.FirstLua"), script) << "a second load gives the same object";

    auto bg = a->LoadPicture("ui/bg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->width(), 3);
    EXPECT_EQ(bg->height(), 2);
    // Opposite corners hold different colours, so a picture read in upside down would fail here.
    EXPECT_EQ(bg->PixelRGBA(0, 0), 0xFF0000FFu);
    EXPECT_EQ(bg->PixelRGBA(2, 1), 0x00FF00FFu);
    auto photo = a->LoadPicture("photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width(), 8);

    auto font = a->LoadFont("fonts/main");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->bytes().size(), 8u);
    auto tmpl = a->LoadTemplate("panel");
    ASSERT_TRUE(tmpl);
    EXPECT_NE(tmpl->json().find("Label"), std::string::npos);

    EXPECT_FALSE(a->LoadText("ui/bg")) << "asked for the wrong kind";
    EXPECT_FALSE(a->Load("missing"));
    EXPECT_FALSE(a->LoadPicture("ui/broken"));
    EXPECT_NE(a->lastError().find("ui/broken"), std::string::npos);
    // The script, the table and the README, which has no extension and counts as text.
    EXPECT_EQ(a->LoadAll(AssetKind::Text).size(), 3u);
}

TEST_P(AssetArchiveTest, UnloadKeepsOrDestroysLoadedObjects) {
    auto a = Open();
    ASSERT_TRUE(a);
    auto kept = a->LoadText("config/table");
    auto pic = a->LoadPicture("ui/bg");
    // Unloading with false closes the archive for further loads but leaves objects already handed
    // out usable, with their data intact.
    a->Unload(false);
    EXPECT_TRUE(a->unloaded());
    EXPECT_FALSE(a->LoadText("README"));
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->text(), "a,b\n1,2\n");
    EXPECT_EQ(pic->pixels().size(), 3u * 2 * 4);

    // The first archive can load nothing more, so the destroying variant needs a fresh one. There,
    // even an object the caller still holds is marked destroyed and loses its bytes.
    auto b = Open();
    auto gone = b->LoadText("config/table");
    b->Unload(true);
    EXPECT_TRUE(gone->IsDestroyed());
    EXPECT_TRUE(gone->bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, AssetArchiveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(AssetArchiveOpen, BadDataIsAnErrorNotACrash) {
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto truncated = SampleArchive();
    // A zip keeps its directory at the end, so cutting off the second half removes it.
    truncated.resize(truncated.size() / 2);
    for (auto& c : std::vector<Case>{{"empty", {}}, {"text", Bytes("hello, not a zip")}, {"truncated", truncated}}) {
        std::string error;
        EXPECT_FALSE(AssetArchive::OpenMemory(c.bytes, 0, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        auto file = dir.Write(std::string(c.what) + ".ab", c.bytes);
        // Cleared so that the message from the memory case cannot satisfy the check on the file
        // case.
        error.clear();
        EXPECT_FALSE(AssetArchive::OpenFile(file.string(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(AssetArchive::OpenFile((dir / "absent.ab").string(), &error));
    EXPECT_NE(error.find("absent.ab"), std::string::npos);
    // The second argument, 4, is larger than the two-byte buffer, which must give an error and not
    // a read past the end.
    EXPECT_FALSE(AssetArchive::OpenMemory(Bytes("ab"), 4, &error));
}

TEST(AssetArchiveOpen, MaskedScriptArchiveRoundTrip) {
    TempDir dir;
    dir.Write("scripts/First/FirstLua.lua", "require 'First.Boot'");
    dir.Write("scripts/First/Boot.lua", "x = 1");
    dir.Write("scripts/notes.txt", "not a script");
    ArchiveWriter w;
    // The text file is not counted. Script paths become dotted names, so First/Boot.lua is found
    // as First.Boot.
    EXPECT_EQ(w.AddScripts(dir / "scripts"), 2u);
    auto plain = w.ToBytes();
    auto masked = MaskArchive(plain, 0xA1B2C3D4u);
    EXPECT_FALSE(AssetArchive::OpenMemory(masked)) << "masked bytes are not a zip";
    // This undoes the mask but leaves the four seed bytes in front of the zip data. OpenUnmasked
    // is given the buffer in that state.
    MaskData(masked);
    auto a = AssetArchive::OpenUnmasked(masked);
    ASSERT_TRUE(a);
    std::vector<std::string> names;
    for (auto& i : a->List()) names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"First.Boot", "First.FirstLua"}));
    EXPECT_EQ(a->LoadText("First.FirstLua")->text(), "require 'First.Boot'");
}

TEST(ArchiveWriter, SameInputSameBytesAndBadNamesRefused) {
    auto a = SampleArchive();
    // Equal input must give equal bytes, so nothing that changes between runs, such as the current
    // time, may get into the archive.
    EXPECT_EQ(a, SampleArchive());
    ArchiveWriter w;
    w.Add("x.txt", Bytes("1"));
    EXPECT_THROW(w.Add("x.txt", Bytes("2")), std::runtime_error);
    // Refused names are the empty one, an absolute path, those that climb out of the root, and a
    // directory. In "a/../../b" the first step up only returns to the root and the second leaves
    // it.
    for (const char* bad : {"", "/abs.txt", "../up.txt", "a/../../b", "dir/"})
        EXPECT_THROW(w.Add(bad, Bytes("1")), std::runtime_error) << bad;
    ArchiveWriter empty;
    auto e = AssetArchive::OpenMemory(empty.ToBytes());
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->List().empty());
}

}  // namespace
}  // namespace kz9::engine

namespace kz9::engine {
namespace {

// An entry's declared size comes from outside: a size above the limit is refused before anything
// is reserved, and so is an entry whose bytes run past it. The package reader keeps the same limit.
class ArchiveEntrySizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings left over from another test could change the limit that the expected messages
        // quote.
        BuildSettings::Reset();
        Console::SetEcho(false);
    }
    void TearDown() override {
        BuildSettings::Reset();
        Console::SetEcho(true);
    }
    TempDir dir;
};

TEST_F(ArchiveEntrySizeTest, AnEntryDeclaringFourGibibytesIsRefused) {
    // 119 bytes whose one entry, "big.txt", declares 4 GiB.
    auto bytes = test::ReadBytes(KZ9_SOURCE_DIR "/fuzz/regressions/archive/archive-declares-4gib-entry.zip");
    for (bool fromFile : {false, true}) {
        std::string error;
        auto a = fromFile ? AssetArchive::OpenFile(dir.Write("big.ab", bytes).string(), &error)
                          : AssetArchive::OpenMemory(bytes, 0, &error);
        // Opening succeeds, since the oversized entry is refused when it is read. An archive with
        // one such entry can still be opened and listed.
        ASSERT_TRUE(a) << error;
        EXPECT_FALSE(a->ReadBytes("big"));
        // The limit quoted is the default, 256 MiB. The declared size is just under 2^32, so it
        // must not be narrowed to a signed 32-bit value before the comparison.
        EXPECT_NE(a->lastError().find("big.txt: declares 4294967294 bytes, above the entry size limit of 268435456"),
                  std::string::npos)
            << a->lastError();
        EXPECT_FALSE(a->LoadText("big"));
    }
    std::string error;
    auto package = dir.Write("app.zip", bytes);
    // The package reader takes the entry's full name with its extension, where the archive above
    // takes "big".
    EXPECT_FALSE(ReadPackageEntry({package.string(), "big.txt"}, &error));
    EXPECT_NE(error.find("above the entry size limit"), std::string::npos) << error;
}

TEST_F(ArchiveEntrySizeTest, TheLimitIsASettingAndSmallerEntriesStillRead) {
    std::vector<std::uint8_t> big(200000, 'a'), small(1000, 'b');  // `big` compresses to a few hundred bytes
    ArchiveWriter w;
    w.Add("big.txt", big);
    w.Add("small.txt", small);
    auto bytes = w.ToBytes();
    auto package = dir.Write("app.zip", bytes);
    // The limit of 100000 lies between the two entries. It applies to the size after
    // decompression, as the big entry's compressed bytes would fit easily.
    BuildSettings::Set("assets.maxEntryBytes", "100000");
    auto a = AssetArchive::OpenMemory(bytes);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ReadBytes("small"), small);
    EXPECT_FALSE(a->ReadBytes("big"));
    EXPECT_NE(a->lastError().find("declares 200000 bytes"), std::string::npos) << a->lastError();
    std::string error;
    EXPECT_EQ(ReadPackageEntry({package.string(), "small.txt"}, &error), small) << error;
    EXPECT_FALSE(ReadPackageEntry({package.string(), "big.txt"}, &error));
    EXPECT_FALSE(ReadPackageEntry({package.string(), "absent.txt"}, &error));
    // An exact comparison: the message replaces the one from the refused entry before it.
    EXPECT_EQ(error, "no entry absent.txt in " + package.string());
    // Under the default limit the whole entry reads, growing past what was reserved from the
    // compressed size.
    BuildSettings::Reset();
    // The same open archive now reads the entry it refused earlier, so the limit is looked up at
    // each read and not fixed on opening.
    EXPECT_EQ(a->ReadBytes("big"), big);
    EXPECT_EQ(ReadPackageEntry({package.string(), "big.txt"}, &error), big) << error;
}

}  // namespace
}  // namespace kz9::engine
