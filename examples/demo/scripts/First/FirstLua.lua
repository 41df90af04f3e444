-- The first module of the demo game: the host requires it after the start-up and then calls the
-- globals it leaves.
local Game = require "Demo.Game"

function Update(time, realtime, deltaTime)
    Game.Update(time, realtime, deltaTime)
end

function LateUpdate()
end

function OnApplicationPause(paused)
    Game.Say("application %s", paused and "paused" or "resumed")
end

function OnApplicationQuit()
    Game.OnQuit()
end

function ListenerToc(body, socketType)
    Game.OnFrame(body, socketType)
end

function ListenerAllToc(body, socketType)
    Game.OnFrame(body, socketType)
end
