// Script surface of telemetry: FirstRecordMsg, MsgType, AppPerMonitoring, NewerEventId and
// NewerEventMgr. (FirstUtil's step records are exported with FirstUtil.)
#include "engine/lua/LuaExport.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"
#include "telemetry/NewerEventId.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9 {

// Each quoted name is what scripts look up, and the pointer beside it selects the C++ member.
// Changing a quoted name breaks the scripts that use it although the C++ still compiles, while a
// C++ rename needs only the pointer adjusted.
KZ9_LUA_EXPORTS(Telemetry) {
    using R = FirstRecordMsg;
    // Scripts queue through Error or the Record methods; Send and SendAPM are not bound. Mind the
    // argument order: Error takes the text first, the Record methods take the type first. SendAPM
    // reads the context fields when a record is posted, not when it is queued, so a record queued
    // before login can carry a role name that a script set later. APMBack clears the in-flight
    // flag, so a script calling it during a post lets the next Tick start another one.
    x.Class<FirstRecordMsg>("FirstRecordMsg")
        .Constant("NewDeviceTag", std::string(R::NewDeviceTag))
        .StaticField("IsNewDevice", &R::IsNewDevice)
        .StaticField("IsNewAccount", &R::IsNewAccount)
        .StaticField("IsNewRole", &R::IsNewRole)
        .StaticField("Record_Url", &R::Record_Url)
        .StaticField("suid", &R::suid)
        .StaticField("selectServerId", &R::selectServerId)
        .StaticField("device", &R::device)
        .StaticField("did", &R::did)
        .StaticField("game_version", &R::game_version)
        .StaticField("os", &R::os)
        .StaticField("os_version", &R::os_version)
        .StaticField("device_name", &R::device_name)
        .StaticField("Nm", &R::Nm)
        .StaticField("Mno", &R::Mno)
        .StaticField("channel", &R::channel)
        .StaticField("geo", &R::geo)
        .StaticField("recordDic", &R::recordDic)
        .StaticField("roleName", &R::roleName)
        .StaticField("roleId", &R::roleId)
        .StaticField("longRoleId", &R::longRoleId)
        .StaticMethod("Init", &R::Init)
        .StaticMethod("SetRecordUrl", &R::SetRecordUrl)
        .StaticMethod("SetTestApmUrl", &R::SetTestApmUrl)
        .StaticMethod("SetPlatformInfo", &R::SetPlatformInfo)
        .StaticMethod("Error", &R::Error)
        .StaticMethod("Record", &R::Record)
        .StaticMethod("Record1", &R::Record1)
        .StaticMethod("Record2", &R::Record2)
        .StaticMethod("Tick", &R::Tick)
        .StaticMethod("APMBack", &R::APMBack);

    // This list is kept by hand: a constant added to MsgType stays unknown to scripts until it
    // gets a line here. The values serve as the type argument of Error and the Record methods,
    // where a type of 0 or below never reaches the send queue.
    x.Class<MsgType>("MsgType")
        .Constant("None", MsgType::None)
        .Constant("LoadLocalFileFail", MsgType::LoadLocalFileFail)
        .Constant("DownLoadNetFileFail", MsgType::DownLoadNetFileFail)
        .Constant("WriteFileError", MsgType::WriteFileError)
        .Constant("CrcError", MsgType::CrcError)
        .Constant("HandleFileException", MsgType::HandleFileException)
        .Constant("EnterGameLog", MsgType::EnterGameLog)
        .Constant("Hijack", MsgType::Hijack)
        .Constant("QvInitFail", MsgType::QvInitFail)
        .Constant("AssetNotExist", MsgType::AssetNotExist)
        .Constant("LoadLocalFileFail2", MsgType::LoadLocalFileFail2)
        .Constant("DownLoadNetFileFail2", MsgType::DownLoadNetFileFail2)
        .Constant("CrcError2", MsgType::CrcError2)
        .Constant("WriteFileError2", MsgType::WriteFileError2)
        .Constant("DownNetResFail", MsgType::DownNetResFail)
        .Constant("SocketConnectException", MsgType::SocketConnectException)
        .Constant("SocketReceiveException", MsgType::SocketReceiveException)
        .Constant("SocketSendException", MsgType::SocketSendException)
        .Constant("SocketCloseException", MsgType::SocketCloseException)
        .Constant("GetHostAddresses", MsgType::GetHostAddresses)
        .Constant("SystemError", MsgType::SystemError)
        .Constant("SystemAssert", MsgType::SystemAssert)
        .Constant("SystemException", MsgType::SystemException)
        .Constant("ApmDnsFail", MsgType::ApmDnsFail)
        .Constant("TestMsg", MsgType::TestMsg)
        .Constant("PacketLog", MsgType::PacketLog)
        .Constant("EnterBgp", MsgType::EnterBgp)
        .Constant("ConnectBgpFail", MsgType::ConnectBgpFail)
        .Constant("BakHostServerList", MsgType::BakHostServerList)
        .Constant("BakHostKeyFile", MsgType::BakHostKeyFile)
        .Constant("MainHostServerList", MsgType::MainHostServerList)
        .Constant("MainHostKeyFile", MsgType::MainHostKeyFile);

    using A = AppPerMonitoring;
    // Inst is the same object the record queue posts with. SendAPM overwrites apiUrl, code,
    // code_msg, f_code and the player and device fields before each post, so script values in them
    // last only until the next record. The timeout is in milliseconds and is set by
    // FirstRecordMsg::Init, so a script's own value must come after Init. SendAPM leaves log_time
    // alone.
    x.Class<AppPerMonitoring>("AppPerMonitoring")
        .StaticField("Inst", &A::Inst)
        .Field("server_id", &A::server_id)
        .Field("uid", &A::uid)
        .Field("log_time", &A::log_time)
        .Field("code", &A::code)
        .Field("code_msg", &A::code_msg)
        .Field("did", &A::did)
        .Field("device", &A::device)
        .Field("device_name", &A::device_name)
        .Field("game_version", &A::game_version)
        .Field("os", &A::os)
        .Field("os_version", &A::os_version)
        .Field("Mno", &A::Mno)
        .Field("Nm", &A::Nm)
        .Field("channel", &A::channel)
        .Field("geo", &A::geo)
        .Field("f_code", &A::f_code)
        .Field("apiUrl", &A::apiUrl)
        .Field("timeout", &A::timeout)
        .Method("Run", &A::Run)
        .Method("PostUri", &A::PostUri)
        // The worker-side steps block the caller until they end (at most the time-out each).
        .Method("Commit", [](const A& a, const std::string& body, const std::string& proxy) {
            // Commit returns a PostResult, a type not bound here, so the lambda hands scripts only
            // its ok flag; the status, error text and HTTP code are not passed on.
            return a.Commit(body, proxy).ok;
        })
        .Method("DnsRetryGet", &A::DnsRetryGet)
        .Method("PostApmFail", &A::PostApmFail);

    // These ids are meant for NewerEventMgr.Send, which takes a plain integer and writes it in
    // decimal, so StartGame travels as event_id "2000002". Send does not check the id against this
    // list.
    x.Class<NewerEventId>("NewerEventId")
        .Constant("StartGame", NewerEventId::StartGame)
        .Constant("StartHotUpdate", NewerEventId::StartHotUpdate)
        .Constant("InitFirstLua", NewerEventId::InitFirstLua);

    using N = NewerEventMgr;
    // Send reads these fields at the moment it builds the form, so scripts must fill them before
    // calling it. They are all strings, including server and role_id, whose initial value is "0".
    // A changed version or key also changes the signature of later events. FindRegionName
    // overwrites platform, so a value set by hand has to come after it.
    x.Class<NewerEventMgr>("NewerEventMgr")
        .StaticField("key", &N::key)
        .StaticField("game", &N::game)
        .StaticField("platform", &N::platform)
        .StaticField("server", &N::server)
        .StaticField("version", &N::version)
        .StaticField("channel", &N::channel)
        .StaticField("device", &N::device)
        .StaticField("role_id", &N::role_id)
        .StaticField("account_name", &N::account_name)
        .StaticField("user_ip", &N::user_ip)
        .StaticField("did", &N::did)
        .StaticField("game_version", &N::game_version)
        .StaticField("os", &N::os)
        .StaticField("os_version", &N::os_version)
        .StaticField("device_name", &N::device_name)
        .StaticField("screen", &N::screen)
        .StaticField("mno", &N::mno)
        .StaticField("nm", &N::nm)
        .StaticMethod("Send", &N::Send)
        .StaticMethod("FindRegionName", &N::FindRegionName);
}

}  // namespace kz9
