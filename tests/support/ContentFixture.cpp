/*
 * Builds the world a start-up test runs in: a package to install, a content server to update from
 * and an endpoint that collects telemetry. Package files are gathered in one folder, optionally
 * XORed, and zipped by BuildPackage; InstallDevice then points the device profile at that zip and
 * at the data folder. Server files go into a second folder, which the fixture's server exposes
 * from construction on. StartUpProbe redirects telemetry to its own local server and reads the
 * posts back as records. Much of this state is global, so the order of the calls matters.
 */
#include "support/ContentFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/graphics/Texture.h"
#include "engine/store/Prefs.h"
#include "engine/web/WebRequest.h"
#include "startup/FirstUtil.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/FirstRecordMsg.h"

namespace fs = std::filesystem;

namespace kz9::test {

// Wraps a condition for a polling loop, so that requests move forward while the loop waits. Each
// call pumps at most once and returns false afterwards, even if that pump fulfilled the condition;
// the next call notices it.
std::function<bool()> WhileServing(std::function<bool()> done) {
    return [done = std::move(done)] {
        if (done()) return true;
        if (engine::WebRequest::ActiveCount() > 0) engine::WebRequest::PumpAll(20);
        return false;
    };
}

// Blocks until the request is done, for about 20 seconds at most. A timeout records a non-fatal
// failure and returns, so the caller carries on with an unfinished request.
void FinishRequest(engine::WebRequest& request) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.IsDone()) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "request did not finish: " << request.url();
            return;
        }
        engine::WebRequest::PumpAll(50);
    }
}

namespace {

// Decodes form values: "%41+b" becomes "A b". The two characters after a percent sign must be hex
// digits, since stoi throws when it finds none.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Needs two more characters after the percent sign; a cut-off "%4" at the end is copied as
        // it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits; the loop's own increment skips the percent sign.
            i += 2;
        } else {
            out.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

// One posted record: the form's code and the text after "<role>:::<role id>:::".
StartUpProbe::Record ParsePost(const std::string& body) {
    StartUpProbe::Record r{0, ""};
    std::size_t from = 0;
    // The last pair sets `from` to size + 1, which ends the loop. An empty body gets one pass that
    // finds no pair.
    while (from <= body.size()) {
        std::size_t amp = body.find('&', from);
        if (amp == std::string::npos) amp = body.size();
        const std::string pair = body.substr(from, amp - from);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            // Splitting comes before decoding, so an encoded "&" or "=" inside a value cannot
            // break the pair apart.
            const std::string key = pair.substr(0, eq), value = PercentDecode(pair.substr(eq + 1));
            if (key == "code") r.type = std::stoi(value);
            if (key == "code_msg") {
                std::size_t a = value.find(":::");
                // The search resumes 3 characters on, past the first separator. "mage:::42:::disk
                // full" gives "disk full", and any later ":::" stays in the text. With fewer than
                // two separators the whole value is kept.
                std::size_t b = a == std::string::npos ? a : value.find(":::", a + 3);
                r.text = b == std::string::npos ? value : value.substr(b + 3);
            }
        }
        from = amp + 1;
    }
    return r;
}

}  // namespace

StartUpProbe::StartUpProbe() = default;
// Stop returns at once if nothing is running, so a probe that was never started, or was already
// stopped, needs no special care.
StartUpProbe::~StartUpProbe() { Stop(); }

// Both tokens get a route, so a post is answered whichever of the two it uses. The host setting is
// replaced before Init, so Init cannot pick up the previous one.
void StartUpProbe::Start() {
    endpoint_ = std::make_unique<HttpTestServer>();
    for (const char* token : {"telemetry.token", "telemetry.altToken"})
        endpoint_->Route("/api/apm/" + engine::BuildSettings::Get(token), Answer(200, "ok"));
    const std::string url = endpoint_->Url();  // "http://127.0.0.1:<port>/"
    engine::BuildSettings::Set("telemetry.host", url.substr(7, url.size() - 8));
    FirstRecordMsg::Init();
    // The new server's request list starts empty, so an index into the old one would hide records.
    cleared_ = 0;
}

// Gives posts still under way up to five seconds while the server can answer them. The null
// pointer left behind is what the other methods take as "not running".
void StartUpProbe::Stop() {
    if (!endpoint_) return;
    AppPerMonitoring::WaitIdle(std::chrono::seconds(5));
    endpoint_.reset();
}

