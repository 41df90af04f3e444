/*
 * Checks the start-up helpers against zlib, hand-worked values and files in a temporary folder.
 * Pure functions (line splitting, formatting, checksums) run as plain tests, while those that
 * touch files, settings or the device profile run on a fixture whose folder stands behind OutDir
 * and OutTmpPath. Much of what is tested is static state: a test sets FirstUtil's fields,
 * BuildSettings or the device profile, calls a helper, then reads back the fields, the files or
 * the console lines. The exit tests add a player, so that a quit becomes a request they can
 * inspect and its order against the removal of out/ can be checked.
 */
#include "startup/FirstUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "base/CompositeFormat.h"
#include "startup/FirstResource.h"
#include "startup/StartupFilesFixture.h"

namespace kz9::test {
namespace {

namespace fs = std::filesystem;
using engine::LogChannel;

// The span borrows the characters of the view, so the text has to outlive it; the literals passed
// here do. A terminating zero is not part of it.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using FirstUtilTest = StartupFilesTest;

// Either break character ends a piece, and empty pieces are dropped, so it makes no difference
// whether CRLF is read as one break or two. Between "a" and "b" in "a\r\n\r\nb" there are only
// empty pieces, which leaves two lines. Nothing is trimmed: a line of two blanks survives.
TEST(FirstUtilLines, SplitsAtEveryLineBreakAndDropsEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\n\n  \n", {"  "}},  // blanks are not empty
    };
    for (const auto& c : cases) EXPECT_EQ(FirstUtil::ReadAllLines(c.text), c.lines) << c.text;
}

TEST(FirstUtilFormat, PlaceholdersBracesAndMissingArguments) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"WriteBuff: {0} ok!", {"a.txt"}, "WriteBuff: a.txt ok!"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"{0:F1}MB", {"12.5"}, "12.5MB"},
        {"{2} stays", {"a"}, "{2} stays"},
        {"open { brace", {"a"}, "open { brace"},
        // An index too long for any argument stays as written; it never wraps onto one.
        {"{18446744073709551616}", {"a"}, "{18446744073709551616}"},
        {"{36893488147419103232}|{00000000000000000000001}", {"a", "b"}, "{36893488147419103232}|b"},
    };
    // Arguments are texts, so the F1 in {0:F1} has no effect and "12.5" goes in as it is. The long
    // indexes are 2^64 and 2^65, which would both become 0 in 64-bit arithmetic and wrongly pick
    // "a". Length alone must not decide either: 23 digits that are zeros up to a final 1 still
    // mean argument 1.
    for (const auto& c : cases) EXPECT_EQ(CompositeFormat(c.format, c.args), c.out) << c.format;
}

TEST(FirstUtilCrc, MatchesZlibOverSizesAndAlignments) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> data(70000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (std::size_t size : {0u, 1u, 3u, 15u, 64u, 1000u, 65536u, 69999u}) {
        // Starting at offset 1 takes the data off its natural alignment, which a checksum that
        // reads whole words has to cope with. The largest size, 69999, ends exactly at the last of
        // the 70000 bytes.
        auto part = std::span<const std::uint8_t>(data).subspan(1, size);
        EXPECT_EQ(FirstUtil::CRC32(part), crc32(0, part.data(), static_cast<uInt>(part.size())))
            << size;
    }
    EXPECT_EQ(FirstUtil::CRC32(Bytes("123456789")), 0xCBF43926u);  // the CRC-32 check value
}

