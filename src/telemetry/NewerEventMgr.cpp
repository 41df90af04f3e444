/*
 * Builds a signed form from the static context fields and hands it to the web layer for the event
 * endpoint. Send takes the clock once, BuildForm lists the fields in wire order and calls Sign,
 * and nothing waits for an answer here. The fields are shared by all events, so they must be
 * filled before Send.
 */
#include "telemetry/NewerEventMgr.h"

#include <openssl/evp.h>

#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"
#include "engine/web/WebRequest.h"
#include "base/FirstUtilState.h"
#include "telemetry/TelemetryClock.h"

namespace kz9 {
namespace {

// Has is asked first, so a build without the setting gets an empty key.
std::string DefaultKey() {
    return engine::BuildSettings::Has("telemetry.eventKey") ? engine::BuildSettings::Get("telemetry.eventKey")
                                                            : std::string();
}

std::string UpperMd5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // The high half of each byte comes first: 0x3A becomes "3A", and the 16 bytes of an MD5
        // become 32 characters.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

std::string NewerEventMgr::Sign(long long time, const std::string& version, const std::string& key) {
    // Time 1700000000, version "1.0" and key "k" hash the text "17000000001.0k".
    return UpperMd5(std::to_string(time) + version + key);
}

void NewerEventMgr::AddField(Form& form, const std::string& name, const std::string& value) {
    form.emplace_back(name, value);  // a missing value is the empty string already
}

NewerEventMgr::Form NewerEventMgr::BuildForm(int eventId, long long time) {
    const std::string t = std::to_string(time);
    Form f;
    AddField(f, "game", game);
    AddField(f, "platform", platform);
    AddField(f, "server", server);
    // The same second fills both time fields and the signature, so the flag matches the time sent
    // with it.
    AddField(f, "time", t);
    AddField(f, "happend_time", t);
    AddField(f, "version", version);
    AddField(f, "flag", Sign(time, version, key));
    AddField(f, "channel", channel);
    AddField(f, "device", device);
    AddField(f, "role_id", role_id);
    AddField(f, "account_name", account_name);
    AddField(f, "user_ip", user_ip);
    AddField(f, "event_id", std::to_string(eventId));
    AddField(f, "did", did);
    AddField(f, "game_version", game_version);
    AddField(f, "os", os);
    AddField(f, "os_version", os_version);
    AddField(f, "device_name", device_name);
    AddField(f, "screen", screen);
    AddField(f, "mno", mno);
    AddField(f, "nm", nm);
    return f;
}

void NewerEventMgr::Send(int eventId) {
    Form form = BuildForm(eventId, TelemetryClock::UnixSeconds());
    if (FirstUtilState::eventUrl.empty() || FirstUtilState::IsShenHe) return;
    engine::WebRequest::SendForm(FirstUtilState::eventUrl, form);
}

void NewerEventMgr::FindRegionName(const std::string& serverListUrl) {
    if (serverListUrl.empty()) return;
    // "a/b/vorn_tw.txt" gives "vorn_tw.txt", then "vorn_tw", then "tw". Without a slash, npos + 1
    // wraps to 0 and the whole text is kept.
    std::string name = serverListUrl.substr(serverListUrl.find_last_of("/\\") + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    for (auto p = name.find("vorn_"); p != std::string::npos; p = name.find("vorn_", p)) name.erase(p, 5);
    platform = name;
}

void NewerEventMgr::ResetStatics() {
    // The header leaves the key empty; the build setting enters it here.
    key = DefaultKey();
    game = "vorn";
    server = "0";
    version = "1.0";
    role_id = "0";
    for (auto* s : {&platform, &channel, &device, &account_name, &user_ip, &did, &game_version, &os, &os_version,
                    &device_name, &screen, &mno, &nm})
        s->clear();
}

KZ9_STATIC_RESET(NewerEventMgr) { NewerEventMgr::ResetStatics(); }

}  // namespace kz9
