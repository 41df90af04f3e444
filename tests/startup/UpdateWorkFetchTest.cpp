// Fetches that run their own routine: the encrypted CDN filter list with its entity tag and local
// cache, and the scripts' simple fetch with its own load-type numbering.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/assets/AssetArchive.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Texture.h"
#include "engine/web/WebRequest.h"
#include "net/CryptoUtil.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "support/ContentFixture.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

namespace kz9 {
namespace {

using test::Bytes;
using test::ToBytes;

// The download service alone: the start-up sequence is not started.
class ServiceOnly : public UpdateWork {
public:
    // Takes the place of the base's Awake, so adding the component in SetUp does not set off the
    // start-up steps.
    void Awake() override {}
    void Update() override {}
};

// Holds what the callback delivered. The status starts at -1, which is none of the values checked
// here (0 failed, 1 received, 2 unchanged), so an answer that never came cannot pass for a real
// one.
struct CdnAnswer {
    int status = -1;
    std::string text;
    std::optional<std::string> tag;
};

// These fetches are routines that go on from frame to frame, so the service has to be a component
// in a running engine and the tests have to step it while the server answers.
class UpdateWorkFetchTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        fx.InstallDevice();
        probe.Start();
        work = engine::GameObject::Create("Downloader")->AddComponent<ServiceOnly>();
    }
    void TearDown() override {
        probe.Stop();
        test::EngineTest::TearDown();
    }

    // Takes key and IV from the same place as the program, so the tests hold no copy of them.
    std::string Encrypted(const std::string& plain) const {
        const auto k = CryptoUtil::FilterKeyIv();
        return CryptoUtil::AESEncrypte(plain, k.key, k.iv);
    }
    // Turns the callback into a return value by stepping the engine until it arrives. If it does
    // not come in time, the check fails and the answer keeps its -1. The callback writes to locals
    // of this function, so it must not be waited for anywhere else.
    CdnAnswer Fetch(const std::string& url, const std::string& savePath, const std::string& tag) {
        CdnAnswer answer;
        bool called = false;
        work->GetCDNFilterString(
            url,
            [&](int status, const std::string& text, const std::optional<std::string>& t) {
                answer = {status, text, t};
                called = true;
            },
            savePath, tag);
        EXPECT_TRUE(StepUntil(test::WhileServing([&] { return called; }), 600));
        return answer;
    }

    test::ContentFixture fx;
    test::StartUpProbe probe;
    std::shared_ptr<ServiceOnly> work;
};

TEST_F(UpdateWorkFetchTest, CdnListIsDecryptedCachedAndRevalidatedWithItsEntityTag) {
    // The last three bytes are one character in UTF-8, so the text also has to come through
    // decryption byte for byte beyond ASCII.
    const std::string plain = "badword1\nbadword2\n\xE4\xB8\xAD";
    const std::string cipher = Encrypted(plain);
    fx.ContentFile("cdn/filter.bin", cipher);
    const std::string url = fx.server.Url("/cdn/filter.bin");
    const std::string cache = (fx.data / "cache/filter.bin").string();

    // The empty tag stands for a first fetch. The server must then see no If-None-Match value,
    // since there is nothing to compare with.
    const CdnAnswer first = Fetch(url, cache, "");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.text, plain);
    // Has to stop the test on failure, because the tag is dereferenced for the second fetch.
    ASSERT_TRUE(first.tag.has_value());
    EXPECT_FALSE(first.tag->empty());
    EXPECT_EQ(test::ReadFile(cache), cipher) << "the cache keeps the list as received";
    EXPECT_EQ(fx.server.LastRequest()->Header("If-None-Match"), "");

    // A second save path, since the first file already exists and could not show whether the
    // unchanged answer wrote anything.
    const std::string untouched = (fx.data / "cache/second.bin").string();
    const CdnAnswer again = Fetch(url, untouched, *first.tag);
    EXPECT_EQ(fx.server.LastRequest()->Header("If-None-Match"), *first.tag);
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.text, "");
    EXPECT_FALSE(again.tag.has_value());
    EXPECT_FALSE(fs::exists(untouched)) << "an unchanged list writes nothing";

    int localStatus = -1;
    std::string localText;
    // Reading the cache needs no stepping: the callback has run by the time the call returns, and
    // the stored cipher text is decrypted on the way.
    work->GetLocalCDNFilterString(cache, [&](int s, const std::string& t) { localStatus = s, localText = t; });
    EXPECT_EQ(localStatus, 1);
    EXPECT_EQ(localText, plain);
    work->GetLocalCDNFilterString(untouched, [&](int s, const std::string& t) { localStatus = s, localText = t; });
    // The variable still held 1 from the first read, so 0 proves that the callback also runs for a
    // missing file.
    EXPECT_EQ(localStatus, 0);
    EXPECT_EQ(localText, "");
}

