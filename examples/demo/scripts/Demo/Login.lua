-- Logs in through the publisher SDK (the desktop simulator, or the SDK's Java side with --java) and
-- reports the login and role milestones to it.
local Steps = require "Demo.Steps"

local Login = {}

function Login.Run(Say)
    local SDK = QvSDK.QvSDK
    -- The telemetry context from the SDK's device and platform records.
    FirstRecordMsg.SetPlatformInfo()
    local platform = PlatformUtil.GetPlatformInfo()
    Say("SDK %s: game %s on platform %s, device %s", SDK.VERSION_QVSDK, tostring(platform.qvgid),
        tostring(platform.qvpid), FirstRecordMsg.did)

    local user, failure
    SDK.invoke("setCallbackLoginState", nil, function(code, msg, data)
        if QvSDK.QvCode.isSucc(code) then
            user = QvSDK.QvUser(data)
        else
            failure = string.format("login answered %d (%s)", code, tostring(msg))
        end
    end)
    local request = QvSDK.QvParam()
    request:put("name", "DemoPlayer")
    SDK.invoke("login", request)
    Steps.WaitUntil("the SDK's login answer", function() return user or failure end, 10)
    if failure then error(failure) end
    if not user:IsAvail() then error("the SDK's login gave no user id") end
    Say("logged in through the SDK as %s (%s)", user.uid, tostring(user.name))

    FirstRecordMsg.suid = user.uid
    QvSDK.FLog.logLoginFinish(user.uid)
    QvSDK.FLog.logSelectServer("1", user.name, "1")
    QvSDK.FLog.logCreateRole("1001", "Hero", "1", "Demo Server")
    QvSDK.FLog.logEnterGame("1001", "Hero", "1", "1", "Demo Server")
    QvSDK.FLog.logRoleLevel("2", "1")
    Say("reported to the SDK: login finished, server selected, role created, game entered, level 2")
    return user
end

return Login