TEST(FirstUtilCrc, TableIsTheReflectedPolynomial) {
    auto table = FirstUtil::MakeCRC32Table();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    // Entry 128 is the polynomial itself: 0x80 is shifted right seven times before its bit reaches
    // the lowest place, and the eighth step then shifts it out and XORs the polynomial into zero.
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(FirstUtilCrc, TextHasNoLeadingZeros) {
    // Find inputs whose checksum has leading zero digits and compare with the unpadded zlib text.
    int found = 0;
    // About one checksum in 256 has a zero top byte, so three hits are expected within the first
    // thousand or so inputs. The upper limit only keeps a broken search from running on, and the
    // count after the loop reports it.
    for (std::uint32_t i = 0; found < 3 && i < 2000000; ++i) {
        // The four bytes are the loop counter's own memory. Their order depends on the machine,
        // but zlib and CRC32string get the same bytes, so the comparison holds either way.
        auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&i), 4);
        std::uint32_t crc = crc32(0, bytes.data(), 4);
        // Below 0x01000000 the number has at most six hex digits, hence the check for fewer than
        // seven characters. Text padded to eight digits would fail both checks.
        if (crc >= 0x01000000u) continue;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%x", crc);
        std::string text = FirstUtil::CRC32string(bytes);
        EXPECT_EQ(text, expected);
        EXPECT_LT(text.size(), 7u);
        ++found;
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(FirstUtil::CRC32string(Bytes("123456789")), "cbf43926");
}

TEST_F(FirstUtilTest, CrcOfAFileAndOfAMissingFile) {
    auto file = dir.Write("x.bin", "123456789");
    EXPECT_EQ(FirstUtil::CRC32file(file.string()), "cbf43926");
    // A missing file gives an empty text instead of an exception, so a caller can tell it from the
    // checksum of a file that was read.
    EXPECT_EQ(FirstUtil::CRC32file((dir / "none.bin").string()), "");
}

TEST_F(FirstUtilTest, MaskTwiceRestoresAndKeepsTheSeed) {
    std::vector<std::uint8_t> data(1031);
    std::mt19937 rng(9);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    auto masked = data;
    FirstUtil::_MaskData(masked);
    // The first four bytes are the seed and stay in plain form. The second pass reads the same
    // seed from the masked data, produces the same stream and so undoes the first; if the seed
    // were masked too, the data could not be restored.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4, masked.begin()));
    EXPECT_NE(masked, data);
    FirstUtil::_MaskData(masked);
    EXPECT_EQ(masked, data);

    std::vector<std::uint8_t> tiny{1, 2, 3};
    // Three bytes are too few to hold a seed, so the data is left alone.
    FirstUtil::_MaskData(tiny);
    EXPECT_EQ(tiny, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(FirstUtilTest, MaskFollowsTheGeneratorOfTheSettings) {
    engine::BuildSettings::Set("assets.maskMultiplier", "3");
    engine::BuildSettings::Set("assets.maskIncrement", "1");
    // seed 1: s = 4 for bytes 4..7, then 13 for bytes 8..11
    std::vector<std::uint8_t> data{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0};
    // The seed bytes 1, 0, 0, 0 read as 1 with the lowest byte first. Each step is s * 3 + 1,
    // giving 4 and then 13, and each result covers four bytes. Both values fit in one byte, so
    // only bytes 4 and 8 change: 0 becomes 4 and 0xFF becomes 0xF2.
    FirstUtil::_MaskData(data);
    engine::BuildSettings::Reset();
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0, 0xFF ^ 13, 0, 0, 0}));
}

TEST_F(FirstUtilTest, XorHelpers) {
    std::vector<std::uint8_t> data{0x00, 0x5A, 0xFF};
    FirstUtil::SimpleXor(data, 0x5A);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x5A, 0x00, 0xA5}));

    const std::string text = "update_url=http://cdnres.example/ 中文";
    std::string once = FirstUtil::SimpleStringXor(text);
    EXPECT_NE(once, text);
    EXPECT_EQ(once[0], static_cast<char>('u' ^ engine::BuildSettings::GetInt("startup.stringXorKey")));
    // XOR with the same key is its own inverse, so one function both hides and restores the text.
    // The Chinese characters make the round trip cover bytes above 0x7F as well.
    EXPECT_EQ(FirstUtil::SimpleStringXor(once), text);
}

