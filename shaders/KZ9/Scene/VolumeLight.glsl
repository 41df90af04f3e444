// A light shaft drawn on VolumeLight's cone mesh (apex at the origin, base at z = _Length): light
// added over the scene, fading to nothing towards the base and at the cone's silhouette (where the
// view grazes the surface, as little light is crossed there), modulated by the scrolling 3D noise
// (alpha = noise) when _NoiseOn is 1. The surface normal is the cone's own, worked out from the
// local position, so the base cap's shared vertices do not bend it. The scripts set the values
// from the component's settings.
#pragma queue 3000
#pragma blend add
#pragma zwrite off
#pragma cull off
#pragma property _LightColor 1 1 1 1
#pragma property _Length 1
#pragma property _RingRadius 0.36
#pragma property _InnerRate 0
#pragma property _NoiseScale 0.01
#pragma property _NoiseVelocity -10 -5 10 0
#pragma property _NoiseIntensity 1
#pragma property _NoiseOn 0
#pragma property _Intensity 0.6
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
uniform vec4 kz9_CameraPosition;
out vec3 v_local;
out vec3 v_world;
out vec3 v_cameraLocal;
void main() {
    v_local = kz9_Position;
    vec4 world = kz9_Instance * vec4(kz9_Position, 1.0);
    v_world = world.xyz;
    v_cameraLocal = (inverse(kz9_Instance) * vec4(kz9_CameraPosition.xyz, 1.0)).xyz;
    gl_Position = kz9_MatrixVP * world;
}
#pragma fragment
precision mediump float;
precision mediump sampler3D;
uniform vec4 _LightColor;
uniform float _Length;
uniform float _RingRadius;
uniform float _InnerRate;
uniform float _NoiseScale;
uniform vec4 _NoiseVelocity;
uniform float _NoiseIntensity;
uniform float _NoiseOn;
uniform float _Intensity;
uniform float _VolumeTime;
uniform sampler3D _NoiseTex;
in vec3 v_local;
in vec3 v_world;
in vec3 v_cameraLocal;
out vec4 kz9_Out;
void main() {
    float along = clamp(v_local.z / max(_Length, 1e-3), 0.0, 1.0);
    float slope = atan(_RingRadius, max(_Length, 1e-3));
    vec2 out2 = length(v_local.xy) > 1e-5 ? normalize(v_local.xy) : vec2(0.0, 1.0);
    vec3 normal = vec3(out2 * cos(slope), -sin(slope));
    vec3 view = normalize(v_cameraLocal - v_local);
    float facing = abs(dot(normal, view));
    float edge = smoothstep(_InnerRate * 0.5, 1.0, facing);
    float fade = (1.0 - along) * (1.0 - along);
    float light = edge * fade * _Intensity;
    if (_NoiseOn > 0.5) {
        vec3 p = (v_world + _NoiseVelocity.xyz * _VolumeTime) * _NoiseScale;
        float n = texture(_NoiseTex, p).a;
        light *= mix(1.0, n * 2.0, clamp(_NoiseIntensity, 0.0, 1.0));
    }
    kz9_Out = vec4(_LightColor.rgb * light, 1.0);  // added as it stands (blend add scales by alpha)
}
