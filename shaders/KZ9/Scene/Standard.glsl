// Scene objects: _Color times the texture, lit by the main directional light (Lambert) over an
// ambient term. KZ9_INSTANCE_BUFFER reads each instance's matrix from the structured buffer
// _MatrixBuffer (indirect draws) instead of the per-instance attribute.
// KZ9_POINT_LIGHT adds up to four point lights and a second directional light, all set per renderer:
// the lights' world positions one vector per axis (_CustomLightPosX/Y/Z, a component per light),
// 1 / range² of each in _CustomLightRangeRsq, colour times intensity in _MobileLightColor1..4, and
// the second light's colour and direction (towards the light) in _KZ9SecondLightColor and
// _KZ9SecondLightPos. A point light at distance d adds colour × max(N·L, 0) × (1 − d²/range²)²
// (clamped at 0 from d = range on); an absent light has colour 0.
#pragma queue 2000
#pragma multi_compile KZ9_INSTANCE_BUFFER KZ9_UNLIT KZ9_POINT_LIGHT
// KZ9_FOG (global): height and distance fog, see the fog block of the fragment part.
#pragma multi_compile KZ9_FOG
#pragma property _Color 1 1 1 1
#pragma property _Ambient 0.2 0.2 0.2 1
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 1) in vec3 kz9_Normal;
layout(location = 4) in vec2 kz9_UV0;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
#ifdef KZ9_INSTANCE_BUFFER
layout(std430, binding = 0) readonly buffer _MatrixBuffer { mat4 kz9_Matrices[]; };
#endif
out vec3 v_normal;
out vec2 v_uv;
out highp vec3 v_world;
void main() {
#ifdef KZ9_INSTANCE_BUFFER
    mat4 model = kz9_Matrices[gl_InstanceID];
#else
    mat4 model = kz9_Instance;
#endif
    v_normal = mat3(model) * kz9_Normal;
    v_uv = kz9_UV0;
    vec4 world = model * vec4(kz9_Position, 1.0);
    v_world = world.xyz;
    gl_Position = kz9_MatrixVP * world;
}
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Ambient;
uniform vec4 kz9_LightDirection;
uniform vec4 kz9_LightColor;
#ifdef KZ9_POINT_LIGHT
uniform highp vec4 _CustomLightPosX;
uniform highp vec4 _CustomLightPosY;
uniform highp vec4 _CustomLightPosZ;
uniform highp vec4 _CustomLightRangeRsq;
uniform vec4 _MobileLightColor1;
uniform vec4 _MobileLightColor2;
uniform vec4 _MobileLightColor3;
uniform vec4 _MobileLightColor4;
uniform vec4 _KZ9SecondLightColor;
uniform vec4 _KZ9SecondLightPos;

// The four point lights at once: one vector per axis, one component per light.
vec3 PointLights(highp vec3 world, vec3 n) {
    highp vec4 dx = _CustomLightPosX - world.x;
    highp vec4 dy = _CustomLightPosY - world.y;
    highp vec4 dz = _CustomLightPosZ - world.z;
    highp vec4 lenSq = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(lenSq), 0.0);
    highp vec4 window = clamp(1.0 - lenSq * _CustomLightRangeRsq, 0.0, 1.0);
    highp vec4 k = ndotl * window * window;
    return _MobileLightColor1.rgb * k.x + _MobileLightColor2.rgb * k.y + _MobileLightColor3.rgb * k.z +
           _MobileLightColor4.rgb * k.w;
}
#endif
in vec3 v_normal;
in vec2 v_uv;
in highp vec3 v_world;
out vec4 kz9_Out;
#ifdef KZ9_FOG
// Fog: the colour kz9_FogColor.rgb covers a pixel by
//   amount = min(max, overall * (1 - exp(-(view + height))))
//   view   = kz9_ViewFog.x * d * below(kz9_ViewFog.y)     (distance fog)
//   height = kz9_HeightFog.x * d * below(kz9_HeightFog.y)  (ground fog)
// with d = clamp(distance to the eye / kz9_ViewFog.z, 0, 1) and below(y0) = exp(-atten * max(y - y0, 0)),
// overall, max and atten in kz9_FogParams.xyz.
uniform vec4 kz9_FogColor;
uniform vec4 kz9_FogParams;
uniform vec4 kz9_ViewFog;
uniform vec4 kz9_HeightFog;
uniform vec4 kz9_CameraPosition;
vec3 KZ9ApplyFog(vec3 color) {
    float d = clamp(distance(v_world, kz9_CameraPosition.xyz) / max(kz9_ViewFog.z, 0.0001), 0.0, 1.0);
    float atten = max(kz9_FogParams.z, 0.0);
    float view = kz9_ViewFog.x * d * exp(-atten * max(v_world.y - kz9_ViewFog.y, 0.0));
    float height = kz9_HeightFog.x * d * exp(-atten * max(v_world.y - kz9_HeightFog.y, 0.0));
    float amount = clamp(kz9_FogParams.x * (1.0 - exp(-max(view + height, 0.0))), 0.0, kz9_FogParams.y);
    return mix(color, kz9_FogColor.rgb, amount);
}
#endif
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv);
#ifdef KZ9_UNLIT
    kz9_Out = albedo;
#else
    vec3 n = normalize(v_normal);
    vec3 light = _Ambient.rgb + kz9_LightColor.rgb * max(dot(n, kz9_LightDirection.xyz), 0.0);
#ifdef KZ9_POINT_LIGHT
    light += PointLights(v_world, n);
    light += _KZ9SecondLightColor.rgb * max(dot(n, _KZ9SecondLightPos.xyz), 0.0);
#endif
    kz9_Out = vec4(albedo.rgb * light, albedo.a);
#endif
#ifdef KZ9_FOG
    kz9_Out.rgb = KZ9ApplyFog(kz9_Out.rgb);
#endif
}