TEST_F(FirstUtilTest, XorKeyComesFromTheBuildSettings) {
    EXPECT_EQ(FirstUtil::XorKey, 0);
    engine::BuildSettings::Set("startup.xorKey", "90");
    // The key is a static that was loaded earlier, so a changed setting shows only after
    // ResetStatics reads it again.
    FirstUtil::ResetStatics();
    EXPECT_EQ(FirstUtil::XorKey, 90);
    engine::BuildSettings::Set("startup.xorKey", "300");  // not a byte: refused, 0 kept
    FirstUtil::ResetStatics();
    // The refused 300 leads back to the default 0, not to the 90 loaded before it.
    EXPECT_EQ(FirstUtil::XorKey, 0);
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "startup.xorKey"));
    engine::BuildSettings::Reset();
}

TEST_F(FirstUtilTest, PackagedPathsAndReplacements) {
    // The replacements must be in place before the table below is built, because its initializers
    // already call the path functions. Only the file name is exchanged, so lua_first.ab becomes
    // f9.bin but stays under Android/, and a name without an entry, such as version.txt, is used
    // unchanged.
    FirstResource::FirstResReplaceDic["gameDefine.txt"] = "a1b2.bin";
    FirstResource::FirstResReplaceDic["lua_first.ab"] = "f9.bin";
    struct Case {
        std::string got, want;
    } cases[] = {
        {FirstUtil::GetPackagedPathNoTarget(), "jar:file:///pkg/app.zip!/assets/"},
        {FirstUtil::GetPackagedPath(), "jar:file:///pkg/app.zip!/assets/Android/"},
        {FirstUtil::GetPackagedPathABLoad(), "jar:file:///pkg/app.zip!/assets/Android/"},
        {FirstUtil::GetPackagedPathNoTargetReplace("gameDefine.txt"), "jar:file:///pkg/app.zip!/assets/a1b2.bin"},
        {FirstUtil::GetPackagedPathNoTargetReplace("version.txt"), "jar:file:///pkg/app.zip!/assets/version.txt"},
        {FirstUtil::GetPackagedPathReplace("lua_first.ab"), "jar:file:///pkg/app.zip!/assets/Android/f9.bin"},
        {FirstUtil::GetPackagedPathABLoadReplace("ui/x.ab"), "jar:file:///pkg/app.zip!/assets/Android/ui/x.ab"},
        {FirstUtil::OutDir, dir.str() + "/out/"},
        {FirstUtil::OutTmpPath, dir.str() + "/out_tmp/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

    // Cached at first use: a later package path does not change them.
    engine::Device::Profile().packagePath = "/other.zip";
    EXPECT_EQ(FirstUtil::GetPackagedPath(), "jar:file:///pkg/app.zip!/assets/Android/");
}

TEST_F(FirstUtilTest, TextAndBytesReplaceTheFile) {
    // The old text has 14 bytes and the new one 8, so a write that did not truncate the file would
    // leave "longer" behind it.
    auto file = dir.Write("out/firstVersion.txt", "old-and-longer");
    FirstUtil::WriteOutText(file.string(), "ab12 中");
    EXPECT_EQ(ReadFile(file), "ab12 中");
    std::vector<std::uint8_t> bytes{0, 1, 2};
    FirstUtil::WriteAllBytes(file.string(), bytes);
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "WriteBuff: " + file.string() + " ok!"));
}