// Pushes out queued records by alternating Tick and a wait. IsSending is tested too, because the
// queue can be empty while the last post is still in flight. The 1000 rounds keep a queue that
// never empties from hanging the test.
void StartUpProbe::Drain() const {
    if (!endpoint_) return;
    for (int guard = 0; guard < 1000 && (FirstRecordMsg::QueueCount() > 0 || FirstRecordMsg::IsSending()); ++guard) {
        FirstRecordMsg::Tick();
        AppPerMonitoring::WaitIdle(std::chrono::seconds(5));
    }
}

// Drains first, so records still waiting in the queue are included. Without a running server the
// result is empty.
std::vector<StartUpProbe::Record> StartUpProbe::Records() const {
    std::vector<Record> out;
    if (!endpoint_) return out;
    Drain();
    const auto posts = endpoint_->Requests();
    // cleared_ is a position among all requests, whatever their method, so the POST filter has to
    // come after the index and not before it.
    for (std::size_t i = cleared_; i < posts.size(); ++i)
        if (posts[i].method == "POST") out.push_back(ParsePost(posts[i].body));
    return out;
}

// Removes nothing; it only moves the mark. Draining first puts records queued before this call
// ahead of the mark, so they cannot turn up later as new ones.
void StartUpProbe::Clear() {
    if (!endpoint_) return;
    Drain();
    cleared_ = endpoint_->RequestCount();
}

