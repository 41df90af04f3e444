// Particles blended over the scene: vertex colour times _TintColor times the texture.
// Fragments outside _Bound (world x min, x max, y min, y max; set per renderer by the UI mask
// clipping of effects) are dropped.
#pragma queue 3000
#pragma blend alpha
#pragma zwrite off
#pragma cull off
#pragma property _TintColor 1 1 1 1
#pragma property _Bound -1e30 1e30 -1e30 1e30
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 3) in vec4 kz9_Color;
layout(location = 4) in vec2 kz9_UV0;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_world;
void main() {
    vec4 world = kz9_Instance * vec4(kz9_Position, 1.0);
    v_color = kz9_Color;
    v_uv = kz9_UV0;
    v_world = world.xy;
    gl_Position = kz9_MatrixVP * world;
}
#pragma fragment
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform vec4 _Bound;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_world;
out vec4 kz9_Out;
void main() {
    if (v_world.x < _Bound.x || v_world.x > _Bound.y || v_world.y < _Bound.z || v_world.y > _Bound.w) discard;
    vec4 c = v_color * _TintColor * texture(_MainTex, v_uv);
    kz9_Out = c;
}
