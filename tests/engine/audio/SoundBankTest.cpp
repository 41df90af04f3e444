// Sound banks: the manifest's rules, folder and packed banks alike, decoding of the three formats,
// and a broken sound refused with its name.
#include <gtest/gtest.h>

#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/AssetArchive.h"
#include "engine/audio/AudioError.h"
#include "engine/audio/AudioFixture.h"
#include "engine/audio/SoundBank.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {
namespace fs = std::filesystem;
using namespace engine;

// Runs fn and returns the message of its AudioError, or an empty string when nothing was thrown.
// No expected fragment occurs in an empty string, so a missing error fails the check that follows.
// Exceptions of other types pass through.
std::string Thrown(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const AudioError& e) {
        return e.what();
    }
    return "";
}

TEST(BankManifestTest, ReadsEventsWithDefaults) {
    auto events = ParseBankManifest(R"({"events": [
        {"path": "event:/UI/Click", "file": "ui/click.wav"},
        {"path": "event:/Amb/Wind", "file": "wind.ogg", "loop": true, "volume": 0.5,
         "minDistance": 2, "maxDistance": 40, "fadeOut": 1.5}]})", "ui");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, "event:/UI/Click");
    EXPECT_EQ(events[0].file, "ui/click.wav");
    // The first event leaves out the optional keys and shows their defaults; the second sets them
    // all. Values such as 0.5 and 1.5 are exact in binary, so the floats can be compared for
    // equality.
    EXPECT_FALSE(events[0].loop);
    EXPECT_EQ(events[0].volume, 1.f);
    EXPECT_EQ(events[0].minDistance, 1.f);
    EXPECT_EQ(events[0].maxDistance, 20.f);
    EXPECT_TRUE(events[1].loop);
    EXPECT_EQ(events[1].volume, 0.5f);
    EXPECT_EQ(events[1].minDistance, 2.f);
    EXPECT_EQ(events[1].maxDistance, 40.f);
    EXPECT_EQ(events[1].fadeOut, 1.5f);
}

