-- The game screen's water scene: a few lit blocks standing in water that reflects them
-- (MirrorReflection), under two weathers held by a WeatherSystem. The scene starts in the first
-- weather, fades once into the second, and asks for a picture of each (weather-clear.png,
-- weather-dusk.png beside game.png). It stands apart from the lit wall (x = 100), drawn by its own
-- camera into a texture that the canvas shows.
local SceneWeather = {}

local V3 = Engine.Vector3
local C = Engine.Color
local AT = V3(100, 0, 0)

local function Quad(w, d, y)
    local m = Engine.Mesh()
    m.vertices = { V3(-w, y, -d), V3(w, y, -d), V3(w, y, d), V3(-w, y, d) }
    m.normals = { V3(0, 1, 0), V3(0, 1, 0), V3(0, 1, 0), V3(0, 1, 0) }
    m.uv = { Engine.Vector2(0, 0), Engine.Vector2(1, 0), Engine.Vector2(1, 1), Engine.Vector2(0, 1) }
    m:SetTriangles({ 0, 3, 2, 0, 2, 1 }, 0)
    return m
end

-- A box from six faces, each facing out.
local function Box()
    local m = Engine.Mesh()
    local v, n, t = {}, {}, {}
    local faces = {
        { V3(0, 0, -1), V3(1, 0, 0), V3(0, 1, 0) }, { V3(0, 0, 1), V3(-1, 0, 0), V3(0, 1, 0) },
        { V3(1, 0, 0), V3(0, 0, 1), V3(0, 1, 0) }, { V3(-1, 0, 0), V3(0, 0, -1), V3(0, 1, 0) },
        { V3(0, 1, 0), V3(1, 0, 0), V3(0, 0, 1) }, { V3(0, -1, 0), V3(1, 0, 0), V3(0, 0, -1) },
    }
    for i, f in ipairs(faces) do
        local c, r, u = f[1] * 0.5, f[2] * 0.5, f[3] * 0.5
        local base = (i - 1) * 4
        for _, p in ipairs({ c - r - u, c - r + u, c + r + u, c + r - u }) do
            v[#v + 1] = p
            n[#n + 1] = f[1]
        end
        for _, k in ipairs({ 0, 1, 2, 0, 2, 3 }) do t[#t + 1] = base + k end
    end
    m.vertices = v
    m.normals = n
    m:SetTriangles(t, 0)
    return m
end

local function Lamp(name, pos, colour, intensity, range)
    local go = Engine.GameObject(name)
    go.transform.position = pos
    local l = go:AddComponent(Engine.Light)
    l.type = Engine.LightType.Point
    l.color = colour
    l.intensity = intensity
    l.range = range
    return l
end

local function Preset(name, sky, fog, fade)
    local w = WeatherModel()
    w.name = name
    w.ambientAdjust = sky
    w.snowColor = fog
    w.fadeinTime = fade
    return w
end

local function Lerp(a, b, t) return a + (b - a) * t end
local function LerpColor(a, b, t) return C(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), 1) end

function SceneWeather.Build()
    local root = Engine.GameObject("WeatherScene")
    local camGo = Engine.GameObject("WeatherCamera")
    camGo.transform.position = AT + V3(0, 2.6, -6.5)
    camGo.transform:LookAt(AT + V3(0, 0.2, 0))
    local cam = camGo:AddComponent(Engine.Camera)
    cam.orthographic = false
    cam.fieldOfView = 50
    cam.depth = -9
    cam.farClipPlane = 200
    SceneWeather.camera = cam

    -- Two lighting states per slot: a clear day's lamps, then dusk's.
    local none = Lamp("WeatherNoLight", AT, C(0, 0, 0, 1), 0, 1)
    local day1 = Lamp("WeatherDay1", AT + V3(-2, 3, -2), C(1, 0.95, 0.85, 1), 2.4, 12)
    local day2 = Lamp("WeatherDay2", AT + V3(2.5, 2.5, -1), C(0.8, 0.9, 1, 1), 1.8, 11)
    local dusk1 = Lamp("WeatherDusk1", AT + V3(-2, 1.5, -2), C(1, 0.45, 0.15, 1), 1.3, 6)
    local dusk2 = Lamp("WeatherDusk2", AT + V3(2.5, 1.2, -1), C(0.55, 0.25, 0.9, 1), 1.0, 5)

    local blocks = {}
    local spots = { { V3(-1.6, 0.55, 0.6), C(0.9, 0.3, 0.25, 1) }, { V3(0, 0.8, 1.2), C(0.95, 0.85, 0.3, 1) },
                    { V3(1.5, 0.45, 0.2), C(0.3, 0.7, 0.9, 1) } }
    for i, s in ipairs(spots) do
        local go = Engine.GameObject("WeatherBlock" .. i)
        go.transform:SetParent(root.transform)
        go.transform.position = AT + s[1]
        go.transform.localScale = V3(0.9, 1.1 + i * 0.2, 0.9)
        go.transform.eulerAngles = V3(0, 20 * i, 0)
        local mat = Engine.Material("KZ9/Scene/Standard")
        -- Fog on this scene's own materials only: the demo draws other scenes in the same frame.
        mat:EnableKeyword("KZ9_FOG")
        mat.name = "WeatherBlock"
        mat:SetColor("_Color", s[2])
        mat:SetColor("_Ambient", C(0.25, 0.25, 0.3, 1))
        go:AddComponent(Engine.MeshFilter).sharedMesh = Box()
        local r = go:AddComponent(Engine.MeshRenderer)
        r.sharedMaterial = mat
        local p = go:AddComponent(PointLight)
        p.Light1 = { day1, dusk1 }
        p.Light2 = { day2, dusk2 }
        p.Light3 = { none, none }
        p.Light4 = { none, none }
        p.DirLights = { none, none }
        blocks[#blocks + 1] = r
    end

    local water = Engine.GameObject("WeatherWater")
    water.transform:SetParent(root.transform)
    water.transform.position = AT
    water:AddComponent(Engine.MeshFilter).sharedMesh = Quad(6, 6, 0)
    local wm = Engine.Material("KZ9/Scene/Water")
    wm.name = "WeatherWater"
    wm:SetColor("_Color", C(0.08, 0.22, 0.32, 1))
    water:AddComponent(Engine.MeshRenderer).sharedMaterial = wm
    local mirror = water:AddComponent(MirrorReflection)
    for _, r in ipairs(blocks) do mirror.Renderers:Add(r) end
    mirror.TextureSize = 512

    local ws = root:AddComponent(WeatherSystem)
    ws.mWeathers[0] = Preset("Clear", C(0.45, 0.62, 0.85, 1), C(0.7, 0.78, 0.88, 1), 1)
    ws.mWeathers:Add(Preset("Dusk", C(0.32, 0.2, 0.3, 1), C(0.45, 0.35, 0.4, 1), 1))
    SceneWeather.weather = ws
    SceneWeather.fog = root:AddComponent(ProceduralFog)
    SceneWeather.fog.IsEnableFog = false  -- the settings still reach the shaders; the keyword is per material
    SceneWeather.mpb = Engine.MaterialPropertyBlock()
    SceneWeather.ShowOnCanvas(cam)
end

-- Fog and sky between weathers a and b at t; the lights through the weather's own loops.
function SceneWeather.Show(a, b, t)
    local ws = SceneWeather.weather
    local wa, wb = ws.mWeathers[a], ws.mWeathers[b]
    SceneWeather.camera.backgroundColor = LerpColor(wa.ambientAdjust, wb.ambientAdjust, t)
    local fog = SceneWeather.fog
    fog.Hue = LerpColor(wa.snowColor, wb.snowColor, t)
    fog.ViewFogDistance = 40
    fog.ViewFogIntensity = Lerp(0.4, 1.6, t)
    fog.FogIntensity = Lerp(0.2, 1.2, t)
    fog.FogStartY = 0.3
    fog.FogAtten = 1.5
    fog.MaxIntensity = 0.75
    fog:ApplyToShaders()
    if t <= 0 then ws:RefreshPointLights(a, SceneWeather.mpb, true)
    else ws:LitLerpPointLights(a, b, t, SceneWeather.mpb, true) end
    ws.mCurrentWeatherIndex = t >= 1 and b or a
end

-- The demo's canvas shows the scene beside the button, to its left.
function SceneWeather.ShowOnCanvas(cam)
    local canvas, button = Engine.GameObject.Find("DemoCanvas"), Engine.GameObject.Find("DemoButton")
    local view = Engine.RenderTexture(640, 400, 24)
    view.name = "WeatherView"
    cam.targetTexture = view
    SceneWeather.view = view
    if not canvas or not button then return end
    local panel = LuaCallHostUtil.AddChild(canvas, button, false, false)
    panel.name = "WeatherView"
    local rect = LuaCallHostUtil.GetUIRect(panel)
    rect.sizeDelta = Engine.Vector2(360, 225)
    rect.anchoredPosition = Engine.Vector2(-352, 0)
    local image = panel:GetComponent(Engine.UI.Image)
    image.sprite = Engine.Sprite.Create(view, 0, 0, 640, 400, Engine.Vector2(0.5, 0.5))
    image.raycastTarget = false
end

-- The mirror's manager: each rendering camera's list before it draws the water (nothing is
-- recorded until the draw list exists). The same call paces the weather, one count per drawn frame:
-- once the blocks have started (their lit materials in place) the draw list is made and the first
-- weather shown; then a picture, the fade, and a picture of the second weather.
local frames, lastFrame = 0, -1
MirrorReflectionMgr = {
    OnWillRenderObject = function(mirror)
        local now = Engine.Time.frameCount
        if now ~= lastFrame then
            lastFrame = now
            frames = frames + 1
            if frames == 2 then
                mirror:UpdateCommandCache()
                SceneWeather.weather:InitPointLights(Engine.GameObject.Find("WeatherScene"))
                SceneWeather.Show(0, 1, 0)
            elseif frames == 3 and DemoPictures then
                DemoPictures.Capture("weather-clear", SceneWeather.view)
            elseif frames > 4 and frames <= 7 then
                -- A short fade (the demo's session ends after a few dozen frames); each picture is
                -- of the frame after it is asked for, so the fade starts a frame after the first.
                SceneWeather.Show(0, 1, (frames - 4) / 3)
                if frames == 7 and DemoPictures then DemoPictures.Capture("weather-dusk", SceneWeather.view) end
            end
        end
        mirror:AddCommandBuffer(Engine.Camera.current)
    end,
    OnDestroy = function(mirror) mirror:RemoveCommandBuffers() end,
}

SceneWeather.Build()
return SceneWeather
