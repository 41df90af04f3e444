#pragma once
// Problem and progress records of the client, queued and posted one at a time to the telemetry
// endpoint. Every subsystem reports through Error().
#include <map>
#include <string>

#include "telemetry/MsgType.h"

namespace kz9 {

struct FirstRecordMsg {
    // Queue a record; with isRepeat false each distinct text is queued once per run of the app.
    static void Error(const std::string& text, int type, bool isRepeat);
    // Queue only on a new device / account / role (type first).
    static void Record(int type, const std::string& text);
    static void Record1(int type, const std::string& text);
    static void Record2(int type, const std::string& text);
    static void Init();
    static void SetRecordUrl();
    static void SetTestApmUrl();
    static void Tick();    // per-frame pump
    static void APMBack(); // the post in flight ended (any thread)

    // Device and player context carried by every record (script-visible).
    static inline bool IsNewDevice = false;
    static inline bool IsNewAccount = false;
    static inline bool IsNewRole = false;
    static inline std::string Record_Url;
    static inline std::string suid = "0";
    static inline int selectServerId = 0;
    static inline std::string device, did, game_version, os, os_version, device_name, Nm, Mno, channel, geo;
    static inline std::map<std::string, int> recordDic;
    static inline std::string roleName;
    static inline int roleId = 0;
    static inline std::string longRoleId;
};

}  // namespace kz9