TEST(BankManifestTest, RefusesBadManifestsNamingTheFault) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each manifest breaks one rule, and the fragment must occur in the message. Some fragments
    // also ask for the place of the event, as in events[0], or for its path, as in (event:/A).
    const Case cases[] = {
        {"{", "not JSON"},
        {"[]", "is a JSON object"},
        {R"({"events": {}})", "\"events\" is missing or not an array"},
        {R"({"evnts": []})", "unknown key \"evnts\""},
        {R"({"events": [{"file": "a.wav"}]})", "events[0]: no \"path\""},
        {R"({"events": [{"path": "UI/Click", "file": "a.wav"}]})", "does not start with event:/"},
        {R"({"events": [{"path": "event:/A"}]})", "(event:/A): no \"file\""},
        {R"({"events": [{"path": "event:/A", "file": "../a.wav"}]})", "not a path inside the bank"},
        {R"({"events": [{"path": "event:/A", "file": "/etc/a.wav"}]})", "not a path inside the bank"},
        {R"({"events": [{"path": "event:/A", "file": "a.wav", "loop": 1}]})", "\"loop\" is not true or false"},
        {R"({"events": [{"path": "event:/A", "file": "a.wav", "volume": -1}]})", "\"volume\" is out of range"},
        {R"({"events": [{"path": "event:/A", "file": "a.wav", "minDistance": 5, "maxDistance": 2}]})",
         "maxDistance is below minDistance"},
        {R"({"events": [{"path": "event:/A", "file": "a.wav", "pitch": 2}]})", "unknown key \"pitch\""},
        {R"({"events": [{"path": "event:/A", "file": "a.wav"}, {"path": "event:/A", "file": "b.wav"}]})",
         "event:/A is listed twice"},
    };
    for (const auto& c : cases) {
        std::string error = Thrown([&] { ParseBankManifest(c.json, "ui"); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
        // rfind from position 0 can only match at the start, so 0 means that the message begins
        // with the bank name and the manifest file.
        EXPECT_EQ(error.rfind("ui: bank.json", 0), 0u) << error;
    }
}

TEST(SoundBankTest, DecodesWavFlacAndOggAlike) {
    for (SoundFormat format : {SoundFormat::Wav, SoundFormat::Flac, SoundFormat::Ogg}) {
        for (int channels : {1, 2}) {
            // 44100 Hz is not the Tone default of 48000, so a decoder that assumed that rate would
            // fail here.
            Tone tone{0.5, 440, 0.5f, channels, 44100, format};
            SoundData d = DecodeSound(MakeSound(tone), "tone");
            EXPECT_EQ(d.channels, channels);
            EXPECT_EQ(d.sampleRate, 44100);
            EXPECT_NEAR(d.seconds(), 0.5, 0.01) << static_cast<int>(format);
            // A full-scale sine peaks at the amplitude: the decoder keeps the level.
            int peak = 0;
            for (auto s : d.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
            // On the 16-bit scale a tone at 0.5 should peak near 16384; the tolerance of 0.03
            // leaves about 983 steps for the lossy Vorbis coding.
            EXPECT_NEAR(peak / 32768.0, 0.5, 0.03) << static_cast<int>(format);
        }
    }
}

TEST(SoundBankTest, SilenceThatPacksSmallDecodesWhole) {
    for (SoundFormat format : {SoundFormat::Flac, SoundFormat::Ogg}) {
        auto bytes = MakeSound({4.0, 440, 0.f, 2, 48000, format});
        // 4 s of stereo are 384000 samples, but the file must be under 24000 bytes. The length of
        // a sound can't be judged from its file size, and a limit based on that would cut this one
        // short.
        ASSERT_LT(bytes.size(), 4u * 48000 / 8);  // under one bit a sample
        EXPECT_NEAR(DecodeSound(bytes, "quiet").seconds(), 4.0, 0.01) << static_cast<int>(format);
    }
}

TEST(SoundBankTest, RefusesFilesThatAreNotSound) {
    std::vector<std::uint8_t> text(200, 'x');
    auto wav = MakeSound({});
    // The RIFF header takes 12 bytes and the next chunk's header 8, so 20 bytes end before the
    // format fields.
    std::vector<std::uint8_t> header(wav.begin(), wav.begin() + 20);  // cut inside the header
    EXPECT_EQ(Thrown([&] { DecodeSound(text, "bank ui: junk.wav"); }).rfind("bank ui: junk.wav: not a readable sound file", 0), 0u);
    EXPECT_EQ(Thrown([&] { DecodeSound(header, "cut.wav"); }).rfind("cut.wav: ", 0), 0u);
    EXPECT_EQ(Thrown([&] { DecodeSound({}, "empty.wav"); }).rfind("empty.wav: ", 0), 0u);
}

// The parameter picks the source: false opens the folder, true packs the same folder in memory
// first. Both must then pass the same checks.
class BankSourceTest : public ::testing::TestWithParam<bool> {};

// The same bank as a folder and packed: events, lazy decoding, broken sounds named.
TEST_P(BankSourceTest, FolderAndPackedBanksReadTheSame) {
    TempDir tmp;
    // One good sound, one of 64 junk bytes and one listed without a file. The bank still opens,
    // because faults in sounds come up only when a sound is asked for.
    auto dir = WriteBankFolder(tmp / "ui", R"({"events": [
        {"path": "event:/UI/Click", "file": "click.wav"},
        {"path": "event:/UI/Broken", "file": "broken.wav"},
        {"path": "event:/UI/Gone", "file": "gone.wav"}]})",
                               {{"click.wav", MakeSound({0.1})}, {"broken.wav", std::vector<std::uint8_t>(64, 7)}});
    std::unique_ptr<SoundBank> bank;
    if (GetParam()) {
        ArchiveWriter w;
        w.AddFolder(dir);
        bank = SoundBank::FromBytes(w.ToBytes(), "ui", "ui.bank");
    } else {
        bank = SoundBank::Open(dir, "ui");
    }
    ASSERT_EQ(bank->events().size(), 3u);
    const auto* click = bank->Find("event:/UI/Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(bank->Find("event:/UI/Nope"), nullptr);
    EXPECT_FALSE(bank->IsDecoded("click.wav"));  // opening reads the manifest only
    EXPECT_NEAR(bank->Sound(*click).seconds(), 0.1, 1e-3);
    EXPECT_TRUE(bank->IsDecoded("click.wav"));

    std::string broken = Thrown([&] { bank->Sound(*bank->Find("event:/UI/Broken")); });
    EXPECT_EQ(broken.rfind("bank ui: broken.wav: not a readable sound file", 0), 0u) << broken;
    std::string gone = Thrown([&] { bank->Sound(*bank->Find("event:/UI/Gone")); });
    EXPECT_NE(gone.find("gone.wav: no such file in the bank"), std::string::npos) << gone;
    // DecodeAll reaches the bad sounds as well, so it has to throw; which one it names is left
    // open.
    EXPECT_NE(Thrown([&] { bank->DecodeAll(); }), "");
}

// Gives the two cases readable names in place of the indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Sources, BankSourceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Folder"; });

TEST(SoundBankTest, MissingOrUnreadableBanksAreNamed) {
    TempDir tmp;
    EXPECT_NE(Thrown([&] { SoundBank::Open(tmp / "nope.bank", "nope"); }).find("nope.bank: no such bank"), std::string::npos);
    auto junk = tmp.Write("junk.bank", "not a zip");
    EXPECT_NE(Thrown([&] { SoundBank::Open(junk, "junk"); }).find("junk.bank: not a packed bank"), std::string::npos);
    fs::create_directories(tmp / "empty");
    EXPECT_NE(Thrown([&] { SoundBank::Open(tmp / "empty", "empty"); }).find("bank.json: no such file"), std::string::npos);
}

