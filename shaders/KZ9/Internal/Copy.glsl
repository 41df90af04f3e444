// A full-target copy of _MainTex: what a blit without a material draws. Blits draw one quad whose
// positions are already in clip space (kz9_Position) with texture coordinates in kz9_UV0.
#pragma ztest always
#pragma zwrite off
#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 4) in vec2 kz9_UV0;
out vec2 v_uv;
void main() {
    v_uv = kz9_UV0;
    gl_Position = vec4(kz9_Position.xy, 0.0, 1.0);
}
#pragma fragment
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 kz9_Out;
void main() { kz9_Out = texture(_MainTex, v_uv); }
