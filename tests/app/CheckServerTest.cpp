// `kz9 check-server` against a loopback content server: what it finds and the exit code `kz9 run`
// would end with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "startup/ContentSignature.h"
#include "support/ContentFixture.h"
#include "support/Kz9Command.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {

// Starts a new loopback content server for each case, publishes a version, script archive and
// check file on it, then runs the command and compares the exit code and fragments of the output.
// The case tables alter one thing at a time, so each failure code is tied to one cause: 3 for the
// check file, 6 for a checksum or signature, 1 for a missing first module. The package test takes
// the update root from the package, and the key test adds signatures. All of it is built only when
// KZ9_EXE is defined.
TEST(CheckServerTest, SaysWhatAHostWouldDoAndExitsWithTheRunsCode) {
    const Bytes scripts = MakeScriptArchive({{"First.FirstLua", "x = 1\n"}, {"Game.Main", "y = 2\n"}});
    const Bytes noFirst = MakeScriptArchive({{"Game.Main", "y = 2\n"}});
    struct Case {
        const char* name;
        std::function<void(ContentFixture&)> serve;
        int code;
        std::vector<std::string> seen;  // "{root}" is the update root, "{server}" the server
    };
    const Case cases[] = {
        {"a sound server",
         [&](ContentFixture& f) { f.ServerVersion("1.0.1", scripts, "com.kz9.game;{server}cdnres/;\n"); }, 0,
         {"update root {root} (the entry keyed com.kz9.game)", "backup host   {server}cdnres-bak/",
          "version 1.0.1, firstVersion " + CrcText(scripts), "First.FirstLua among them", "result: ok"}},
        {"no check file", [](ContentFixture&) {}, 3, {"{server}cdnres-bak/check.txt: HTTP/1.1 404", "(kz9 run would exit 3)"}},
        {"hijacked check file", [&](ContentFixture& f) { f.ServerVersion("1.0.1", scripts, "<html>wifi</html>"); }, 3,
         {"contains \"html\""}},
        {"checksum mismatch",
         [&](ContentFixture& f) {
             f.ServerVersion("1.0.1", scripts);
             // Must follow ServerVersion, since it overwrites the version.txt written there with a
             // checksum that does not belong to the served archive.
             f.ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = 1234abcd\n");
         },
         6, {"is not firstVersion 1234abcd", "(kz9 run would exit 6)"}},
        {"no first module", [&](ContentFixture& f) { f.ServerVersion("1.0.1", noFirst); }, 1,
         {"has no First/FirstLua.lua", "result: FAILED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentFixture fx;
        const std::string server = fx.server.Url("/");
        auto fill = [&](std::string s) {
            // Each search starts again from the beginning, so the loop ends only because the
            // inserted URLs do not contain the placeholder themselves.
            for (auto [key, value] : {std::pair<std::string, std::string>{"{root}", fx.UpdateRoot()}, {"{server}", server}})
                for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
            return s;
        };
        // Files are published first and the placeholder in check.txt is replaced afterwards,
        // because the server's address is known only once its fixture exists.
        c.serve(fx);
        // Check files are written as given: the entry's "{server}" becomes this server.
        if (std::filesystem::exists(fx.content / "cdnres/check.txt"))
            fx.ContentFile("cdnres/check.txt", fill(ReadFile(fx.content / "cdnres/check.txt")));
        auto r = RunKz9({"check-server", fx.UpdateRoot(), "--timeout", "5"});
        EXPECT_EQ(r.code, c.code) << r.out;
        for (const auto& s : c.seen) EXPECT_NE(r.out.find(fill(s)), std::string::npos) << fill(s) << "\n" << r.out;
    }
}

// With the package, its own version, id and update root are the ones looked up.
TEST(CheckServerTest, ThePackageGivesTheKeysAndTheUpdateRoot) {
    ContentFixture fx;
    fx.StandardPackage();
    fx.BuildPackage();
    // The entry key joins the package's id and its own version, "kz9_test" and "1.0.0", and not
    // the served version 1.0.1.
    fx.ServerVersion("1.0.1", fx.packageScripts, "kz9_test_1.0.0;" + fx.UpdateRoot() + ";;1\n");
    auto r = RunKz9({"check-server", "--package", fx.packagePath(), "--timeout", "5"});
    EXPECT_EQ(r.code, 0) << r.out;
    for (const std::string& seen : std::vector<std::string>{"as a host with package com.kz9.game 1.0.0 (id kz9_test) sees it",
                                   "update root " + fx.UpdateRoot() + " (the entry keyed kz9_test_1.0.0)",
                                   std::string("store review on"), std::string("start the package's own scripts")})
        EXPECT_NE(r.out.find(seen), std::string::npos) << seen << "\n" << r.out;
}

// With trusted keys it answers as a host built with startup.contentPublicKey: the signature from the
// host that served version.txt must sign that file and the archive.
TEST(CheckServerTest, WithAPublicKeyTheSignatureIsCheckedToo) {
    const auto publisher = ContentSignature::Generate();
    const auto stranger = ContentSignature::Generate();
    const Bytes scripts = MakeScriptArchive({{"First.FirstLua", "x = 1\n"}});
    // The signature covers these exact bytes, so the text must equal the version.txt that
    // ServerVersion writes for the same arguments. A different space or line end would break the
    // "signed" case.
    const std::string versionText = "version = 1.0.1\nfirstVersion = " + CrcText(scripts) + "\n";
    auto sign = [&](const std::string& pem) {
        return ContentSignature::FileText({ContentSignature::Sign(pem, ContentSignature::Message(versionText, scripts))});
    };
    const std::string key = ContentSignature::KeyText(publisher.publicKey);
    struct Case {
        const char* name;
        std::string signature;  // "": none served
        std::string keys;       // --public-key
        int code;
        std::string seen;
    };
    // The rotation case puts the unrelated key first, so it passes only if the keys after the
    // comma are tried too. The malformed key exits with 2, unlike the 6 of a signature that is
    // absent or made by another key.
    const Case cases[] = {
        {"signed", sign(publisher.privatePem), key, 0, "signature ok"},
        {"rotation: either key", sign(publisher.privatePem), ContentSignature::KeyText(stranger.publicKey) + "," + key,
         0, "signature ok"},
        {"no signature", "", key, 6, "without a usable version.txt.sig"},
        {"another key", sign(stranger.privatePem), key, 6, "does not sign this version.txt"},
        {"no key: not checked", "", "", 0, "result: ok"},
        {"a bad key", sign(publisher.privatePem), "abc", 2, "not a public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentFixture fx;
        fx.ServerVersion("1.0.1", scripts);
        if (!c.signature.empty()) fx.ContentFile("cdnres/version.txt.sig", c.signature);
        auto r = RunKz9({"check-server", fx.UpdateRoot(), "--timeout", "5", "--public-key", c.keys});
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.seen), std::string::npos) << c.seen << "\n" << r.out;
        // Without keys the output must not even mention the signature file, so a host that does
        // not use signatures gets no misleading hint.
        if (c.keys.empty()) {
            EXPECT_EQ(r.out.find("version.txt.sig"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace kz9::test
#endif
