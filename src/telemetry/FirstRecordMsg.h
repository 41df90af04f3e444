#pragma once
// Problem and progress records of the client, queued and posted one at a time to the telemetry
// endpoint. Every subsystem reports through Error().
//
// Threads: Error/Send may come from the socket I/O thread. Error from another thread only queues
// the record; the main thread (the next Error, Tick or QueueCount) applies the repeat rule, so
// recordDic is main-thread state. Tick and SendAPM run on the main thread; APMBack comes from the post's worker and only clears the
// in-flight flag.
#include <cstddef>
#include <map>
#include <string>

#include "base/MsgType.h"

namespace kz9 {

struct FirstRecordMsg {
    static constexpr const char* NewDeviceTag = "NewDeviceTag";
    static constexpr std::size_t MaxQueued = 100;

    // Queue a record; with isRepeat false each distinct text is queued once per run of the app.
    static void Error(const std::string& text, int type, bool isRepeat);
    // Queue only on a new device / account / role (type first).
    static void Record(int type, const std::string& text);
    static void Record1(int type, const std::string& text);
    static void Record2(int type, const std::string& text);
    static void Init();
    static void SetRecordUrl();
    static void SetTestApmUrl();
    // The device context from the SDK's device and platform records; the crash reporter's user id.
    static void SetPlatformInfo();
    static void Tick();    // per-frame pump
    static void APMBack(); // the post in flight ended (any thread)

    // Queue without the repeat rule: type above 0 and room in the queue, else dropped.
    static void Send(const std::string& text, int type);
    // Post one record now (the in-flight flag is set here and cleared by APMBack).
    static void SendAPM(const std::string& text, int type);

    static bool IsInit();
    static bool IsSending();
    static std::size_t QueueCount();
    // The default endpoint and the alternative one on the configured telemetry host.
    static std::string DefaultRecordUrl();
    static std::string AlternativeRecordUrl();
    // Back to the defaults: context fields, queue, recordDic, not initialised (tests).
    static void ResetStatics();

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
