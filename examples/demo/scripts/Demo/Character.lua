-- A character on the game screen: it plays a wave clip, then its animator controller cross-fades
-- to a cheer once the wave has played through. The game screen shows three frames of it side by
-- side, each the same character's graph evaluated to a moment of that story: waving (0.5 s),
-- half-way through the 0.6 s cross-fade (1.3 s), and cheering (2.5 s).
local Character = {}

local V3, V2 = Engine.Vector3, Engine.Vector2
local G, A = Engine.Playables, Engine.Animations
local STAGE = V3(1000, -0.9, 0)  -- well away from the other scenes of the demo

local function Quad(x0, y0, x1, y1)
    local m = Engine.Mesh()
    m.vertices = { V3(x0, y0, 0), V3(x1, y0, 0), V3(x1, y1, 0), V3(x0, y1, 0) }
    m.normals = { V3(0, 0, -1), V3(0, 0, -1), V3(0, 0, -1), V3(0, 0, -1) }
    m.uv = { V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1) }
    m:SetTriangles({ 0, 3, 2, 0, 2, 1 }, 0)
    return m
end

local function Part(name, parent, pos, mesh, colour)
    local go = Engine.GameObject(name)
    go.transform:SetParent(parent.transform, false)
    go.transform.localPosition = pos
    local mat = Engine.Material("KZ9/Scene/Standard")
    mat:SetColor("_Color", colour)
    mat:SetColor("_Ambient", Engine.Color(0.8, 0.8, 0.8, 1))
    go:AddComponent(Engine.MeshFilter).sharedMesh = mesh
    go:AddComponent(Engine.MeshRenderer).sharedMaterial = mat
    return go
end

-- A rotation about z as a curve per quaternion part: degrees at times.
local function Turn(clip, path, times, degrees)
    local z, w = {}, {}
    for i, d in ipairs(degrees) do
        z[i] = math.sin(math.rad(d) / 2)
        w[i] = math.cos(math.rad(d) / 2)
    end
    clip:SetCurve(path, "localRotation.z", times, z)
    clip:SetCurve(path, "localRotation.w", times, w)
end

local function Clips()
    local wave = Engine.AnimationClip()
    wave.name = "Wave"
    wave.wrapMode = Engine.WrapMode.Loop
    Turn(wave, "armR", { 0, 0.25, 0.5, 0.75, 1 }, { 100, 150, 100, 150, 100 })
    Turn(wave, "armL", { 0, 1 }, { -15, -15 })
    wave:AddEvent(0.5, "PlayEffect", "handR")
    local cheer = Engine.AnimationClip()
    cheer.name = "Cheer"
    cheer.wrapMode = Engine.WrapMode.Loop
    Turn(cheer, "armR", { 0, 1 }, { 160, 160 })
    Turn(cheer, "armL", { 0, 1 }, { -160, -160 })
    cheer:SetCurve("", "localPosition.y", { 0, 0.5, 1 }, { -0.9, -0.4, -0.9 })  -- a hop
    return wave, cheer
end

local function Controller(wave, cheer)
    local c = Engine.AnimatorController()
    c.name = "Hero"
    c:AddState("Wave", wave)
    c:AddState("Cheer", cheer)
    c:AddTransition(0, 1, true, 1, 0.6)  -- after one wave, a 0.6 s cross-fade
    return c
end

local function Hero(x, wave, cheer, seconds)
    local root = Engine.GameObject("Hero" .. x)
    root.transform.position = V3(STAGE.x + x, STAGE.y, STAGE.z)
    local skin, shirt = Engine.Color(0.95, 0.75, 0.55, 1), Engine.Color(0.2, 0.45, 0.9, 1)
    Part("body", root, V3(0, 0, 0), Quad(-0.6, -1.4, 0.6, 1), shirt)
    Part("head", root, V3(0, 1.1, 0), Quad(-0.45, 0, 0.45, 0.9), skin)
    -- Arms hang from the shoulders: their quads reach down from the pivot.
    Part("armR", root, V3(0.6, 0.9, -0.01), Quad(-0.15, -1.4, 0.15, 0), skin)
    Part("armL", root, V3(-0.6, 0.9, -0.01), Quad(-0.15, -1.4, 0.15, 0), skin)
    local animator = root:AddComponent(Engine.Animator)
    local effects = root:AddComponent(AnimEventReceiver)
    effects.OnPlayEffect = function(bone) Character.waves = (Character.waves or 0) + 1 end
    local graph = G.PlayableGraph.Create(root.name)
    graph:SetTimeUpdateMode(G.DirectorUpdateMode.Manual)
    local out = AnimationPlayableOutputProxy()
    out:Create(graph, "Animation", animator)
    local node = A.AnimatorControllerPlayable.Create(graph, Controller(wave, cheer))
    out:SetSourcePlayable(node)
    -- Frame by frame, as the player would: the transition starts on the frame the wave ends.
    local t = 0
    while t < seconds - 1e-9 do
        local dt = math.min(1 / 30, seconds - t)
        graph:Evaluate(dt)
        t = t + dt
    end
    return node
end

function Character.Build()
    local wave, cheer = Clips()
    Character.frames = {
        Hero(-4.5, wave, cheer, 0.5),
        Hero(0, wave, cheer, 1.3),
        Hero(4.5, wave, cheer, 2.5),
    }
    for i, node in ipairs(Character.frames) do
        local state = A.AnimatorControllerPlayable.GetCurrentStateName(node)
        local next = A.AnimatorControllerPlayable.GetNextStateName(node)
        Engine.Debug.Log(string.format("demo character frame %d: %s%s", i, state, next ~= "" and " fading to " .. next or ""))
    end

    local camGo = Engine.GameObject("CharacterCamera")
    camGo.transform.position = V3(STAGE.x, 0, -10)
    local cam = camGo:AddComponent(Engine.Camera)
    cam.orthographic = true
    cam.orthographicSize = 3
    cam.depth = -20
    cam.backgroundColor = Engine.Color(0.95, 0.92, 0.85, 1)
    Character.ShowOnCanvas(cam)
end

-- The loading screen covers the frame: the camera draws into a texture that a copy of the demo
-- canvas's button shows below the button.
function Character.ShowOnCanvas(cam)
    local canvas, button = Engine.GameObject.Find("DemoCanvas"), Engine.GameObject.Find("DemoButton")
    if not canvas or not button then return end
    local view = Engine.RenderTexture(900, 390, 24)
    view.name = "CharacterView"
    cam.targetTexture = view
    local panel = LuaCallHostUtil.AddChild(canvas, button, false, false)
    panel.name = "CharacterView"
    local rect = LuaCallHostUtil.GetUIRect(panel)
    rect.sizeDelta = V2(900, 390)
    rect.anchoredPosition = V2(0, -480)
    local image = panel:GetComponent(Engine.UI.Image)
    image.sprite = Engine.Sprite.Create(view, 0, 0, 900, 390, V2(0.5, 0.5))
    image.raycastTarget = false
end

Character.Build()
return Character