TEST_F(FirstUtilTest, FileFailuresAreLoggedNotRaised) {
    auto missing = (dir / "no/such/folder/x.txt").string();
    FirstUtil::WriteOutText(missing, "x");
    FirstUtil::WriteAllBytes(missing, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(engine::Console::Lines(LogChannel::Exception).size(), 2u);
    EXPECT_FALSE(engine::Console::Contains(LogChannel::Info, "WriteBuff"));

    // Missing and empty are different answers: no value for a file that cannot be read, an empty
    // text for one that has no content. Line ends come back unchanged.
    EXPECT_EQ(FirstUtil::ReadAllText(missing), std::nullopt);
    EXPECT_EQ(FirstUtil::ReadAllText(dir.Write("e.txt", "").string()), "");
    EXPECT_EQ(FirstUtil::ReadAllText(dir.Write("t.txt", "a\r\nb").string()), "a\r\nb");
}

TEST_F(FirstUtilTest, CreateDirectoryBuildsParentsAndReportsFailureInItsOwnWords) {
    FirstUtil::CreateDirectory((dir / "a/b/c/").string());
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // Only the folders above the last path part are made; the file name itself must not turn into
    // a folder.
    FirstUtil::CreateFileDirectory((dir / "d/e/f.txt").string());
    EXPECT_TRUE(fs::is_directory(dir / "d/e"));
    EXPECT_FALSE(fs::exists(dir / "d/e/f.txt"));

    dir.Write("file", "x");  // a file where a folder should go
    FirstUtil::CreateDirectory((dir / "file/sub").string());
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "创建" + (dir / "file/sub").string() + "的时候报错了："));
}

TEST_F(FirstUtilTest, MessageBufferIsWrittenWholeAndNeverCleared) {
    fs::create_directories(FirstUtil::OutDir);
    FirstUtil::AppendLine("one");
    FirstUtil::WriteMsg();
    FirstUtil::AppendLine("two");
    FirstUtil::WriteMsg();
    // Each WriteMsg replaces the file with the whole buffer. If it appended instead, "one" would
    // appear twice; if the buffer were cleared, only "two" would be left.
    EXPECT_EQ(ReadFile(FirstUtil::OutDir + "testmsg.txt"), "one\ntwo\n");
}

TEST_F(FirstUtilTest, WriteLogOnlyWhenLoggingIsOn) {
    FirstUtil::WriteLog("Create out dir {0}", {"1.0.3"});
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "Create out dir 1.0.3"));
    FirstUtil::WriteLog("{0} kept as written");  // no args: no formatting
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "{0} kept as written"));
    // Earlier lines are dropped so that the last check can ask for a console with nothing in it.
    engine::Console::Clear();
    FirstUtil::IsShowLog = false;
    FirstUtil::WriteLog("hidden {0}", {"x"});
    EXPECT_TRUE(engine::Console::Lines().empty());
}

