// Scene objects: _Color times the texture, lit by the main directional light (Lambert) over an
// ambient term. KZ9_INSTANCE_BUFFER reads each instance's matrix from the structured buffer
// _MatrixBuffer (indirect draws) instead of the per-instance attribute.
#pragma queue 2000
#pragma multi_compile KZ9_INSTANCE_BUFFER KZ9_UNLIT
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
#ifdef KZ9_FOG
out vec3 v_fogWorld;
#endif
void main() {
#ifdef KZ9_INSTANCE_BUFFER
    mat4 model = kz9_Matrices[gl_InstanceID];
#else
    mat4 model = kz9_Instance;
#endif
    v_normal = mat3(model) * kz9_Normal;
    v_uv = kz9_UV0;
#ifdef KZ9_FOG
    v_fogWorld = (model * vec4(kz9_Position, 1.0)).xyz;
#endif
    gl_Position = kz9_MatrixVP * model * vec4(kz9_Position, 1.0);
}
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Ambient;
uniform vec4 kz9_LightDirection;
uniform vec4 kz9_LightColor;
in vec3 v_normal;
in vec2 v_uv;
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
in vec3 v_fogWorld;
vec3 KZ9ApplyFog(vec3 color) {
    float d = clamp(distance(v_fogWorld, kz9_CameraPosition.xyz) / max(kz9_ViewFog.z, 0.0001), 0.0, 1.0);
    float atten = max(kz9_FogParams.z, 0.0);
    float view = kz9_ViewFog.x * d * exp(-atten * max(v_fogWorld.y - kz9_ViewFog.y, 0.0));
    float height = kz9_HeightFog.x * d * exp(-atten * max(v_fogWorld.y - kz9_HeightFog.y, 0.0));
    float amount = clamp(kz9_FogParams.x * (1.0 - exp(-max(view + height, 0.0))), 0.0, kz9_FogParams.y);
    return mix(color, kz9_FogColor.rgb, amount);
}
#endif
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv);
#ifdef KZ9_UNLIT
    kz9_Out = albedo;
#else
    float lambert = max(dot(normalize(v_normal), kz9_LightDirection.xyz), 0.0);
    kz9_Out = vec4(albedo.rgb * (_Ambient.rgb + kz9_LightColor.rgb * lambert), albedo.a);
#endif
#ifdef KZ9_FOG
    kz9_Out.rgb = KZ9ApplyFog(kz9_Out.rgb);
#endif
}
