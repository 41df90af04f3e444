// The SDK's side of the telemetry context: the device and platform records replace what Init read
// from the device, and the SDK bridge's failures become records.
#include "engine/crash/CrashReporter.h"
#include "engine/device/Device.h"
#include "sdk/PlatformRecords.h"
#include "sdk/SdkReport.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9 {

void FirstRecordMsg::SetPlatformInfo() {
    auto dev = PlatformUtil::GetDeviceInfo();
    auto text = [](const QvText& t) { return t.value_or(""); };
    did = text(dev->deviceId);
    device_name = text(dev->deviceName);
    os = text(dev->deviceType);
    os_version = text(dev->osVersion);
    Nm = text(dev->networkName);
    Mno = text(dev->operatorName);

    NewerEventMgr::did = text(dev->deviceId);
    NewerEventMgr::device_name = text(dev->deviceName);
    NewerEventMgr::device = text(dev->deviceType);
    NewerEventMgr::os = text(dev->deviceType);
    NewerEventMgr::game_version = text(dev->appVersion);
    NewerEventMgr::os_version = text(dev->osVersion);
    NewerEventMgr::nm = text(dev->networkName);
    NewerEventMgr::mno = text(dev->operatorName);
    const auto& profile = engine::Device::Profile();
    NewerEventMgr::screen = std::to_string(profile.screenWidth) + "*" + std::to_string(profile.screenHeight);

    engine::CrashReporter::SetUserId(did);

    auto platform = PlatformUtil::GetPlatformInfo();
    channel = text(platform->qvpid);
    NewerEventMgr::channel = text(platform->qvpidraw) + "_" + text(platform->qvgid);
}

namespace {
// Answers the SDK bridge could not use reach the telemetry queue once per distinct text.
const bool kSdkRecords = [] {
    SdkReport::SetRecordSink([](const std::string& text) { FirstRecordMsg::Error(text, MsgType::SystemError, false); });
    return true;
}();
}  // namespace

}  // namespace kz9
