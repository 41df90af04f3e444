// GetWebData for every load type, on success and failure, with and without XOR, and the failure
// texts and records it makes; paths resolved to the download folder or the package.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "engine/assets/AssetArchive.h"
#include "engine/graphics/Texture.h"
#include "engine/web/WebRequest.h"
#include "scripting/MainLua.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "support/ContentFixture.h"

namespace kz9 {
namespace {

using LoadType = UpdateWork::LoadType;
using test::Bytes;
using test::ToBytes;

// Takes the bytes by value and returns the changed copy. XOR undoes itself, so one helper serves
// both directions: with key 0x5a the letter r, 0x72, becomes 0x28, and the same key turns 0x28
// back into 0x72.
Bytes Xored(Bytes bytes, std::uint8_t key) {
    for (auto& b : bytes) b ^= key;
    return bytes;
}

// Runs single requests to their end against the loopback server and looks at what GetWebData makes
// of them. The service is created directly, not as a component of a game object, so each test
// calls its methods itself.
class UpdateWorkDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.InstallDevice();
        work = std::make_shared<UpdateWork>();
        probe.Start();
    }
    void TearDown() override { probe.Stop(); }

    // Takes one path through the whole cycle: build, send, wait, evaluate. The load type and the
    // XOR flag go into both the request and the evaluation and must agree. GetWebData releases the
    // request, so each call needs a new one.
    UpdateWork::WebData Evaluate(const std::string& path, LoadType type, bool isXor, int msgType) {
        auto request = work->GetWebRequest(fx.server.Url(path), type, isXor, false, 60);
        request->Send();
        test::FinishRequest(*request);
        auto data = work->GetWebData(request, type, isXor, msgType);
        EXPECT_TRUE(request->disposed()) << "GetWebData releases the request";
        return data;
    }

    test::ContentFixture fx;
    std::shared_ptr<UpdateWork> work;
    test::StartUpProbe probe;
};

