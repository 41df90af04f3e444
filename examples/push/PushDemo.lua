-- The push demo: registers for push, sets a tag, adds a local notification and prints the events the
-- service sends. Run it with the Java side:
--
--   build/kz9 script examples/push/PushDemo.lua --java
--
-- With a command file (KZ9_PUSH_COMMANDS=FILE, see README) it then waits for a click:
--   echo 'click Daily reward|Your chest is ready' >> FILE

local proxy = TPNSProxy.Instance
local receiver = proxy.Receiver
local commandFile = os.getenv("KZ9_PUSH_COMMANDS")

local function say(text) print("push: " .. text) end
local function failed(what)
    return function(code, msg)
        say(what .. " failed: " .. code .. " " .. msg)
        Engine.Application.Quit(1)
    end
end

receiver.OnRegisterResult = function(e)
    say("event onRegisterResult: code " .. e.Code .. ", token " .. e.Token)
end
receiver.OnSetTagResult = function(e)
    say("event onSetTagResult: " .. e.Msg)
end
receiver.OnNotificationShowedResult = function(e)
    say("event onNotificationShowedResult: " .. e.Title .. " | " .. e.Content .. " (notification " .. e.NotifactionId .. ")")
    if commandFile and commandFile ~= "" then
        say("waiting for a click: echo 'click TITLE|TEXT' >> " .. commandFile)
    else
        Engine.Application.Quit(0)
    end
end
receiver.OnNotificationClickedResult = function(e)
    say("event onNotificationClickedResult: " .. e.Title .. " | " .. e.Content)
    Engine.Application.Quit(0)
end

proxy:RegisterPush(function(token)
    say("registered, token " .. token)
    proxy:SetTag("demo", function(tag)
        say("tag set: " .. tag)
        proxy:AddLocalNotification(1, "Daily reward", "Your chest is ready", "20261224", "09", "00", "kz9.game.GameActivity")
    end, failed("SetTag"))
end, failed("RegisterPush"))
