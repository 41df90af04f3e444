#pragma once
// Newcomer funnel events, posted fire-and-forget as signed forms to the event endpoint
// (FirstUtilState::eventUrl). The scripts fill the server, role and account fields after login.
#include <string>
#include <utility>
#include <vector>

#include "telemetry/NewerEventId.h"

namespace kz9 {

struct NewerEventMgr {
    using Form = std::vector<std::pair<std::string, std::string>>;

    // Build the event's form and post it; nothing is sent without an endpoint or in review mode.
    static void Send(int eventId);
    // platform = last path segment of the address without its extension, every "vorn_" removed.
    static void FindRegionName(const std::string& serverListUrl);
    static void AddField(Form& form, const std::string& name, const std::string& value);
    // The form of one event at `time` (seconds since 1970-01-01 UTC), in the wire order.
    static Form BuildForm(int eventId, long long time);
    // Upper-case MD5 of time, version and key joined without separator.
    static std::string Sign(long long time, const std::string& version, const std::string& key);
    static void ResetStatics();

    static inline std::string key;  // the signing key (build setting telemetry.eventKey)
    static inline std::string game = "vorn";
    static inline std::string platform;
    static inline std::string server = "0";
    static inline std::string version = "1.0";
    static inline std::string channel, device;
    static inline std::string role_id = "0";
    static inline std::string account_name, user_ip, did, game_version, os, os_version, device_name, screen, mno, nm;
};

}  // namespace kz9
