-- The game screen's scene: a wall lit by four coloured point lights and a faint
-- second directional light, all packed into the wall's renderer by PointLight (one lighting state,
-- shown when the component starts).
local SceneLights = {}

local V3 = Engine.Vector3

local function WallMesh(w, h)
    local m = Engine.Mesh()
    m.vertices = { V3(-w, -h, 0), V3(w, -h, 0), V3(w, h, 0), V3(-w, h, 0) }
    m.normals = { V3(0, 0, -1), V3(0, 0, -1), V3(0, 0, -1), V3(0, 0, -1) }
    m.uv = { Engine.Vector2(0, 0), Engine.Vector2(1, 0), Engine.Vector2(1, 1), Engine.Vector2(0, 1) }
    m:SetTriangles({ 0, 3, 2, 0, 2, 1 }, 0)
    m.name = "SceneWall"
    return m
end

local function Lamp(name, x, y, colour, intensity, range)
    local go = Engine.GameObject(name)
    go.transform.position = V3(x, y, -1.2)
    local l = go:AddComponent(Engine.Light)
    l.type = Engine.LightType.Point
    l.color = colour
    l.intensity = intensity
    l.range = range
    return l
end

function SceneLights.Build()
    local camGo = Engine.GameObject("SceneCamera")
    camGo.transform.position = V3(0, 0, -10)
    local cam = camGo:AddComponent(Engine.Camera)
    cam.orthographic = true
    cam.orthographicSize = 5
    cam.depth = -10
    cam.backgroundColor = Engine.Color(0.02, 0.02, 0.04, 1)

    local mat = Engine.Material("KZ9/Scene/Standard")
    mat.name = "SceneWall"
    mat:SetColor("_Color", Engine.Color(0.85, 0.82, 0.78, 1))
    mat:SetColor("_Ambient", Engine.Color(0.06, 0.06, 0.09, 1))
    local wall = Engine.GameObject("SceneWall")
    wall:AddComponent(Engine.MeshFilter).sharedMesh = WallMesh(20, 10)
    wall:AddComponent(Engine.MeshRenderer).sharedMaterial = mat

    -- A second light from the upper left, kept off so that it is not the scene's main light.
    local sky = Engine.GameObject("SceneSecondLight"):AddComponent(Engine.Light)
    sky.color = Engine.Color(0.35, 0.45, 1, 1)
    sky.intensity = 0.25
    sky.transform.eulerAngles = V3(-30, 20, 0)
    sky.enabled = false

    local p = wall:AddComponent(PointLight)
    p.Light1 = { Lamp("SceneLamp1", -5.5, -1.5, Engine.Color(1, 0.55, 0.2, 1), 1.6, 4.5) }
    p.Light2 = { Lamp("SceneLamp2", -1.8, 2, Engine.Color(0.3, 1, 0.45, 1), 1.3, 4) }
    p.Light3 = { Lamp("SceneLamp3", 1.8, -2, Engine.Color(0.35, 0.5, 1, 1), 1.5, 4) }
    p.Light4 = { Lamp("SceneLamp4", 5.5, 1.5, Engine.Color(1, 0.3, 0.6, 1), 1.6, 4.5) }
    p.DirLights = { sky }
    SceneLights.wall = p
    SceneLights.ShowOnCanvas(cam)
end

-- The loading screen covers the frame, so the demo's canvas shows the scene as a picture: the camera
-- draws into a texture that a copy of the canvas's button shows above the button.
function SceneLights.ShowOnCanvas(cam)
    local canvas, button = Engine.GameObject.Find("DemoCanvas"), Engine.GameObject.Find("DemoButton")
    if not canvas or not button then return end
    local view = Engine.RenderTexture(800, 500, 24)
    view.name = "SceneView"
    cam.targetTexture = view
    local panel = LuaCallHostUtil.AddChild(canvas, button, false, false)
    panel.name = "SceneView"
    local rect = LuaCallHostUtil.GetUIRect(panel)
    rect.sizeDelta = Engine.Vector2(1000, 625)
    rect.anchoredPosition = Engine.Vector2(0, 520)
    local image = panel:GetComponent(Engine.UI.Image)
    image.sprite = Engine.Sprite.Create(view, 0, 0, 800, 500, Engine.Vector2(0.5, 0.5))
    image.raycastTarget = false
end

SceneLights.Build()
return SceneLights
