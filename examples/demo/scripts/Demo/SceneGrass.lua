-- The game screen's scene under its UI: a baked grass field in the wind (WindBlows, its blob
-- "grass" in demo/extra.ab, baked by `kz9 bake grass` from examples/demo/grass/field.csv) and a
-- light shaft (VolumeLight) falling across it. The shaft's before-render call drives both each
-- frame: it hands the wind settings and the time to the shaders, and once the content update has
-- brought the field's archive, builds the field and checks which of its tiles the camera sees.
local Content = require "Demo.Content"
local V3 = Engine.Vector3
local SceneGrass = {}

local camera, field, shaft, shaftMat
-- The scene's own layer: its camera draws only it, and the other scenes' cameras never see it in
-- front of theirs. WindBlows.GrassLayer carries it for the scripts.
local LAYER = 8

local function Blade()
    -- Two crossed tapered blades, local y from 0 (root) to 1 (tip): the grass shader bends by it.
    local m = Engine.Mesh()
    local v, n, t = {}, {}, {}
    for k, dir in ipairs({ V3(1, 0, 0), V3(0, 0, 1) }) do
        local base = #v
        local normal = k == 1 and V3(0, 0, -1) or V3(1, 0, 0)
        local rows = { { 0, 0.06 }, { 0.45, 0.045 }, { 0.8, 0.02 } }
        for _, r in ipairs(rows) do
            v[#v + 1] = dir * -r[2] + V3(0, r[1], 0)
            v[#v + 1] = dir * r[2] + V3(0, r[1], 0)
        end
        v[#v + 1] = V3(0, 1, 0)
        for _ = base + 1, #v do n[#n + 1] = normal end
        for i = 0, 1 do
            local a = base + 2 * i
            for _, x in ipairs({ a, a + 2, a + 1, a + 1, a + 2, a + 3 }) do t[#t + 1] = x end
        end
        for _, x in ipairs({ base + 4, base + 6, base + 5 }) do t[#t + 1] = x end
    end
    m.vertices = v
    m.normals = n
    m:SetTriangles(t, 0)
    m:RecalculateBounds()
    return m
end

local function FieldArchive()
    local path = FirstUtil.TargetPath .. "demo/extra.ab"
    local archive = Engine.AssetBundle.LoadFromFile(path)
    if not archive then return nil end
    local asset = archive:LoadText("grass")
    archive:Unload(false)
    return asset and asset.bytes
end

local function BuildField(blob)
    local go = Engine.GameObject("GrassField")
    field = go:AddComponent(WindBlows)
    field.SizeX = 16
    field.PatchX = 4          -- 4-unit tiles, as baked
    field.ViewDistance = 60 * 60
    field.WindDirAngle = 35
    field.WindSpeed = 1.6
    field.WaveLength = 9
    field.WaveIntensity = 0.35
    field.GrassLayer = LAYER
    go.layer = LAYER
    field.Meshes:Add(Blade())
    local lush = Engine.Material("KZ9/Scene/Grass")
    lush:SetColor("_Ambient", Engine.Color(0.95, 0.95, 0.95, 1))  -- no sun of its own: daylight
    local dry = Engine.Material("KZ9/Scene/Grass")
    dry:SetColor("_Ambient", Engine.Color(0.95, 0.95, 0.95, 1))
    dry:SetColor("_Color", Engine.Color(0.35, 0.36, 0.12, 1))
    dry:SetColor("_TipColor", Engine.Color(0.86, 0.78, 0.42, 1))
    field.Materials:Add(lush)
    field.Materials:Add(dry)
    field.TileDatas = blob
    field:Init()
    -- The indirect path where the device runs compute shaders: the same field from GPU buffers.
    if WindBlows.SupportsComputeShaders then
        local a, b = Engine.Material(lush), Engine.Material(dry)
        a:EnableKeyword("KZ9_INSTANCE_BUFFER")
        b:EnableKeyword("KZ9_INSTANCE_BUFFER")
        field:SetIndirectMaterials({ a, b })
        field:SetIsUseIndirect(true)
    end
    Engine.Debug.Log(string.format("demo: grass field of %d tiles", field.TileCount))
    -- The loading view stays as the game screen's frame; its plain backdrop gives way to the scene.
    local view = Engine.GameObject.Find("FirstLoadingView")
    local backdrop = view and view.transform:Find("go_centercr/RawI_topcr")
    if backdrop then backdrop.gameObject:SetActive(false) end
end

local function Wind(t)
    local a = math.rad(field and field.WindDirAngle or 35)
    Engine.Shader.SetGlobalVector("_WindDirection", Engine.Vector4(math.cos(a), math.sin(a), 0, 0))
    if field then
        Engine.Shader.SetGlobalFloat("_WindSpeed", field.WindSpeed)
        Engine.Shader.SetGlobalFloat("_WaveLength", field.WaveLength)
        Engine.Shader.SetGlobalFloat("_WaveIntensity", field.WaveIntensity)
        Engine.Shader.SetGlobalVector("_DistortionFreq", Engine.Vector4(field.DistortionFreqX, field.DistortionFreqZ, 0, 0))
        Engine.Shader.SetGlobalFloat("_DistortionIntensity", field.DistortionIntensity)
    end
    Engine.Shader.SetGlobalFloat("_GrassTime", t)
end

VolumeLightMgr = VolumeLightMgr or {}
function VolumeLightMgr.OnWillRenderObject(light)
    local t = Engine.Time.time
    Wind(t)
    local p = light.Prop
    p:SetFloat("_VolumeTime", t)
    p:SetFloat("_Length", light.Length)
    p:SetFloat("_RingRadius", math.tan(math.rad(light.Angle)) * light.Length)
    p:SetFloat("_InnerRate", light.InnerRate)
    p:SetFloat("_NoiseScale", light.NoiseScale)
    p:SetVector("_NoiseVelocity", Engine.Vector4(light.NoiseVelocity.x, light.NoiseVelocity.y, light.NoiseVelocity.z, 0))
    p:SetFloat("_NoiseIntensity", light.NoiseIntensity)
    p:SetFloat("_NoiseOn", light.NoiseEnable and 1 or 0)
    p:SetColor("_LightColor", light.LightColor)
    if light._noiseTex then shaftMat:SetTexture("_NoiseTex", light._noiseTex) end
    light.gameObject:GetComponent(Engine.MeshRenderer):SetPropertyBlock(p)
    if not field and Content.ready then
        local blob = FieldArchive()
        if blob then BuildField(blob) end
    end
    if field then field:CheckVisible(camera) end
end

function SceneGrass.Start()
    local camGo = Engine.GameObject("GrassCamera")
    camGo.transform.position = V3(0, 3.2, -2.5)
    camGo.transform.localEulerAngles = V3(24, 0, 0)
    camera = camGo:AddComponent(Engine.Camera)
    camera.orthographic = false
    camera.fieldOfView = 75
    camera.farClipPlane = 200
    camera.backgroundColor = Engine.Color(0.45, 0.62, 0.86, 1)
    camera.cullingMask = 1 << LAYER

    -- The ground under the field.
    local ground = Engine.Mesh()
    ground.vertices = { V3(-30, 0, -10), V3(-30, 0, 40), V3(30, 0, 40), V3(30, 0, -10) }
    ground.normals = { V3(0, 1, 0), V3(0, 1, 0), V3(0, 1, 0), V3(0, 1, 0) }
    ground:SetTriangles({ 0, 1, 2, 0, 2, 3 }, 0)
    ground:RecalculateBounds()
    local groundGo = Engine.GameObject("Ground")
    groundGo.layer = LAYER
    groundGo:AddComponent(Engine.MeshFilter).sharedMesh = ground
    local soil = Engine.Material("KZ9/Scene/Standard")
    soil:SetColor("_Color", Engine.Color(0.30, 0.36, 0.16, 1))
    soil:SetColor("_Ambient", Engine.Color(0.9, 0.9, 0.9, 1))
    groundGo:AddComponent(Engine.MeshRenderer).sharedMaterial = soil

    local go = Engine.GameObject("LightShaft")
    go.layer = LAYER
    go.transform.position = V3(1.2, 7, 6)
    go.transform.localEulerAngles = V3(76, -10, 0)  -- forward points down into the field
    shaft = go:AddComponent(VolumeLight)
    shaft.Length = 9
    shaft.Angle = 14
    shaft.InnerRate = 0.15
    shaft.LightColor = Engine.Color(1, 0.93, 0.7, 1)
    shaft.NoiseEnable = true
    shaft.NoiseScale = 0.35
    shaft.NoiseVelocity = V3(0.3, -0.2, 0.25)
    shaft:CreateMesh()
    shaft:LoadIfNeeded()
    shaftMat = Engine.Material("KZ9/Scene/VolumeLight")
    shaftMat:SetFloat("_Intensity", 0.85)
    go:AddComponent(Engine.MeshRenderer).sharedMaterial = shaftMat
end

SceneGrass.Start()
return SceneGrass
