-- One session with the game server: handshake, a few messages, heartbeats, a dropped connection and
-- the reconnect handshake that keeps the frame counters.
local Steps = require "Demo.Steps"
local Net = {}

local KIND_CONNECT, KIND_BUFF, KIND_PING, KIND_PONG = 2, 3, 5, 6
local KIND_CONTROL = 200  -- the demo server's command frames

Net.received = {}
Net.pongs = 0

local function Frame(kind, payload)
    local n = #payload + 1
    return string.char(n // 256, n % 256, kind) .. payload
end

function Net.OnFrame(body, socketType)
    local kind = body:byte(1)
    if kind == KIND_PONG then
        Net.pongs = Net.pongs + 1
    else
        Net.received[#Net.received + 1] = body:sub(2)
    end
end

local function Connect(proto, host, port)
    local client = proto.client
    client.connectback = false
    client:Connect(host, port, false)
    Steps.WaitUntil("the connection to " .. host .. ":" .. port, function() return client.connectback end, 10)
    if not client.connectbackResult then error("cannot connect to " .. host .. ":" .. port) end
end

local function Exchange(proto, texts, say)
    local before = #Net.received
    for _, text in ipairs(texts) do proto:SendBytes(Frame(KIND_BUFF, text)) end
    Steps.WaitUntil("the echoes", function()
        proto:ReceiveAll()
        return #Net.received >= before + #texts
    end, 10)
    for i = before + 1, #Net.received do say("server echoed %q", Net.received[i]) end
end

function Net.Session(host, port, say)
    local proto = ProtoLayer(1024, Frame(KIND_PING, "heartbeat"))
    proto:SetType(1)
    Connect(proto, host, port)
    proto:DoConnect(Frame(KIND_CONNECT, "hello from the kz9 demo"))
    local answer
    Steps.WaitUntil("the handshake answer", function()
        local r, pack = proto:DoCheckConnectBack()
        answer = pack
        return r == 2
    end, 10)
    say("connected to %s:%d, handshake answered %q", host, port, answer:sub(4))

    Exchange(proto, { "move 3 4", "attack 17", "chat hello" }, say)
    proto:SendHeartbeat()
    Steps.WaitUntil("the pong", function() proto:ReceiveAll(); return Net.pongs >= 1 end, 10)
    say("heartbeat answered")

    -- The server drops us once; the game notices and reconnects.
    proto:SendBytes(Frame(KIND_CONTROL, "close"))
    Steps.WaitUntil("the dropped connection", function()
        proto:ReceiveAll()
        return proto.client.IsSockeException or not proto.client.Connected
    end, 10)
    say("the server dropped the connection; reconnecting")
    proto:Close(false)
    Connect(proto, host, port)
    proto:DoReconnect(Frame(KIND_CONNECT, "reconnect"))
    Steps.WaitUntil("the reconnect answer", function()
        local r = proto:DoCheckReconnectBack()
        return r == 2
    end, 10)
    Exchange(proto, { "after reconnect" }, say)
    local sent, received = proto.SendPackID, proto.RecvPackId
    proto:Close(true)
    say("session closed: %d frames sent, %d received", sent, received)
    return sent, received
end

return Net
