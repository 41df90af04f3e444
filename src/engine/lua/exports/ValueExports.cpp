// The math value types under Engine.: userdata holding the value, with the operators scripts use.
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Transform.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {
namespace {

// Formats up to four floats with a printf pattern. Missing values become 0 and are ignored when
// the pattern has fewer conversions, so "(%.2f, %.2f)" with {1, 2.5} gives "(1.00, 2.50)". Values
// past the fourth are dropped.
std::string Fmt(const char* fmt, std::initializer_list<float> v) {
    char buf[160];
    auto it = v.begin();
    // The declarators are evaluated left to right, so each one sees the iterator already advanced
    // by those before it and the values keep their order.
    float a = it != v.end() ? *it++ : 0, b = it != v.end() ? *it++ : 0, c = it != v.end() ? *it++ : 0,
          d = it != v.end() ? *it++ : 0;
    // Very large floats print with up to 39 digits before the point, so four of them can exceed
    // the buffer. snprintf then cuts the text short and still terminates it.
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

// Scales a vector to length 1, or returns the zero vector when it is too short to have a usable
// direction. For example (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), while (0.000001, 0, 0)
// becomes zero.
template <class V>
V SafeNormalize(const V& v) {
    float len = glm::length(v);
    // The threshold avoids dividing by zero and keeps rounding noise from being blown up into a
    // direction.
    return len > 1e-5f ? v / len : V(0.f);
}

}  // namespace

KZ9_LUA_EXPORTS(EngineValues) {
    using glm::vec2;
    using glm::vec3;
    using glm::vec4;
    // Registering a name twice adds an overload, which is how a number can stand on either side of
    // a product. Two constructor arguments leave z at 0. Constants such as up are built anew on
    // each read, so changing one in a script does not alter the next read. Lua passes the operand
    // twice to __unm, hence its unused second parameter. Equality tolerates a distance below 1e-5,
    // compared squared as 1e-10 to avoid a square root: x values of 1 and 1.000001 are equal.
    x.Value<vec3>("Engine.Vector3")
        .Ctor<>()
        .Ctor<float, float, float>()
        .Factory([](float a, float b) { return vec3(a, b, 0); })
        .Field("x", &vec3::x)
        .Field("y", &vec3::y)
        .Field("z", &vec3::z)
        .Method("Set", [](vec3& v, float a, float b, float c) { v = {a, b, c}; })
        .Property("magnitude", [](const vec3& v) { return glm::length(v); })
        .Property("sqrMagnitude", [](const vec3& v) { return glm::length2(v); })
        .Property("normalized", [](const vec3& v) { return SafeNormalize(v); })
        .StaticProperty("zero", [] { return vec3(0.f); })
        .StaticProperty("one", [] { return vec3(1.f); })
        .StaticProperty("up", [] { return vec3(0, 1, 0); })
        .StaticProperty("down", [] { return vec3(0, -1, 0); })
        .StaticProperty("left", [] { return vec3(-1, 0, 0); })
        .StaticProperty("right", [] { return vec3(1, 0, 0); })
        .StaticProperty("forward", [] { return vec3(0, 0, 1); })
        .StaticProperty("back", [] { return vec3(0, 0, -1); })
        .StaticMethod("Dot", [](const vec3& a, const vec3& b) { return glm::dot(a, b); })
        .StaticMethod("Cross", [](const vec3& a, const vec3& b) { return glm::cross(a, b); })
        .StaticMethod("Distance", [](const vec3& a, const vec3& b) { return glm::distance(a, b); })
        .StaticMethod("Lerp", [](const vec3& a, const vec3& b, float t) { return glm::mix(a, b, glm::clamp(t, 0.f, 1.f)); })
        .StaticMethod("Normalize", [](const vec3& v) { return SafeNormalize(v); })
        .StaticMethod("Scale", [](const vec3& a, const vec3& b) { return a * b; })
        .Meta("__add", [](const vec3& a, const vec3& b) { return a + b; })
        .Meta("__sub", [](const vec3& a, const vec3& b) { return a - b; })
        .Meta("__mul", [](const vec3& a, float f) { return a * f; })
        .Meta("__mul", [](float f, const vec3& a) { return a * f; })
        .Meta("__div", [](const vec3& a, float f) { return a / f; })
        .Meta("__unm", [](const vec3& a, const vec3&) { return -a; })
        .Meta("__eq", [](const vec3& a, const vec3& b) { return glm::length2(a - b) < 1e-10f; })
        .Meta("__tostring", [](const vec3& v) { return Fmt("(%.2f, %.2f, %.2f)", {v.x, v.y, v.z}); });

    // Equality uses the same 1e-5 distance as Vector3, here without squaring. Such a tolerance is
    // not transitive: a may equal b and b equal c while a and c differ.
    x.Value<vec2>("Engine.Vector2")
        .Ctor<>()
        .Ctor<float, float>()
        .Field("x", &vec2::x)
        .Field("y", &vec2::y)
        .Method("Set", [](vec2& v, float a, float b) { v = {a, b}; })
        .Property("magnitude", [](const vec2& v) { return glm::length(v); })
        .Property("normalized", [](const vec2& v) { return SafeNormalize(v); })
        .StaticProperty("zero", [] { return vec2(0.f); })
        .StaticProperty("one", [] { return vec2(1.f); })
        .StaticMethod("Distance", [](const vec2& a, const vec2& b) { return glm::distance(a, b); })
        .StaticMethod("Dot", [](const vec2& a, const vec2& b) { return glm::dot(a, b); })
        .Meta("__add", [](const vec2& a, const vec2& b) { return a + b; })
        .Meta("__sub", [](const vec2& a, const vec2& b) { return a - b; })
        .Meta("__mul", [](const vec2& a, float f) { return a * f; })
        .Meta("__mul", [](float f, const vec2& a) { return a * f; })
        .Meta("__div", [](const vec2& a, float f) { return a / f; })
        .Meta("__unm", [](const vec2& a, const vec2&) { return -a; })
        .Meta("__eq", [](const vec2& a, const vec2& b) { return glm::length(a - b) < 1e-5f; })
        .Meta("__tostring", [](const vec2& v) { return Fmt("(%.2f, %.2f)", {v.x, v.y}); });

    // Equality again allows a distance below 1e-5, measured over all four components, so a
    // difference in w alone can make two vectors unequal.
    x.Value<vec4>("Engine.Vector4")
        .Ctor<>()
        .Ctor<float, float, float, float>()
        .Field("x", &vec4::x)
        .Field("y", &vec4::y)
        .Field("z", &vec4::z)
        .Field("w", &vec4::w)
        .Method("Set", [](vec4& v, float a, float b, float c, float d) { v = {a, b, c, d}; })
        .StaticProperty("zero", [] { return vec4(0.f); })
        .StaticMethod("Dot", [](const vec4& a, const vec4& b) { return glm::dot(a, b); })
        .Meta("__add", [](const vec4& a, const vec4& b) { return a + b; })
        .Meta("__sub", [](const vec4& a, const vec4& b) { return a - b; })
        .Meta("__mul", [](const vec4& a, float f) { return a * f; })
        .Meta("__eq", [](const vec4& a, const vec4& b) { return glm::length(a - b) < 1e-5f; })
        .Meta("__tostring", [](const vec4& v) { return Fmt("(%.2f, %.2f, %.2f, %.2f)", {v.x, v.y, v.z, v.w}); });

    // Scripts give x, y, z, w, but the glm constructor takes w first, so the factory reorders
    // them; identity is w = 1 with the rest 0. AngleAxis takes degrees and normalizes the axis. In
    // a product the right-hand rotation applies first. Equality takes the absolute dot product
    // because q and -q are the same rotation. It expects unit quaternions, for which the limit
    // means less than about 0.16 degrees apart.
    x.Value<glm::quat>("Engine.Quaternion")
        .Factory([] { return glm::quat(1, 0, 0, 0); })
        .Factory([](float qx, float qy, float qz, float qw) { return glm::quat(qw, qx, qy, qz); })
        .Field("x", &glm::quat::x)
        .Field("y", &glm::quat::y)
        .Field("z", &glm::quat::z)
        .Field("w", &glm::quat::w)
        .Property("eulerAngles", [](const glm::quat& q) { return EulerFromQuat(q); })
        .StaticProperty("identity", [] { return glm::quat(1, 0, 0, 0); })
        .StaticMethod("Euler", [](float ex, float ey, float ez) { return QuatFromEuler({ex, ey, ez}); })
        .StaticMethod("Euler", [](const vec3& e) { return QuatFromEuler(e); })
        .StaticMethod("AngleAxis", [](float deg, const vec3& axis) { return glm::angleAxis(glm::radians(deg), SafeNormalize(axis)); })
        .StaticMethod("Inverse", [](const glm::quat& q) { return glm::inverse(q); })
        .StaticMethod("Slerp", [](const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, glm::clamp(t, 0.f, 1.f)); })
        .Meta("__mul", [](const glm::quat& a, const glm::quat& b) { return a * b; })
        .Meta("__mul", [](const glm::quat& a, const vec3& v) { return a * v; })
        .Meta("__eq", [](const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-6f; })
        .Meta("__tostring", [](const glm::quat& q) { return Fmt("(%.5f, %.5f, %.5f, %.5f)", {q.x, q.y, q.z, q.w}); });

    // The channel fields can be written directly, and nothing in these bindings limits them to 0
    // to 1. Equality is Color's own operator, not a tolerance chosen here as for the vectors.
    x.Value<Color>("Engine.Color")
        .Ctor<>()
        .Ctor<float, float, float>()
        .Ctor<float, float, float, float>()
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", [] { return Color::white(); })
        .StaticProperty("black", [] { return Color::black(); })
        .StaticProperty("red", [] { return Color::red(); })
        .StaticProperty("green", [] { return Color::green(); })
        .StaticProperty("blue", [] { return Color::blue(); })
        .StaticProperty("clear", [] { return Color::clear(); })
        .StaticMethod("Lerp", [](const Color& a, const Color& b, float t) {
            // Clamped once for all the channels, so t below 0 gives a and t above 1 gives b
            // instead of a colour beyond them.
            t = glm::clamp(t, 0.f, 1.f);
            // Alpha is blended like the other channels. With r going from 0.2 to 0.6 and t = 0.5,
            // the result is 0.2 + 0.4 * 0.5 = 0.4.
            return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        })
        .Meta("__mul", [](const Color& a, const Color& b) { return a * b; })
        .Meta("__mul", [](const Color& a, float f) { return a * f; })
        .Meta("__add", [](const Color& a, const Color& b) { return a + b; })
        .Meta("__eq", [](const Color& a, const Color& b) { return a == b; })
        .Meta("__tostring", [](const Color& c) { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", {c.r, c.g, c.b, c.a}); });

    x.Value<Color32>("Engine.Color32")
        .Ctor<>()
        .Factory([](int r, int g, int b, int a) {
            // Clamps before narrowing, because a cast alone would wrap: 300 would become 44 and -5
            // would become 251, where this gives 255 and 0.
            auto c8 = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
            return Color32(c8(r), c8(g), c8(b), c8(a));
        })
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Meta("__eq", [](const Color32& a, const Color32& b) { return a == b; });

    // A matrix made without arguments is all zeros, not the identity, so scripts that want a
    // neutral transform must use the identity property. Equality is exact here, unlike the
    // vectors' tolerance.
    x.Value<glm::mat4>("Engine.Matrix4x4")
        .Factory([] { return glm::mat4(0.f); })
        .StaticProperty("identity", [] { return glm::mat4(1.f); })
        .StaticProperty("zero", [] { return glm::mat4(0.f); })
        // m:Get(row, column), as the engine's m[row, column]
        .Method("Get", [](const glm::mat4& m, int row, int col) {
            // glm's operator[] does not throw on a bad index, so the range is checked before the
            // access. GetColumn below clamps its index instead of throwing.
            if (row < 0 || row > 3 || col < 0 || col > 3) throw std::out_of_range("row and column are 0 to 3");
            // glm stores columns, so the column index comes first. Get(0, 3) reads m[3][0], the x
            // of the translation.
            return m[col][row];
        })
        .Method("Set", [](glm::mat4& m, int row, int col, float v) {
            // The check comes before the write, so a bad index leaves the matrix unchanged.
            if (row < 0 || row > 3 || col < 0 || col > 3) throw std::out_of_range("row and column are 0 to 3");
            m[col][row] = v;
        })
        .Method("GetColumn", [](const glm::mat4& m, int col) { return m[std::clamp(col, 0, 3)]; })
        .Method("MultiplyPoint", [](const glm::mat4& m, const vec3& p) {
            // A w of 1 makes the translation count. MultiplyVector uses 0 instead, which drops it,
            // as suits a direction.
            vec4 r = m * vec4(p, 1.f);
            // The division matters for projection matrices, which change w. An affine matrix
            // leaves w at 1, and for those MultiplyPoint3x4 gives the same result without
            // dividing.
            return vec3(r) / r.w;
        })
        .Method("MultiplyPoint3x4", [](const glm::mat4& m, const vec3& p) { return vec3(m * vec4(p, 1.f)); })
        .Method("MultiplyVector", [](const glm::mat4& m, const vec3& v) { return vec3(m * vec4(v, 0.f)); })
        .Property("inverse", [](const glm::mat4& m) { return glm::inverse(m); })
        .Property("transpose", [](const glm::mat4& m) { return glm::transpose(m); })
        .StaticMethod("TRS", [](const vec3& t, const glm::quat& q, const vec3& s) {
            // Read from right to left: scale, rotate, then translate. With no rotation, scale 2
            // and translation (5, 0, 0), the point (1, 0, 0) goes to 7 on x. Translating first
            // would give (1 + 5) * 2 = 12.
            return glm::translate(glm::mat4(1.f), t) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.f), s);
        })
        .Meta("__mul", [](const glm::mat4& a, const glm::mat4& b) { return a * b; })
        .Meta("__mul", [](const glm::mat4& a, const vec4& v) { return a * v; })
        .Meta("__eq", [](const glm::mat4& a, const glm::mat4& b) { return a == b; });

    // size, min and max can only be read. A script changes the box through center, extents or
    // Encapsulate.
    x.Value<Bounds>("Engine.Bounds")
        .Ctor<>()
        .Ctor<vec3, vec3>()
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size)
        .Property("min", &Bounds::min)
        .Property("max", &Bounds::max)
        .Method("Contains", &Bounds::Contains)
        .Method("Encapsulate", &Bounds::Encapsulate);

    // direction is a plain field, so a script's assignment is stored without being normalized
    // here.
    x.Value<Ray>("Engine.Ray")
        .Ctor<>()
        .Ctor<vec3, vec3>()
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint);

    // The two-argument constructors are told apart by the second argument, a number or a vector.
    x.Value<Plane>("Engine.Plane")
        .Ctor<>()
        .Ctor<vec3, float>()
        .Ctor<vec3, vec3>()
        .Field("normal", &Plane::normal)
        .Field("distance", &Plane::distance)
        .Method("GetDistanceToPoint", &Plane::GetDistanceToPoint)
        .Method("GetSide", &Plane::GetSide);
}

}  // namespace kz9::engine
