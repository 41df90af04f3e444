/*
 * Turns the text of a define file into start-up settings. Apply cuts each line at "=", trims both
 * sides, records the pair in FirstUtil's dictionary and then, for the keys it knows, sets the
 * matching static field through the small parsing helpers. Update and server-list addresses are
 * also handed back in the Result for the caller to act on. The "id" key builds a path from
 * FirstUtil::OutDir, so the data paths have to be set before a file is applied.
 */
#include "startup/GameDefine.h"

#include <charconv>

#include "engine/core/BuildSettings.h"
#include "engine/device/Device.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9 {
namespace {

// The value that switches logging on; anything else switches it off.
std::string ShowLogValue() {
    // A setting that cannot be read gives the empty string, which Apply takes as logging off, so a
    // bad build setting does not stop the start-up.
    try {
        return engine::BuildSettings::Get("startup.showLogValue");
    } catch (const std::exception& e) {
        Log::Error(std::string("build setting startup.showLogValue: ") + e.what());
        return {};
    }
}

// The field is written only after the whole value has parsed, so a bad value leaves the earlier
// number in place.
void SetInt(int& field, const std::string& key, const std::string& value) {
    if (auto v = GameDefine::ParseInt(value)) field = *v;
    else Log::Error("define key " + key + " needs a decimal integer, got \"" + value + "\"; kept " +
                    std::to_string(field));
}

}  // namespace

// Returns at least one piece, even for an empty line, so the first piece can be read without a
// check. "a=" gives "a" and "".
std::vector<std::string> GameDefine::Split(std::string_view line, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(sep, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(line.substr(start));
            return pieces;
        }
        pieces.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
}

std::string GameDefine::Trim(std::string_view s) {
    const char* blanks = " \t\r\n\v\f";
    auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

std::optional<int> GameDefine::ParseInt(std::string_view s) {
    // std::from_chars takes a leading minus but refuses a plus, so the plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed: "12x" stops early without an error code, and a number too large for
    // int sets one.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

GameDefine::Result GameDefine::Apply(std::string_view text) {
    Result result;
    for (const std::string& line : FirstUtil::ReadAllLines(text)) {
        if (line.front() == '#') continue;
        auto pieces = Split(line, '=');
        if (pieces.size() < 2) continue;
        std::string key = Trim(pieces[0]);
        std::string value = Trim(pieces[1]);
        // Recorded before the key is examined, so unknown keys and empty values are stored too; a
        // repeated key keeps its last value.
        FirstUtil::GameDefineDic[key] = value;
        bool has = !value.empty();
        if (key == "SDKName") {
            FirstUtil::SDKName = value;
        } else if (key == "serverlist_url") {
            FirstUtil::ServerlistUrl = value;
            result.serverlistUrls.push_back(value);
        } else if (key == "loginbg") {
            if (has) SetInt(FirstUtil::LoginBgTag, key, value);
        } else if (key == "id") {
            FirstUtil::ApkId = value;
            FirstUtil::PackageName = engine::Device::Profile().packageId;
            FirstUtil::Platform = FirstUtil::GetTargetPath();
            // Built from OutDir as it is now; a later change of OutDir does not update it.
            FirstUtil::TargetPath = FirstUtil::OutDir + FirstUtil::Platform + "/";
            FirstUtil::IsPcIn = value == "pc_vorn_in";
        } else if (key == "nocheck") {
            // Unlike the other integer keys, an empty value is not skipped here: SetInt logs it
            // and keeps the field.
            SetInt(FirstUtil::NoCheck, key, value);
        } else if (key == "loadingNum") {
            if (has) SetInt(FirstUtil::LoadingNum, key, value);
        } else if (key == "apmDnsIp") {
            if (has) FirstUtil::apmDnsIp = value;
        } else if (key == "actionType") {
            if (has) SetInt(FirstUtil::ActionType, key, value);
        } else if (key == "isShowLog") {
            std::string on = ShowLogValue();
            FirstUtil::IsShowLog = !on.empty() && value == on;
        } else if (key == "defaultLang") {
            if (has) {
                FirstUtil::DefaultLang = value;
                FirstRecordMsg::SetRecordUrl();
            }
        } else if (key == "Langs") {
            if (has) {
                FirstUtil::Langs = value;
                // Any non-empty list switches multi-language mode on, and nothing in this function
                // switches it off again.
                FirstUtil::IsMultLang = true;
            }
        } else if (key == "apmHost") {
            if (has) FirstUtil::apmHost = value;
        } else if (key == "packType") {
            if (has) SetInt(FirstUtil::PackType, key, value);
        } else if (key == "eventUrl") {
            if (has) FirstUtil::eventUrl = value;
        } else if (key == "update_url") {
            result.updateUrl = value;
        }
    }
    return result;
}

}  // namespace kz9
