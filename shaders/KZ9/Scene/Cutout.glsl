// Scene objects with holes: like KZ9/Scene/Standard, but fragments whose texture alpha is below
// _Cutoff are dropped.
#pragma queue 2450
#pragma multi_compile KZ9_UNLIT
#pragma property _Color 1 1 1 1
#pragma property _Ambient 0.2 0.2 0.2 1
#pragma property _Cutoff 0.5
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 1) in vec3 kz9_Normal;
layout(location = 4) in vec2 kz9_UV0;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    v_normal = mat3(kz9_Instance) * kz9_Normal;
    v_uv = kz9_UV0;
    gl_Position = kz9_MatrixVP * kz9_Instance * vec4(kz9_Position, 1.0);
}
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Ambient;
uniform float _Cutoff;
uniform vec4 kz9_LightDirection;
uniform vec4 kz9_LightColor;
in vec3 v_normal;
in vec2 v_uv;
out vec4 kz9_Out;
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_uv);
    if (texture(_MainTex, v_uv).a < _Cutoff) discard;
#ifdef KZ9_UNLIT
    kz9_Out = albedo;
#else
    float lambert = max(dot(normalize(v_normal), kz9_LightDirection.xyz), 0.0);
    kz9_Out = vec4(albedo.rgb * (_Ambient.rgb + kz9_LightColor.rgb * lambert), albedo.a);
#endif
}