// A packed bank whose entry `name` declares `size` uncompressed bytes in both of its zip headers.
std::vector<std::uint8_t> WithDeclaredSize(std::vector<std::uint8_t> zip, const std::string& name, std::uint32_t size) {
    // Zip numbers are stored low byte first: 07 00 is 7, the length of the name big.wav.
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(zip[at] | zip[at + 1] << 8); };
    int patched = 0;
    // 46 bytes is the fixed part of a central directory header, the longer of the two kinds, so
    // the fixed fields read below lie inside the data.
    for (std::size_t i = 0; i + 46 < zip.size(); ++i) {
        if (zip[i] != 'P' || zip[i + 1] != 'K') continue;
        std::size_t sizeAt = 0, nameAt = 0, nameLen = 0;
        // A local header has the size at 22, the name length at 26 and the name at 30; a central
        // one has them at 24, 28 and 46. Other PK records are skipped.
        if (zip[i + 2] == 3 && zip[i + 3] == 4) sizeAt = i + 22, nameLen = u16(i + 26), nameAt = i + 30;
        else if (zip[i + 2] == 1 && zip[i + 3] == 2) sizeAt = i + 24, nameLen = u16(i + 28), nameAt = i + 46;
        else continue;
        // The bound is checked before the name is built, so a chance PK pair in the packed data
        // can't lead to a read past the end.
        if (nameAt + nameLen > zip.size() || std::string(zip.begin() + nameAt, zip.begin() + nameAt + nameLen) != name) continue;
        // Low byte first again: 0xFFFFFFFE becomes FE FF FF FF.
        for (int b = 0; b < 4; ++b) zip[sizeAt + b] = static_cast<std::uint8_t>(size >> (8 * b));
        ++patched;
    }
    // One local and one central header: with only one of them changed, the mismatch could cause
    // the refusal in place of the size.
    EXPECT_EQ(patched, 2) << name;
    return zip;
}

// A few hundred bytes must not make the host reserve gigabytes for one entry.
TEST(SoundBankTest, PackedEntryDeclaringGigabytesIsRefused) {
    TempDir tmp;
    auto dir = WriteBankFolder(tmp / "big", R"({"events": [{"path": "event:/Big/Hit", "file": "big.wav"}]})",
                               {{"big.wav", MakeSound({0.01})}});
    ArchiveWriter w;
    w.AddFolder(dir);
    // 0xFFFFFFFE is just under 4 GiB and stays clear of 0xFFFFFFFF, which sends zip readers to the
    // zip64 field for the real size. The bank opens, and the entry is refused only when its sound
    // is asked for.
    auto bank = SoundBank::FromBytes(WithDeclaredSize(w.ToBytes(), "big.wav", 0xFFFFFFFEu), "big", "big.bank");
    std::string error = Thrown([&] { bank->Sound(*bank->Find("event:/Big/Hit")); });
    EXPECT_EQ(error, "bank big: big.bank: big.wav: larger than the largest file a bank may hold");
}

TEST(SoundBankTest, PackBankKeepsOnlyTheNamedSoundsAndRefusesBrokenOnes) {
    TempDir tmp;
    auto dir = WriteBankFolder(tmp / "ui", R"({"events": [
        {"path": "event:/UI/Click", "file": "click.flac"}, {"path": "event:/UI/Again", "file": "click.flac"}]})",
                               {{"click.flac", MakeSound({.format = SoundFormat::Flac})}, {"notes.txt", {'h', 'i'}}});
    // Both events name the same file, which must end up in the pack once.
    auto packed = SoundBank::FromBytes(PackBank(dir), "ui", "ui.bank");
    EXPECT_EQ(packed->events().size(), 2u);
    EXPECT_GT(packed->Sound(packed->events()[0]).frames(), 0u);
    // What went in: the manifest and the one sound, not the notes.
    auto listing = AssetArchive::OpenMemory(PackBank(dir));
    ASSERT_TRUE(listing);
    std::vector<std::string> entries;
    for (const auto& a : listing->List()) entries.push_back(a.entry);
    EXPECT_EQ(entries, (std::vector<std::string>{"bank.json", "click.flac"}));

    // Writes over the same folder, so click.flac is now 100 junk bytes. PackBank has to find that
    // out while packing, before a bank exists.
    WriteBankFolder(dir, R"({"events": [{"path": "event:/UI/Click", "file": "click.flac"}]})",
                    {{"click.flac", std::vector<std::uint8_t>(100, 1)}});
    std::string error = Thrown([&] { PackBank(dir); });
    EXPECT_NE(error.find("click.flac: not a readable sound file"), std::string::npos) << error;
}

}  // namespace
}  // namespace kz9::test
