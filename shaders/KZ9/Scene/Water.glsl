// Water and mirror surfaces: _Color with the planar reflection "_ReflectionTex" laid over it, read
// at the surface's own screen position (the reflection was drawn from the same camera). Where the
// reflection is empty (alpha 0) the water's colour shows; _ReflectionStrength scales the rest.
// Transparent, so that it draws after the reflection list of the same camera has run.
#pragma queue 3000
#pragma blend alpha
#pragma zwrite off
#pragma cull off
#pragma property _Color 0.1 0.25 0.35 1
#pragma property _ReflectionStrength 0.85
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
out vec4 v_clip;
void main() {
    v_clip = kz9_MatrixVP * kz9_Instance * vec4(kz9_Position, 1.0);
    gl_Position = v_clip;
}
#pragma fragment
precision mediump float;
uniform sampler2D _ReflectionTex;
uniform vec4 _Color;
uniform float _ReflectionStrength;
in vec4 v_clip;
out vec4 kz9_Out;
void main() {
    vec2 uv = v_clip.xy / v_clip.w * 0.5 + 0.5;
    vec4 r = texture(_ReflectionTex, uv);
    kz9_Out = vec4(mix(_Color.rgb, r.rgb, _ReflectionStrength * r.a), _Color.a);
}
