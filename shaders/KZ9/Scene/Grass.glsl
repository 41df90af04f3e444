// Grass and small plants drawn by WindBlows: one instance per baked plant. The instance matrix's
// bottom-right element carries the plant's baked value w / 255 (read here, then the matrix is used
// as affine). Blades bend with height (the mesh's local y, 0 at the root to 1 at the tip) under a
// travelling wind wave with a cross distortion, and away from up to two pushers. The colour runs
// from _Color at the root to _TipColor at the tip, tinted by the pigment map laid over the terrain.
// KZ9_INSTANCE_BUFFER reads the matrices from the structured buffer _MatrixBuffer (indirect draws).
// The scripts set the wind globals from WindBlows' settings and _GrassTime every frame.
#pragma queue 2000
#pragma cull off
#pragma multi_compile KZ9_INSTANCE_BUFFER
#pragma property _Color 0.18 0.42 0.12 1
#pragma property _TipColor 0.62 0.82 0.30 1
#pragma property _Ambient 0.45 0.45 0.45 1
#pragma property _WindDirection 1 0 0 0
#pragma property _WindSpeed 1
#pragma property _WaveLength 30
#pragma property _WaveIntensity 0.5
#pragma property _DistortionFreq 5 2.37 0 0
#pragma property _DistortionIntensity 0.11
#pragma property _PushStrength 0
#pragma property _PushRadius 1
#pragma property _PushStrength2 0
#pragma property _PushRadius2 1
#pragma property _PigmentTrans 0 0 0 0
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 1) in vec3 kz9_Normal;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
uniform float _GrassTime;
uniform vec4 _WindDirection;
uniform float _WindSpeed;
uniform float _WaveLength;
uniform float _WaveIntensity;
uniform vec4 _DistortionFreq;
uniform float _DistortionIntensity;
uniform float _PushStrength;
uniform float _PushRadius;
uniform vec4 _CharacterPos;
uniform float _PushStrength2;
uniform float _PushRadius2;
uniform vec4 _PushPos2;
#ifdef KZ9_INSTANCE_BUFFER
layout(std430, binding = 0) readonly buffer _MatrixBuffer { mat4 kz9_Matrices[]; };
#endif
out vec3 v_normal;
out float v_height;
out float v_value;
out vec2 v_worldXZ;

vec2 Push(vec3 world, vec4 pusher, float strength, float radius) {
    vec2 away = world.xz - pusher.xz;
    float d = length(away);
    if (strength <= 0.0 || radius <= 0.0 || d < 1e-4) return vec2(0.0);
    return away / d * strength * (1.0 - clamp(d / radius, 0.0, 1.0));
}

void main() {
#ifdef KZ9_INSTANCE_BUFFER
    mat4 model = kz9_Matrices[gl_InstanceID];
#else
    mat4 model = kz9_Instance;
#endif
    v_value = model[3][3];
    model[3][3] = 1.0;
    vec3 world = (model * vec4(kz9_Position, 1.0)).xyz;
    float bend = clamp(kz9_Position.y, 0.0, 1.0);
    bend *= bend;
    vec2 dir = _WindDirection.xy;
    float phase = dot(world.xz, dir) / max(_WaveLength, 1e-3) * 6.2831853 - _GrassTime * _WindSpeed;
    vec2 sway = dir * (sin(phase) * 0.5 + 0.5) * _WaveIntensity;
    sway += vec2(sin(world.x * _DistortionFreq.x + _GrassTime * _WindSpeed),
                 sin(world.z * _DistortionFreq.y + _GrassTime * _WindSpeed * 1.3)) * _DistortionIntensity;
    sway += Push(world, _CharacterPos, _PushStrength, _PushRadius) + Push(world, _PushPos2, _PushStrength2, _PushRadius2);
    world.xz += sway * bend;
    world.y -= length(sway) * bend * 0.3;
    v_normal = mat3(model) * kz9_Normal;
    v_height = clamp(kz9_Position.y, 0.0, 1.0);
    v_worldXZ = world.xz;
    gl_Position = kz9_MatrixVP * vec4(world, 1.0);
}
#pragma fragment
precision mediump float;
uniform vec4 _Color;
uniform vec4 _TipColor;
uniform vec4 _Ambient;
uniform vec4 kz9_LightDirection;
uniform vec4 kz9_LightColor;
uniform vec4 _PigmentTrans;
uniform sampler2D _PigmentMap;
in vec3 v_normal;
in float v_height;
in float v_value;
in vec2 v_worldXZ;
out vec4 kz9_Out;
void main() {
    vec3 albedo = mix(_Color.rgb, _TipColor.rgb, v_height);
    if (_PigmentTrans.z > 0.0 && _PigmentTrans.w > 0.0) {
        vec2 uv = (v_worldXZ - _PigmentTrans.xy) / _PigmentTrans.zw;
        albedo *= mix(vec3(1.0), texture(_PigmentMap, uv).rgb * 2.0, v_height);
    }
    albedo *= 0.75 + 0.25 * v_value;
    vec3 n = normalize(v_normal);
    float lambert = abs(dot(n, kz9_LightDirection.xyz));
    kz9_Out = vec4(albedo * (_Ambient.rgb + kz9_LightColor.rgb * lambert), 1.0);
}
