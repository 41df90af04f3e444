// The content tools, run as the kz9 command: pack, crc, publish and serve.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Crc32.h"
#include "engine/assets/Picture.h"
#include "engine/audio/SoundBank.h"
#include "engine/web/WebRequest.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

extern char** environ;

namespace kz9 {
namespace {
namespace fs = std::filesystem;
using engine::AssetArchive;
using engine::AssetKind;
using test::TempDir;


std::map<std::string, AssetKind> Listing(const std::shared_ptr<AssetArchive>& a) {
    std::map<std::string, AssetKind> m;
    for (auto& i : a->List()) m[i.name] = i.kind;
    return m;
}

std::shared_ptr<engine::WebRequest> Fetch(const std::string& url, const std::string& ifNoneMatch = {}) {
    auto rq = engine::WebRequest::Get(url);
    rq->set_timeout(10);
    if (!ifNoneMatch.empty()) rq->SetRequestHeader("If-None-Match", ifNoneMatch);
    rq->Send();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rq->IsDone() && std::chrono::steady_clock::now() < until) engine::WebRequest::PumpAll(5);
    return rq;
}

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("scripts/First/FirstLua.lua", "require 'First.Boot'");
        dir.Write("scripts/First/Boot.lua", "boot = true");
        dir.Write("scripts/readme.txt", "not a script");
    }
    TempDir dir;
};

