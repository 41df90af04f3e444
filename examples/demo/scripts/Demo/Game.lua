-- The demo game: shows its progress on the loading screen, updates its content, plays one session
-- on the game server, reports to telemetry and quits.
local Steps = require "Demo.Steps"
local Content = require "Demo.Content"
local Net = require "Demo.Net"
local Login = require "Demo.Login"
local Version = require "Demo.Version"
local LayoutWidgets = require "Demo.LayoutWidgets"
local TextEffects = require "Demo.TextEffects"
require "Demo.SceneLights"  -- the lit scene behind the game screen
require "Demo.Character"  -- the animated character on the game screen
require "Demo.SceneGrass"  -- the grass field and light shaft under the game screen
require "Demo.SceneWeather"  -- the water scene under two weathers

local Game = {}

function Game.Say(fmt, ...)
    Engine.Debug.Log("demo: " .. string.format(fmt, ...))
end
local Say = Game.Say

local function Progress(percent, text)
    local uw = UpdateWork.Instance
    uw.ProcessPercent = percent
    uw.InfoTips = text
end

local function Play()
    Say("scripts %s running; package %s, content %s on the server", Version, FirstUtil.PackVersion,
        FirstUtil.ServerVersion)
    Progress(20, "Updating content")
    Content.Update(Say)
    Say("the content archive says: %s", (Content.ReadText("demo/extra.ab", "welcome"):gsub("%s+$", "")))

    -- Every click sound goes through the one hook; the demo's button asks for the click event.
    FmodUtil.LoadBank("UI", true)
    MainLua.UIClickSound = function(sound) FmodUtil.PlayOneShot(sound, 1, Engine.Vector3.zero) end
    local clicked
    UIEventListener.Get(Engine.GameObject.Find("DemoButton"), "event:/UI/Click").onClick = function()
        clicked = Engine.Time.realtimeSinceStartup
    end
    Say("tap the button")
    Steps.WaitUntil("the button's click", function() return clicked end, 5)
    Say("button clicked at %.2f s", clicked)
    LayoutWidgets.Show(Say)
    TextEffects.Show(Say)

    Progress(50, "Logging in")
    Login.Run(Say)

    Progress(60, "Connecting to the game server")
    -- The server list has a backup form on the backup host, like every root.
    local list = Content.FetchText(FirstUtil.ServerlistUrl)
        or Content.FetchText((FirstUtil.ServerlistUrl:gsub("cdnres", "cdnres-bak")))
    local host, port = (list or ""):match("([%w%.:]+):(%d+)")
    if not host then error("the server list has no server: " .. tostring(list)) end
    Net.Session(host, tonumber(port), Say)

    Progress(90, "Reporting")
    FirstRecordMsg.Error("demo session finished with " .. #Net.received .. " messages", MsgType.TestMsg, true)
    NewerEventMgr.Send(2000010)
    FirstUtil.AddStepLog("DemoSessionDone")
    FirstUtil.SendStepLogList()
    Progress(100, "Done")
    Say("finished")
    Engine.Application.Quit(0)
end

local quitting = false

function Game.Update()
    if quitting then return end
    local running, failure = Steps.Resume()
    if failure then
        quitting = true
        Say("FAILED: %s", failure)
        Engine.Application.Quit(1)
    elseif not running then
        quitting = true
    end
end

function Game.OnFrame(body, socketType)
    Net.OnFrame(body, socketType)
end

function Game.OnQuit()
    Say("OnApplicationQuit")
end

Steps.Start(Play)
return Game