// Adds a player on a manual clock, so ExitApp's quit can be read from quitRequested and exitCode.
// The download folder gets files at two depths, which means its removal has to be recursive.
class FirstUtilExitTest : public StartupFilesTest {
protected:
    void SetUp() override {
        StartupFilesTest::SetUp();
        player = std::make_unique<engine::Player>(std::make_shared<engine::ManualClock>());
        dir.Write("out/lua_first.ab", "x");
        dir.Write("out/Android/ui.ab", "y");
    }
    void TearDown() override {
        player.reset();
        StartupFilesTest::TearDown();
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(FirstUtilExitTest, ExitAppRemovesTheDownloadFolderOnlyWhenAsked) {
    FirstUtil::ExitApp(false);
    EXPECT_TRUE(player->quitRequested());
    EXPECT_EQ(player->exitCode(), 0);
    EXPECT_TRUE(fs::exists(dir / "out/Android/ui.ab"));

    // The player was already asked to quit by the first call, yet the folder must still go. Only
    // out/ is removed; the folder above it stays.
    FirstUtil::ExitApp(true);
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_TRUE(fs::exists(dir.path()));
}

// A quit moment that still writes to out/ runs before the folder goes, so nothing partial is left
// for the next launch to take for a package change.
TEST_F(FirstUtilExitTest, DownloadFolderGoesAfterTheQuitMoments) {
    struct WritesOnQuit : engine::Component {
        void OnApplicationQuit() override { FirstUtil::WriteOutText(FirstUtil::OutDir + "quit.txt", "late"); }
    };
    engine::GameObject::Create("Writer")->AddComponent<WritesOnQuit>();
    FirstUtil::ExitApp(true);
    EXPECT_TRUE(player->quitRequested());
    EXPECT_FALSE(fs::exists(dir / "out")) << "out/ left with what the quit moment wrote";
}

TEST_F(FirstUtilExitTest, ExitHandlerTakesOverFromThePlayer) {
    int calls = 0;
    // A handler replaces only the quit request. The removal of the download folder is still done
    // by ExitApp itself.
    FirstUtil::ExitHandler = [&] { ++calls; };
    FirstUtil::ExitApp(true);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(player->quitRequested());
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(FirstUtilExitTest, ReleaseAndExitWaitsForTheSdkAnswer) {
    std::function<void()> answer;
    FirstUtil::ReleaseInvoker = [&](std::function<void()> done) { answer = std::move(done); };
    FirstUtil::ReleaseAndExit(true);
    // Calling an empty std::function throws, so the test stops here if ReleaseAndExit never handed
    // over its callback. Until that callback runs, neither the quit nor the removal may happen;
    // the flag passed to ReleaseAndExit has to survive until then.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(player->quitRequested());
    EXPECT_TRUE(fs::exists(dir / "out"));
    answer();
    EXPECT_TRUE(player->quitRequested());
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(FirstUtilTest, LanguageFromTheDeviceAndTheDefault) {
    struct Case {
        const char* defaultLang;
        const char* device;
        const char* lang;
    } cases[] = {
        {"en", "ChineseTraditional", "cn"}, {"en", "Chinese", "cn"},     {"en", "German", "ge"},
        {"en", "Thai", "th"},               {"en", "Vietnamese", "vn"},  {"en", "Russian", "en"},
        {"eu", "ChineseSimplified", "cn"},  {"eu", "German", "en"},      {"ru", "Russian", "ru"},
        {"ru", "Chinese", "cn"},            {"ru", "Thai", "en"},        {"cn", "ChineseTraditional", "en"},
        {"tw", "Chinese", "en"},
    };
    // The default language decides which device languages count. With "en", Chinese, German, Thai
    // and Vietnamese are recognised but Russian is not; "eu" knows Chinese but not German; "ru"
    // knows Russian and Chinese. The remaining rows end in "en", even Chinese devices under "cn"
    // and "tw".
    for (const auto& c : cases) {
        FirstUtil::DefaultLang = c.defaultLang;
        engine::Device::Profile().language = c.device;
        // A value that no row expects, so a SetLang that left the field untouched would be
        // noticed.
        FirstUtil::CurrLang = "xx";
        FirstUtil::SetLang();
        EXPECT_EQ(FirstUtil::CurrLang, c.lang) << c.defaultLang << " " << c.device;
    }
}

TEST_F(FirstUtilTest, StoredLanguageAndTheLanguageFilePath) {
    struct Case {
        const char* stored;
        const char* lang;
    } cases[] = {{"th", "th"}, {"vn", "vn"}, {"cn", "cn"}, {"ru", "ru"}, {"ge", "ge"},
                 {"eu", "en"}, {"en", "en"}, {"TH", "en"}, {"", "en"}};
    for (const auto& c : cases) {
        // The match is exact and case-sensitive, so "TH" falls back to "en" like an unknown or
        // empty value.
        FirstUtil::CheckLang(c.stored);
        EXPECT_EQ(FirstUtil::CurrLang, c.lang) << c.stored;
    }

    FirstUtil::CurrLang = "th";
    EXPECT_EQ(FirstUtil::GetFirstLangPath(), "FirstLang.txt");  // single-language package
    FirstUtil::IsMultLang = true;
    EXPECT_EQ(FirstUtil::GetFirstLangPath(), "Langs/th/FirstLang.txt");
    // Chinese uses the file at the top level even in a multi-language package; only the "th" case
    // above goes through Langs/.
    FirstUtil::CurrLang = "cn";
    EXPECT_EQ(FirstUtil::GetFirstLangPath(), "FirstLang.txt");

    FirstUtil::SetCurrLangFile("ui/login.ab");
    EXPECT_EQ(FirstUtil::CurrLangDic, (std::map<std::string, int>{{"ui/login.ab", 1}}));
}

}  // namespace
}  // namespace kz9::test