TEST_F(UpdateWorkFetchTest, CdnListFailuresGiveStatusZeroOrNoCallback) {
    const CdnAnswer missing = Fetch(fx.server.Url("/cdn/none.bin"), "", "");
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.text, "");
    EXPECT_TRUE(probe.Records().empty()) << "the list fetch records nothing: " << probe.Describe();

    // A list that cannot be decrypted ends the routine before its callback.
    fx.ContentFile("cdn/damaged.bin", "seventeen bytes!!");
    // The body is 17 bytes long, which is not a multiple of AES's 16-byte block, so decryption has
    // to fail.
    bool called = false;
    work->GetCDNFilterString(fx.server.Url("/cdn/damaged.bin"),
                             [&](int, const std::string&, const std::optional<std::string>&) { called = true; }, "", "");
    // There is no callback to wait for, so the end is recognised from outside: the server has seen
    // its second request (none.bin was the first) and no request is active. The five frames after
    // that give a late callback the chance to show itself.
    StepUntil(test::WhileServing([&] { return fx.server.RequestCount() >= 2 && engine::WebRequest::ActiveCount() == 0; }), 600);
    StepFrames(5);
    EXPECT_FALSE(called);
}

TEST_F(UpdateWorkFetchTest, SimpleFetchUsesItsOwnNumbering) {
    const Bytes picture = ToBytes(engine::Texture2D(2, 3).EncodeToPNG());
    const Bytes archive = test::MakeArchive({{"hero.txt", "brave"}});
    fx.ContentFile("w/t.txt", "hello");
    fx.ContentFile("w/p.png", picture);
    fx.ContentFile("w/a.ab", archive);

    struct Case {
        const char* name;
        std::string path;
        int loadType;
        std::function<void(const UpdateWork::WebData&)> check;
    };
    const Case cases[] = {
        {"1 text", "/w/t.txt", 1, [](auto& d) { EXPECT_EQ(std::get<std::string>(d), "hello"); }},
        {"2 bytes", "/w/t.txt", 2, [](auto& d) { EXPECT_EQ(std::get<Bytes>(d), ToBytes("hello")); }},
        {"3 picture", "/w/p.png", 3, [](auto& d) { EXPECT_EQ(std::get<UpdateWork::TexturePtr>(d)->height(), 3); }},
        {"4 archive", "/w/a.ab", 4, [](auto& d) { EXPECT_TRUE(std::get<UpdateWork::ArchivePtr>(d)->Contains("hero")); }},
        {"other numbers give none", "/w/t.txt", 0,
         [](auto& d) { EXPECT_TRUE(std::holds_alternative<std::monostate>(d)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional tells "not called yet" from "called with none"; the row with number 0 needs
        // that difference.
        std::optional<UpdateWork::WebData> got;
        std::string gotPath;
        const std::string url = fx.server.Url(c.path);
        work->LoadHttpAssetByWWW(url, c.loadType, [&](const UpdateWork::WebData& d, const std::string& p) {
            got = d;
            gotPath = p;
        });
        ASSERT_TRUE(StepUntil(test::WhileServing([&] { return got.has_value(); }), 600));
        EXPECT_EQ(gotPath, url);
        c.check(*got);
    }

    std::optional<UpdateWork::WebData> failed;
    const std::string missing = fx.server.Url("/w/missing.txt");
    work->LoadHttpAssetByWWW(missing, 1, [&](const UpdateWork::WebData& d, const std::string&) { failed = d; });
    ASSERT_TRUE(StepUntil(test::WhileServing([&] { return failed.has_value(); }), 600));
    // A failed fetch hands over the same empty value as an unknown number. The 3006 record with
    // the address is what names the failure.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*failed));
    EXPECT_TRUE(probe.HasRecord(3006, "Error Path:" + missing + "||Error Msg:")) << probe.Describe();
}

}  // namespace
}  // namespace kz9