TEST_F(UpdateWorkDataTest, EveryLoadTypeOnSuccessAndFailure) {
    // The files below are encoded with this key, and FirstUtil::XorKey gets the same value before
    // the first request. A different value there would make the XOR rows fail.
    constexpr std::uint8_t key = 0x5a;
    const Bytes picture = ToBytes(engine::Texture2D(3, 5).EncodeToPNG());
    const Bytes archive = test::MakeArchive({{"hello.txt", "hi"}});
    const Bytes scripts = test::MakeScriptArchive({{"First.FirstLua", "x = 1"}, {"Game.Main", "y = 2"}});
    fx.ContentFile("text.txt", "plain text");
    fx.ContentFile("text.xor", Xored(ToBytes("secret text"), key));
    fx.ContentFile("pic.png", picture);
    fx.ContentFile("pic.xor", Xored(picture, key));
    fx.ContentFile("not-a-picture.png", "nope");
    fx.ContentFile("arch.ab", archive);
    fx.ContentFile("arch.xor", Xored(archive, key));
    fx.ContentFile("scripts.ab", scripts);
    fx.ContentFile("garbage.ab", "not an archive at all");
    // Stored encoded and used by three rows: Byte with XOR gives "raw", Byte without XOR gives
    // none, and OriginBytes gives the stored bytes unchanged.
    fx.ContentFile("raw.bin", Xored(ToBytes("raw"), key));
    FirstUtil::XorKey = key;

    using Check = std::function<void(const UpdateWork::WebData&)>;
    auto isNone = [](const UpdateWork::WebData& d) { EXPECT_TRUE(std::holds_alternative<std::monostate>(d)); };
    auto isText = [](std::string want) {
        return Check([want](const UpdateWork::WebData& d) {
            // The ASSERT returns from this lambda only, before std::get could throw on the wrong
            // alternative. The remaining rows of the table still run.
            ASSERT_TRUE(std::holds_alternative<std::string>(d));
            EXPECT_EQ(std::get<std::string>(d), want);
        });
    };
    auto isFlag = [](bool want) {
        return Check([want](const UpdateWork::WebData& d) {
            ASSERT_TRUE(std::holds_alternative<bool>(d));
            EXPECT_EQ(std::get<bool>(d), want);
        });
    };
    auto isBytes = [](Bytes want) {
        return Check([want](const UpdateWork::WebData& d) {
            ASSERT_TRUE(std::holds_alternative<Bytes>(d));
            EXPECT_EQ(std::get<Bytes>(d), want);
        });
    };
    auto isPicture = [](const UpdateWork::WebData& d) {
        auto* t = std::get_if<UpdateWork::TexturePtr>(&d);
        // Tests two things: that the variant holds a texture pointer, and that the pointer is not
        // null. Width 3 and height 5 differ, so swapped sizes would show.
        ASSERT_TRUE(t && *t);
        EXPECT_EQ((*t)->width(), 3);
        EXPECT_EQ((*t)->height(), 5);
    };
    auto isArchive = [](const UpdateWork::WebData& d) {
        auto* a = std::get_if<UpdateWork::ArchivePtr>(&d);
        ASSERT_TRUE(a && *a);
        // The archive was made with "hello.txt", yet the asset is asked for without its extension.
        EXPECT_TRUE((*a)->Contains("hello"));
    };

    struct Case {
        const char* name;
        const char* path;
        LoadType type;
        bool isXor;
        Check check;
        // Kept apart from the value check, because the value alone does not tell the failures
        // apart: a file that is no archive and a missing file both give false for Lua, but only
        // the missing one leaves a record.
        bool recorded;  // a 1001 record is expected
    };
    const Case cases[] = {
        {"Text", "/text.txt", LoadType::Text, false, isText("plain text"), false},
        {"Text with XOR", "/text.xor", LoadType::Text, true, isText("secret text"), false},
        {"Text failed gives empty text", "/missing.txt", LoadType::Text, false, isText(""), true},
        {"TextOrNull", "/text.txt", LoadType::TextOrNull, false, isText("plain text"), false},
        {"TextOrNull failed gives none", "/missing.txt", LoadType::TextOrNull, false, isNone, true},
        {"Texture", "/pic.png", LoadType::Texture, false, isPicture, false},
        {"Texture with XOR", "/pic.xor", LoadType::Texture, true, isPicture, false},
        {"Texture of no picture", "/not-a-picture.png", LoadType::Texture, false, isNone, true},
        {"AssetArchive", "/arch.ab", LoadType::AssetArchive, false, isArchive, false},
        {"AssetArchive with XOR", "/arch.xor", LoadType::AssetArchive, true, isArchive, false},
        {"AssetArchive failed", "/missing.ab", LoadType::AssetArchive, false, isNone, true},
        {"Lua", "/scripts.ab", LoadType::Lua, false, isFlag(true), false},
        {"Lua of no archive", "/garbage.ab", LoadType::Lua, false, isFlag(false), false},
        {"Lua failed", "/missing.ab", LoadType::Lua, false, isFlag(false), true},
        {"Byte with XOR", "/raw.bin", LoadType::Byte, true, isBytes(ToBytes("raw")), false},
        {"Byte without XOR is a failure", "/raw.bin", LoadType::Byte, false, isNone, true},
        {"OriginBytes", "/raw.bin", LoadType::OriginBytes, false, isBytes(Xored(ToBytes("raw"), key)), false},
        {"unknown type", "/text.txt", static_cast<LoadType>(9), false, isNone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the records of the row before; otherwise one failed row would make the next
        // successful one look recorded.
        probe.Clear();
        c.check(Evaluate(c.path, c.type, c.isXor, 1001));
        EXPECT_EQ(probe.HasRecord(1001), c.recorded) << probe.Describe();
    }
    // For Lua the returned value is only a flag. The scripts themselves arrive in this static
    // table, under their full names.
    EXPECT_TRUE(MainLua::LuaDic.count("First.FirstLua"));
    EXPECT_TRUE(MainLua::LuaDic.count("Game.Main"));
}

TEST_F(UpdateWorkDataTest, FailureTextsAndRecordTypes) {
    // The extra header is there to be found again in the failure text, which lists the response
    // headers one per line.
    fx.server.Route("/key.txt", test::Answer(404, "gone", {{"X-Trace", "t1"}}));
    const std::string url = fx.server.Url("/key.txt");

    Evaluate("/key.txt", LoadType::TextOrNull, false, 9996);
    // An ASSERT, because the next line indexes the first record and must not run on an empty list.
    ASSERT_EQ(probe.Records().size(), 1u) << probe.Describe();
    const auto record = probe.Records()[0];
    EXPECT_EQ(record.type, 9996);
    // rfind with position 0 tests for a prefix. The text after "errorInfo:" is left open here, and
    // the parts after it are searched for separately.
    EXPECT_EQ(record.text.rfind("MainHost Download Error:\nurl:" + url + "\nerrorInfo:", 0), 0u) << record.text;
    EXPECT_NE(record.text.find("\nresponseCode:404\nResponseHeaders:\n"), std::string::npos) << record.text;
    EXPECT_NE(record.text.find("X-Trace:t1\n"), std::string::npos) << record.text;

    // The message type chooses the first line of the text, so the same failed request reads
    // differently for each host it was meant for.
    const std::pair<int, const char*> keyLines[] = {{9993, "BakHostServerList Download Error:\n"},
                                                    {9994, "BakHost Download Error:\n"},
                                                    {9995, "MainHostServerList Download Error:\n"}};
    for (const auto& [type, line] : keyLines) {
        probe.Clear();
        Evaluate("/key.txt", LoadType::Text, false, type);
        EXPECT_TRUE(probe.HasRecord(type, line)) << probe.Describe();
    }

    probe.Clear();
    // A type without a heading of its own gets the general form, which starts with the address.
    Evaluate("/key.txt", LoadType::Text, false, 1002);
    EXPECT_TRUE(probe.HasRecord(1002, url + " download error: ")) << probe.Describe();

    probe.Clear();
    Evaluate("/key.txt", LoadType::Text, false, 0);
    EXPECT_TRUE(probe.Records().empty()) << "message type 0 records nothing";
}

TEST_F(UpdateWorkDataTest, ResolvesTheDownloadFolderFirstThenThePackageWithReplacements) {
    FirstUtil::Platform = "Android";
    // The keys are the names callers ask for, without the platform folder; the values are the
    // names used inside the package.
    FirstResource::FirstResReplaceDic["gameDefine.txt"] = "gd_0042.txt";
    FirstResource::FirstResReplaceDic["ui/hero.ab"] = "ui/h_77.ab";
    const std::string packaged = FirstUtil::GetPackagedPathNoTarget();
    bool isLocal = false;

    // Nothing has been downloaded yet, so the package answers, and under the replaced name.
    EXPECT_EQ(work->GetPathNoTarget("gameDefine.txt", isLocal), packaged + "gd_0042.txt");
    EXPECT_TRUE(isLocal);
    fx.data.Write("out/gameDefine.txt", "id = x");
    // Once the file exists in the download folder it wins, under its plain name: replacements
    // apply to the package only. The flag was true before this call, so it has to be cleared and
    // not merely left alone.
    EXPECT_EQ(work->GetPathNoTarget("gameDefine.txt", isLocal), "file://" + FirstUtil::OutDir + "gameDefine.txt");
    EXPECT_FALSE(isLocal);

    // The ".ab" ending is added first and the list is searched for "ui/hero.ab". The true argument
    // then puts the platform folder in front, which gives "Android/ui/h_77.ab".
    EXPECT_EQ(UpdateWork::GetAbPath("ui/hero", isLocal, true), packaged + "Android/ui/h_77.ab");
    EXPECT_TRUE(isLocal);
    // With false the platform folder is left out, and a name that is not in the list stays as it
    // is.
    EXPECT_EQ(UpdateWork::GetAbPath("lua_first", isLocal, false), packaged + "lua_first.ab");
    fx.data.Write("out/Android/ui/hero.ab", "x");
    EXPECT_EQ(UpdateWork::GetAbPath("ui/hero", isLocal, true), "file://" + FirstUtil::OutDir + "Android/ui/hero.ab");
    EXPECT_FALSE(isLocal);
}

}  // namespace
}  // namespace kz9
