#pragma once
// A whole start-up's world for tests: an installed package (a zip laid out like an Android package,
// "assets/..."), a writable data folder and a content tree served by a loopback HTTP server, with
// helpers that make packed asset archives and masked script archives.
//
//   ContentFixture fx;
//   fx.StandardPackage();                       // versions, define files, texts, screen, scripts
//   fx.ServerVersion("1.0.1", fx.ServerScripts("server"));  // check, version and lua_first.ab
//   fx.BuildPackage();
//   fx.InstallDevice();                         // device profile, preference store, statics
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

namespace kz9::engine { class WebRequest; }

namespace kz9::test {

using Bytes = std::vector<std::uint8_t>;
Bytes ToBytes(const std::string& text);

// A packed asset archive holding `entries` (entry path -> content).
Bytes MakeArchive(const std::map<std::string, std::string>& entries);
// A masked script archive (seed + archive, masked with the build's generator constants), holding one
// text asset per script ("First.FirstLua" -> entry "First.FirstLua.lua").
Bytes MakeScriptArchive(const std::map<std::string, std::string>& scripts, std::uint32_t seed = 0x5eed1234u);
// A "FirstLoadingView" template with every node the loading screen binds.
std::string LoadingViewTemplate();
// The expected-checksum text of a body: lower-case hexadecimal CRC-32 without leading zeros.
std::string CrcText(const Bytes& bytes);
// A loopback server's answer with this status and body.
Reply Answer(int status, std::string body, HeaderList headers = {});
// The scripts of a first archive whose entry sets the global FIRST_SOURCE to `source`.
std::map<std::string, std::string> FirstScripts(const std::string& source);

// Drives a sent request to its end without a Player (the pump waits on the transfer, it never
// sleeps); fails the test after 20 seconds.
void FinishRequest(engine::WebRequest& request);

// A StepUntil condition for frames that wait on loopback transfers: while requests are running, each
// check first waits (up to 20 ms) for transfer activity, so a frame count bounds the test rather
// than the machine's speed. Nothing sleeps: the wait ends as soon as a socket is ready.
std::function<bool()> WhileServing(std::function<bool()> done);

// Telemetry records as a loopback telemetry endpoint receives them (type and text, in order). Start
// points the telemetry host at the endpoint and initialises the record queue; reading drains the
// queue through the real poster first.
class StartUpProbe {
public:
    struct Record {
        int type;
        std::string text;  // the record's own text (code_msg without the role prefix)
    };
    StartUpProbe();
    ~StartUpProbe();
    void Start();
    void Stop();
    void Clear();
    std::vector<Record> Records() const;
    // A record of `type` whose text contains `fragment`.
    bool HasRecord(int type, const std::string& fragment = "") const;
    std::size_t Count(int type) const;
    std::string Describe() const;  // every record, for failure messages

private:
    void Drain() const;
    std::unique_ptr<HttpTestServer> endpoint_;
    mutable std::size_t cleared_ = 0;
};

class ContentFixture {
public:
    ContentFixture();
    ~ContentFixture();

    TempDir data;      // the writable folder (--data)
    TempDir packRoot;  // files of the package before zipping, under "assets/"
    TempDir content;   // the content server's root
    TempDir packageDir;  // holds the zipped package
    HttpTestServer server;

    std::string packagePath() const;
    // The update root on the content server: "http://127.0.0.1:<port>/cdnres/".
    std::string UpdateRoot() const;
    std::string OutDir() const;  // data folder + "out/"

    // ---- the package ----
    void PackageFile(const std::string& relative, const std::string& content);
    void PackageFile(const std::string& relative, const Bytes& content);
    // Package version "1.0.0", its own first script archive (FIRST_SOURCE = "package"), define files
    // naming this server's update root, the loading screen's texts, picture, font and template.
    // `defineExtra` lines are appended to gameDefine.txt.
    void StandardPackage(const std::string& defineExtra = "");
    // XORs every packaged file except the script archive with `key` (an XOR'd package).
    void XorPackage(std::uint8_t key);
    void BuildPackage();

    // ---- the content tree ----
    void ContentFile(const std::string& relative, const std::string& content);
    void ContentFile(const std::string& relative, const Bytes& content);
    // check.txt (empty unless given), version.txt with `version` and the CRC of `firstArchive`, and
    // the archive under both the main and the backup versioned roots.
    void ServerVersion(const std::string& version, const Bytes& firstArchive, const std::string& checkText = "");
    Bytes packageScripts;  // the packaged lua_first.ab

    // ---- the device ----
    // Device profile (data folder, package, id), preference store in the data folder, static state
    // reset for this data folder.
    void InstallDevice(const std::string& deviceId = "dev-0001");

    // Texts of the standard language file.
    static std::map<std::string, std::string> LangTexts();
};

}  // namespace kz9::test