// An empty fragment matches every text, so it asks for the type alone.
bool StartUpProbe::HasRecord(int type, const std::string& fragment) const {
    for (const auto& r : Records())
        if (r.type == type && r.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t StartUpProbe::Count(int type) const {
    std::size_t n = 0;
    for (const auto& r : Records()) n += r.type == type;
    return n;
}

std::string StartUpProbe::Describe() const {
    std::string out = "records:\n";
    for (const auto& r : Records()) out += "  " + std::to_string(r.type) + " " + r.text + "\n";
    return out;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The map hands over its entries sorted by name, so the order they were listed in has no effect on
// the archive.
Bytes MakeArchive(const std::map<std::string, std::string>& entries) {
    engine::ArchiveWriter writer;
    for (const auto& [entry, body] : entries) writer.Add(entry, ToBytes(body));
    return writer.ToBytes();
}

// Takes script names without their extension: "First.FirstLua" is stored as "First.FirstLua.lua".
// The mask is applied to the finished archive, so checksums taken from the result cover the masked
// bytes.
Bytes MakeScriptArchive(const std::map<std::string, std::string>& scripts, std::uint32_t seed) {
    std::map<std::string, std::string> entries;
    for (const auto& [name, source] : scripts) entries[name + ".lua"] = source;
    const Bytes archive = MakeArchive(entries);
    return engine::MaskArchive(archive, seed);
}

Reply Answer(int status, std::string body, HeaderList headers) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

std::string CrcText(const Bytes& bytes) { return engine::Crc32Text(bytes); }

// The script records where it came from in FIRST_SOURCE, which lets a test tell the packaged copy
// from a downloaded one. The text is pasted between single quotes, so it must not contain one.
std::map<std::string, std::string> FirstScripts(const std::string& source) {
    return {{"First.FirstLua", "FIRST_SOURCE = '" + source + "'\n"}};
}

namespace {

// ---- the loading screen's template (every node the view binds) ----
std::string Node(const std::string& name, const std::string& components, const std::string& children = "",
                 bool active = true, const std::string& rect = "{}") {
    // Arguments are pasted in without escaping: `components` and `children` must already be
    // comma-separated JSON objects, and `rect` a complete object. "active" is written only when it
    // is false.
    std::string out = "{\"name\":\"" + name + "\",\"rect\":" + rect;
    if (!active) out += ",\"active\":false";
    if (!components.empty()) out += ",\"components\":[" + components + "]";
    if (!children.empty()) out += ",\"children\":[" + children + "]";
    return out + "}";
}
std::string TextNode(const std::string& name) { return Node(name, R"({"kind":"Text"})"); }
// `label` is the name of the child text node, not the caption shown on the button.
std::string ButtonNode(const std::string& name, const std::string& label, bool active = true) {
    return Node(name, R"({"kind":"Image"},{"kind":"Button"})", TextNode(label), active);
}

}  // namespace

// Assembled from the innermost nodes outwards, since each parent needs the finished text of its
// children. The button rows and both alert boxes passed `false` start out inactive.
std::string LoadingViewTemplate() {
    std::string frames;
    // The first frame takes no leading comma. The second loop can always add one, because six
    // frames are already there.
    for (int i = 1; i <= 6; ++i) frames += (i > 1 ? "," : "") + Node("image_gay" + std::to_string(i), R"({"kind":"Image"})");
    for (int i = 1; i <= 4; ++i) frames += "," + Node("image_pig" + std::to_string(i), R"({"kind":"Image"})");
    const std::string run = Node("go_runcr", "", frames);
    const std::string fill = Node("go_fillAreacr", "", run, true, R"({"sizeDelta":[400,20]})");
    // fillRect refers to its node by name, so it has to change together with the name given to
    // `fill`.
    const std::string slider = Node("slider_updatecr", R"({"kind":"Slider","settings":{"fillRect":"go_fillAreacr"}})", fill);
    const std::string trunk = Node("Trunk", "",
                                   TextNode("Text_loadingcr") + "," + TextNode("Text_loading1cr") + "," +
                                       TextNode("Text_packversioncr") + "," + TextNode("Text_outversioncr") + "," +
                                       slider + "," + Node("Image", R"({"kind":"Image"})") + "," +
                                       ButtonNode("btn_forceupdatecr", "Text", false) + "," +
                                       ButtonNode("btn_inrescr", "Text", false) + "," + ButtonNode("btn_logcr", "Text", false));
    const std::string center = Node("go_centercr", "", Node("RawI_topcr", R"({"kind":"RawImage"})"));
    const std::string topRight = Node("TopRight", "", ButtonNode("btn_clearcr", "Text"));
    const std::string alertBox = Node("FirstAlertBox", "",
                                      ButtonNode("btn_rightcr", "Text_okcr") + "," + ButtonNode("btn_leftcr", "text_cancelcr") +
                                          "," + Node("title", "", TextNode("Text_titlecr")) + "," + TextNode("Text_msgcr"),
                                      false);
    const std::string sizeAlert = Node("go_alertcr", "",
                                       TextNode("text_allsizecr") + "," + ButtonNode("btn_confirmcr", "Text") + "," +
                                           ButtonNode("btn_cancelcr", "Text") + "," + TextNode("Text") + "," +
                                           TextNode("Text1") + "," + TextNode("Text2"),
                                       false);
    return Node("FirstLoadingView", "", trunk + "," + center + "," + topRight + "," + alertBox + "," + sizeAlert, true,
                R"({"anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]})");
}

// Values are written to FirstLang.txt as one key=value line each, so they must not contain line
// breaks.
std::map<std::string, std::string> ContentFixture::LangTexts() {
    return {
        {"FIRST_MSG_1", "web page instead of {0}"},
        {"FIRST_MSG_2", "could not fetch {0}"},
        {"FIRST_MSG_4", "start-up check failed"},
        {"FIRST_MSG_12", "download failed: "},
        {"FIRST_MSG_13", "checksum mismatch: "},
        {"FIRST_MSG_15", "Notice"},
        {"FIRST_MSG_17", "Cancel"},
        {"FIRST_MSG_18", "OK"},
        {"FIRST_MSG_20", "storing failed: "},
        {"FIRST_MSG_29", "Quit?"},
        {"FIRST_MSG_30", "Loading"},
        {"FIRST_MSG_31", "Please wait"},
        {"FIRST_MSG_32", "Clear"},
    };
}

ContentFixture::ContentFixture() { server.ServeFolder(content.str()); }
// Runs before the members are destroyed, so the preferences store is closed while the data folder
// object still exists.
ContentFixture::~ContentFixture() {
    if (engine::Prefs::IsOpen()) engine::Prefs::Close();
}

std::string ContentFixture::packagePath() const { return (packageDir / "game.apk").string(); }
// Ends in a slash, as OutDir does, so that file names can be appended directly.
std::string ContentFixture::UpdateRoot() const { return server.Url("/cdnres/"); }
std::string ContentFixture::OutDir() const { return (data / "out").string() + "/"; }

void ContentFixture::PackageFile(const std::string& relative, const std::string& body) { packRoot.Write(relative, body); }
void ContentFixture::PackageFile(const std::string& relative, const Bytes& body) { packRoot.Write(relative, body); }
void ContentFixture::ContentFile(const std::string& relative, const std::string& body) { content.Write(relative, body); }
void ContentFixture::ContentFile(const std::string& relative, const Bytes& body) { content.Write(relative, body); }

// Writes a complete package folder but does not zip it, so a test can still add or replace files
// before BuildPackage.
void ContentFixture::StandardPackage(const std::string& defineExtra) {
    // Kept in a member so that tests can compare against the exact bytes. firstVersion.txt below
    // holds the checksum of this masked form.
    packageScripts = MakeScriptArchive(FirstScripts("package"), 0x0badcafeu);
    PackageFile("lua_first.ab", packageScripts);
    PackageFile("firstVersion.txt", CrcText(packageScripts));
    PackageFile("version.txt", "1.0.0");
    // defineExtra comes last and follows a line break, so it must consist of whole lines of its
    // own.
    PackageFile("gameDefine.txt", "# standard test package\n"
                                  "id = kz9_test\n"
                                  "update_url = " + UpdateRoot() + "\n"
                                  "serverlist_url = " + server.Url("/serverlist.txt") + "\n"
                                  "isShowLog = KQWZ\n" + defineExtra);
    PackageFile("ConstDefine.txt", "SDKName = none\n");
    std::string lang;
    for (const auto& [key, value] : LangTexts()) lang += key + "=" + value + "\n";
    PackageFile("FirstLang.txt", lang);
    engine::Texture2D picture(4, 8);
    PackageFile("Loading/bg_loading.png", picture.EncodeToPNG());
    PackageFile("Android/lib/ttffont/gamefont.ab", MakeArchive({{"gamefont.txt", "font placeholder"}}));
    PackageFile("Android/firstui/firstloadingview.ab",
                MakeArchive({{"FirstLoadingView.tmpl", LoadingViewTemplate()}}));
}

// Must run before BuildPackage to have an effect on the zip. A second run with the same key
// restores the files.
void ContentFixture::XorPackage(std::uint8_t key) {
    for (const auto& entry : fs::recursive_directory_iterator(packRoot.path())) {
        // The script archive already carries its own mask and stays untouched, so it still matches
        // the checksum in firstVersion.txt once that file is decoded.
        if (!entry.is_regular_file() || entry.path().filename() == "lua_first.ab") continue;
        Bytes bytes = ReadBytes(entry.path());
        for (auto& b : bytes) b ^= key;
        packRoot.Write(fs::relative(entry.path(), packRoot.path()).generic_string(), bytes);
    }
}

// Takes the folder as it is now; files added later are not in the package until this runs again.
void ContentFixture::BuildPackage() { ZipFolder(packRoot.path(), packagePath(), "assets/"); }

// Publishes a version: for "1.0.1" the archive lands in cdnres/1.0.1/ and is announced with its
// checksum in version.txt.
void ContentFixture::ServerVersion(const std::string& version, const Bytes& firstArchive, const std::string& checkText) {
    ContentFile("cdnres/check.txt", checkText);
    ContentFile("cdnres/version.txt", "version = " + version + "\nfirstVersion = " + CrcText(firstArchive) + "\n");
    ContentFile("cdnres/" + version + "/lua_first.ab", firstArchive);
    // The backup copy sits where the address leads once "cdnres" has been replaced by
    // "cdnres-bak". check.txt and version.txt get no such copy.
    ContentFile("cdnres-bak/" + version + "/lua_first.ab", firstArchive);
}

// Starts a device over the current data folder without emptying it, so a second call acts like a
// restart that keeps earlier downloads. The old store is closed before the statics are reset.
void ContentFixture::InstallDevice(const std::string& deviceId) {
    if (engine::Prefs::IsOpen()) engine::Prefs::Close();
    engine::StaticState::ResetAll();
    engine::Device::Reset();
    // Filled in after Device::Reset, which would otherwise discard these values.
    auto& profile = engine::Device::Profile();
    profile.dataPath = data.str();
    profile.packagePath = packagePath();
    profile.deviceId = deviceId;
    FirstUtil::ResetStatics();
    engine::Prefs::Open(engine::Prefs::PathIn(data.str()));
}

}  // namespace kz9::test