TEST_F(ToolsTest, PackScriptsPlainAndMasked) {
    auto plainFile = dir / "plain.ab";
    auto maskedFile = dir / "masked.ab";
    auto r = test::RunKz9({"pack", "scripts", (dir / "scripts").string(), plainFile.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    r = test::RunKz9({"pack", "scripts", (dir / "scripts").string(), maskedFile.string(), "--mask"});
    ASSERT_EQ(r.code, 0) << r.out;

    auto plain = AssetArchive::OpenFile(plainFile.string());
    ASSERT_TRUE(plain);
    EXPECT_EQ(Listing(plain), (std::map<std::string, AssetKind>{{"First.Boot", AssetKind::Text},
                                                                {"First.FirstLua", AssetKind::Text}}));
    EXPECT_EQ(plain->LoadText("First.FirstLua")->text(), "require 'First.Boot'");

    auto masked = test::ReadBytes(maskedFile);
    auto plainBytes = test::ReadBytes(plainFile);
    ASSERT_EQ(masked.size(), plainBytes.size() + 4);
    EXPECT_FALSE(AssetArchive::OpenMemory(masked, 4));
    engine::MaskData(masked);
    EXPECT_TRUE(std::equal(plainBytes.begin(), plainBytes.end(), masked.begin() + 4));
    auto opened = AssetArchive::OpenUnmasked(masked);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->LoadText("First.Boot")->text(), "boot = true");
}

TEST_F(ToolsTest, PackArchiveAndPackage) {
    dir.Write("art/ui/bg.png", test::MakePng(2, 2, 0xFFFFFFFFu, 0x000000FFu));
    dir.Write("art/panel.tmpl", R"({"name":"Panel"})");
    dir.Write("art/table.txt", "t");
    auto r = test::RunKz9({"pack", "archive", (dir / "art").string(), (dir / "art.ab").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    auto a = AssetArchive::OpenFile((dir / "art.ab").string());
    ASSERT_TRUE(a);
    EXPECT_EQ(Listing(a), (std::map<std::string, AssetKind>{
                              {"panel", AssetKind::Template}, {"table", AssetKind::Text}, {"ui/bg", AssetKind::Picture}}));
    EXPECT_EQ(a->LoadPicture("bg")->width(), 2);

    dir.Write("pkg/version.txt", "1.0.0");
    fs::create_directories(dir / "pkg/Android");
    fs::copy_file(dir / "art.ab", dir / "pkg/Android/art.ab");
    auto zip = dir / "app.zip";
    r = test::RunKz9({"pack", "package", (dir / "pkg").string(), zip.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    // The package is what jar URLs read.
    auto version = Fetch("jar:file://" + zip.string() + "!/assets/version.txt");
    EXPECT_EQ(version->text(), "1.0.0");
    auto archive = Fetch("jar:file://" + zip.string() + "!/assets/Android/art.ab");
    ASSERT_TRUE(archive->succeeded()) << archive->error();
    ASSERT_TRUE(archive->archive());
    EXPECT_TRUE(archive->archive()->Contains("panel"));
}

TEST_F(ToolsTest, PackRefusesBadInput) {
    TempDir empty;
    auto out = dir / "x.ab";
    auto r = test::RunKz9({"pack", "scripts", empty.str(), out.string()});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("no .lua files"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    r = test::RunKz9({"pack", "archive", (dir / "absent").string(), out.string()});
    EXPECT_NE(r.code, 0);
}

TEST_F(ToolsTest, PackBankWritesWhatTheMixerLoadsAndRefusesBrokenSounds) {
    auto out = dir / "UI.bank";
    auto r = test::RunKz9({"pack", "bank", KZ9_SOURCE_DIR "/examples/demo/sounds/UI", out.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("UI.bank: 1 events"), std::string::npos) << r.out;
    auto bank = engine::SoundBank::Open(out, "UI");
    ASSERT_NE(bank->Find("event:/UI/Click"), nullptr);
    EXPECT_GT(bank->Sound(*bank->Find("event:/UI/Click")).frames(), 0u);

    dir.Write("broken/bank.json", R"({"events": [{"path": "event:/UI/Hit", "file": "hit.ogg"}]})");
    dir.Write("broken/hit.ogg", "OggS but not really");
    r = test::RunKz9({"pack", "bank", (dir / "broken").string(), (dir / "broken.bank").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("kz9 pack bank: bank broken: hit.ogg: not a readable sound file"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "broken.bank"));
}

TEST_F(ToolsTest, CrcPrintsTheChecksumText) {
    auto file = dir.Write("f.bin", "123456789");
    auto r = test::RunKz9({"crc", file.string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "cbf43926\n");
    r = test::RunKz9({"crc", (dir / "absent.bin").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("absent.bin"), std::string::npos) << r.out;
}

TEST_F(ToolsTest, PublishWritesAVersionWhoseChecksumMatchesCrc) {
    auto root = dir / "content";
    dir.Write("content/version.txt", "version=1.0.0\nnote=keep me\nfirstVersion=old\n");
    auto r = test::RunKz9({"publish", "--root", root.string(), "--version", "1.0.1", "--scripts", (dir / "scripts").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    auto archive = root / "1.0.1" / "lua_first.ab";
    ASSERT_TRUE(fs::exists(archive));
    auto crc = test::RunKz9({"crc", archive.string()});
    ASSERT_EQ(crc.code, 0);
    std::string expected = "version=1.0.1\nnote=keep me\nfirstVersion=" + crc.out;
    EXPECT_EQ(test::ReadFile(root / "version.txt"), expected);

    auto bytes = test::ReadBytes(archive);
    engine::MaskData(bytes);
    auto a = AssetArchive::OpenUnmasked(bytes);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Contains("First.FirstLua"));

    for (const char* bad : {"../up", "a/b", ""}) {
        r = test::RunKz9({"publish", "--root", root.string(), "--version", bad, "--scripts", (dir / "scripts").string()});
        EXPECT_NE(r.code, 0) << bad;
    }
    EXPECT_EQ(test::ReadFile(root / "version.txt"), expected) << "a refused publish changes nothing";
    EXPECT_FALSE(fs::exists(dir / "up"));
}

TEST_F(ToolsTest, PublishKeepsThisPackagesCheckEntryAndTheOtherLines) {
    auto root = dir / "content";
    auto publish = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"publish", "--root", root.string(), "--version", "1.0.1", "--scripts",
                                         (dir / "scripts").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::RunKz9(args);
    };
    // A new root: check.txt with this package's entry.
    auto r = publish({});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(test::ReadFile(root / "check.txt"), "com.kz9.game;;\n");
    const auto archive = test::ReadBytes(root / "1.0.1" / "lua_first.ab");

    // An existing check.txt: the entry's roots change, its other pieces and other lines stay.
    dir.Write("content/check.txt", "other.game;http://cdnres.example/other/;\r\ncom.kz9.game;http://old/;;0;1;7\nctr,a,b\n");
    r = publish({"--update-url", "http://cdnres.example/game/", "--server-list", "http://cdnres.example/list.txt"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(test::ReadFile(root / "check.txt"),
              "other.game;http://cdnres.example/other/;\n"
              "com.kz9.game;http://cdnres.example/game/;http://cdnres.example/list.txt;0;1;7\nctr,a,b\n");
    EXPECT_EQ(test::ReadBytes(root / "1.0.1" / "lua_first.ab"), archive) << "the same scripts keep their archive";
    EXPECT_NE(test::ReadFile(root / "version.txt").find("firstVersion=" + engine::Crc32Text(archive)), std::string::npos);

    // Multi-language packages fetch it from the main-language folder.
    r = test::RunKz9({"publish", "--root", root.string(), "--version", "2.0.0", "--scripts", (dir / "scripts").string(),
                      "--multi-language"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(root / "2.0.0" / "cn" / "lua_first.ab"));
    EXPECT_NE(test::ReadFile(root / "version.txt").find("version=2.0.0"), std::string::npos);
}

TEST_F(ToolsTest, PublishRefusesWhatWouldLeaveTheServerInconsistent) {
    auto root = dir / "content";
    auto publish = [&](const std::string& version, std::vector<std::string> extra) {
        std::vector<std::string> args = {"publish", "--root", root.string(), "--version", version, "--scripts",
                                         (dir / "scripts").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::RunKz9(args);
    };
    ASSERT_EQ(publish("1.0.1", {}).code, 0);
    dir.Write("scripts/First/Boot.lua", "boot = 'changed'");
    struct Case {
        const char* name;
        std::string version;
        std::vector<std::string> extra;
        std::string checkText;  // check.txt before the publish
        std::string why;
    } cases[] = {
        {"other scripts, same version", "1.0.1", {}, "com.kz9.game;;\n", "already holds other scripts"},
        {"braces in the version", "1.{0}", {}, "com.kz9.game;;\n", "braces"},
        {"update root without a slash", "1.0.2", {"--update-url", "http://cdnres.example/game"}, "com.kz9.game;;\n",
         "must end with '/'"},
        {"separator in the package id", "1.0.2", {"--package-id", "a;b"}, "com.kz9.game;;\n", "separator"},
        {"a web page line", "1.0.2", {}, "com.kz9.game;;\n<html>\n", "contains \"html\""},
        {"a versioned entry winning elsewhere", "1.0.2", {"--update-url", "http://cdnres.example/game/"},
         "com.kz9.game;;\ncom.kz9.game_1.0.0;http://cdnres.example/old/;\n", "wins over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("content/check.txt", c.checkText);
        const std::string version = test::ReadFile(root / "version.txt");
        auto r = publish(c.version, c.extra);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
        EXPECT_EQ(test::ReadFile(root / "check.txt"), c.checkText) << "nothing written";
        EXPECT_EQ(test::ReadFile(root / "version.txt"), version) << "nothing written";
        EXPECT_FALSE(fs::exists(root / "1.0.2"));
    }
    // A new version is the way to publish the change.
    dir.Write("content/check.txt", "com.kz9.game;;\n");
    EXPECT_EQ(publish("1.0.2", {}).code, 0);
}

// kz9 serve on a free port, stopped with SIGTERM.
class ServeProcess {
public:
    explicit ServeProcess(const fs::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string d = dir.string();
        const char* argv[] = {KZ9_EXE, "serve", d.c_str(), "--port", "0", nullptr};
        if (posix_spawn(&pid_, KZ9_EXE, &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // "serving <dir> on http://127.0.0.1:<port>/"
        FILE* in = ::fdopen(fds[0], "r");
        char line[1024] = {};
        if (in && std::fgets(line, sizeof line, in)) {
            std::string s = line;
            auto at = s.find("http://");
            if (at != std::string::npos) base_ = s.substr(at, s.find_last_not_of("/\n") + 1 - at);
        }
        if (in) std::fclose(in);
    }
    ~ServeProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &status_, 0);
        }
    }
    const std::string& base() const { return base_; }
    int StopAndWait() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::string base_;
};

TEST_F(ToolsTest, ServeAnswersWithEntityTagsAnd304) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    dir.Write("site/cdnres/version.txt", "version=1");
    fs::create_symlink(outside / "secret.txt", dir / "site/leak.txt");
    ServeProcess serve(dir / "site");
    ASSERT_FALSE(serve.base().empty()) << "kz9 serve printed no address";

    auto first = Fetch(serve.base() + "/cdnres/version.txt");
    ASSERT_TRUE(first->succeeded()) << first->error();
    EXPECT_EQ(first->text(), "version=1");
    auto tag = first->GetResponseHeader("ETag");
    ASSERT_TRUE(tag);

    auto second = Fetch(serve.base() + "/cdnres/version.txt", *tag);
    EXPECT_EQ(second->responseCode(), 304);
    EXPECT_TRUE(second->data().empty());

    auto other = Fetch(serve.base() + "/cdnres/version.txt", "\"not-the-tag\"");
    EXPECT_EQ(other->responseCode(), 200);

    // A changed file gets a new tag, so the old one no longer matches.
    dir.Write("site/cdnres/version.txt", "version=2");
    auto changed = Fetch(serve.base() + "/cdnres/version.txt", *tag);
    EXPECT_EQ(changed->responseCode(), 200);
    EXPECT_EQ(changed->text(), "version=2");

    EXPECT_EQ(Fetch(serve.base() + "/leak.txt")->responseCode(), 404) << "a link out of the root is not served";
    EXPECT_EQ(Fetch(serve.base() + "/none.txt")->responseCode(), 404);

    // The loopback telemetry sink: a record is taken (and printed), and serving goes on.
    auto post = engine::WebRequest::PostForm(serve.base() + "/api/apm/tok", {{"code", "1006"}, {"code_msg", "::::::hello"}});
    post->set_timeout(10);
    post->Send();
    while (!post->IsDone()) engine::WebRequest::PumpAll(5);
    EXPECT_EQ(post->responseCode(), 200) << post->error();
    EXPECT_EQ(post->text(), "ok");
    EXPECT_EQ(Fetch(serve.base() + "/cdnres/version.txt")->text(), "version=2");
    engine::WebRequest::CloseIdleConnections();  // so the server need not wait for kept-alive ones
    EXPECT_EQ(serve.StopAndWait(), 0);
}

}  // namespace
}  // namespace kz9
