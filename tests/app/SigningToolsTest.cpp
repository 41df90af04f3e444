// kz9 keygen and kz9 publish --sign, run as the kz9 command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "startup/ContentSignature.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {
namespace fs = std::filesystem;
using Sig = ContentSignature;

class SigningToolsTest : public ::testing::Test {
protected:
    void SetUp() override { dir.Write("scripts/First/FirstLua.lua", "signed = true"); }

    // The public key that keygen printed on its settings line.
    static Sig::Key PrintedKey(const std::string& out) {
        const std::string tag = "startup.contentPublicKey = ";
        auto at = out.find(tag);
        auto keys = Sig::ParseKeys(at == std::string::npos ? "x" : out.substr(at + tag.size(), 64), nullptr);
        return keys && keys->size() == 1 ? keys->front() : Sig::Key{};
    }
    Sig::Key Keygen(const std::string& name) {
        auto r = test::RunKz9({"keygen", "--out", (dir / name).string()});
        EXPECT_EQ(r.code, 0) << r.out;
        return PrintedKey(r.out);
    }
    test::CommandResult Publish(const std::string& version, std::vector<std::string> extra) {
        std::vector<std::string> args = {"publish", "--root", (dir / "content").string(), "--version", version,
                                         "--scripts", (dir / "scripts").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::RunKz9(args);
    }
    bool Signs(const std::vector<Sig::Key>& keys, const std::string& version) const {
        auto sig = Sig::ParseFile(test::ReadFile(dir / "content" / "version.txt.sig"), nullptr);
        if (!sig) return false;
        auto archive = test::ReadBytes(dir / "content" / version / "lua_first.ab");
        return Sig::Verify(keys, *sig, Sig::Message(test::ReadFile(dir / "content" / "version.txt"), archive));
    }
    test::TempDir dir;
};

TEST_F(SigningToolsTest, KeygenWritesAnOwnerOnlyKeyAndPrintsOnlyThePublicKey) {
    auto r = test::RunKz9({"keygen", "--out", (dir / "content.key").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string pem = test::ReadFile(dir / "content.key");
    EXPECT_EQ(r.out.find("PRIVATE KEY"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(pem.substr(50, 20)), std::string::npos) << "no piece of the key is printed";
    struct stat st {};
    ASSERT_EQ(::stat((dir / "content.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(PrintedKey(r.out), Sig::PublicKeyOf(pem));

    // --public prints the same key again; an existing key file is never replaced.
    auto again = test::RunKz9({"keygen", "--public", (dir / "content.key").string()});
    ASSERT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(PrintedKey(again.out), Sig::PublicKeyOf(pem));
    auto overwrite = test::RunKz9({"keygen", "--out", (dir / "content.key").string()});
    EXPECT_EQ(overwrite.code, 1);
    EXPECT_NE(overwrite.out.find("never overwritten"), std::string::npos) << overwrite.out;
    EXPECT_EQ(test::ReadFile(dir / "content.key"), pem);
}

TEST_F(SigningToolsTest, PublishSignsTheVersionFileAndTheArchive) {
    const auto key = Keygen("a.key");
    const auto next = Keygen("b.key");
    auto r = Publish("1.0.1", {"--sign", (dir / "a.key").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("signed by public key " + Sig::KeyText(key)), std::string::npos) << r.out;
    EXPECT_TRUE(Signs({key}, "1.0.1"));
    EXPECT_FALSE(Signs({next}, "1.0.1"));

    // A rotation: both keys sign, so hosts that trust either accept the content.
    r = Publish("1.0.2", {"--sign", (dir / "a.key").string(), "--sign", (dir / "b.key").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Signs({key}, "1.0.2"));
    EXPECT_TRUE(Signs({next}, "1.0.2"));

    // A key file that is not a key refuses the publish before anything is written.
    const std::string before = test::ReadFile(dir / "content" / "version.txt");
    dir.Write("bad.key", "not a key");
    r = Publish("1.0.3", {"--sign", (dir / "bad.key").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Ed25519"), std::string::npos) << r.out;
    EXPECT_EQ(test::ReadFile(dir / "content" / "version.txt"), before);
    EXPECT_FALSE(fs::exists(dir / "content" / "1.0.3"));

    // An unsigned publish removes the signature that no longer signs anything.
    r = Publish("1.0.3", {});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir / "content" / "version.txt.sig"));
}

}  // namespace
}  // namespace kz9
