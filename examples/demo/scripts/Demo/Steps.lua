-- Runs the game's steps as one coroutine resumed every frame, so each step reads top to bottom.
local Steps = {}

local co
local failure

-- Yields frames until `ready()` is true; raises after `seconds` of real time.
function Steps.WaitUntil(what, ready, seconds)
    local deadline = Engine.Time.realtimeSinceStartup + (seconds or 20)
    while not ready() do
        if Engine.Time.realtimeSinceStartup > deadline then
            error("timed out waiting for " .. what, 2)
        end
        coroutine.yield()
    end
end

function Steps.WaitSeconds(seconds)
    local deadline = Engine.Time.realtimeSinceStartup + seconds
    while Engine.Time.realtimeSinceStartup < deadline do coroutine.yield() end
end

function Steps.Start(body)
    co = coroutine.create(body)
end

-- Resumes the steps; returns false once they ended, with the error text when one failed.
function Steps.Resume()
    if not co then return false end
    local ok, err = coroutine.resume(co)
    if not ok then
        failure = debug.traceback(co, err)
        co = nil
        return false, failure
    end
    if coroutine.status(co) == "dead" then
        co = nil
        return false
    end
    return true
end

return Steps
