/*
 * Helper functions scripts call for ray queries, hierarchy edits, text conversion, camera
 * mathematics and ending the app. Most work on their arguments alone, but a few share static
 * state. RaycastAllNonAlloc fills the buffer that InitRaycastHitArray must create first,
 * TestPlanesAABB keeps frustum planes until IsDirty is set, and ExitApp prefers the KillProcess
 * hook when there is one. ResetStatics returns all of these to their starting values.
 */
#include "scripting/util/LuaCallHostUtil.h"

#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiClone.h"
#include "engine/physics/Physics.h"
#include "base/Log.h"

namespace kz9 {

using engine::GameObject;
using engine::Physics;
using engine::RaycastHit;
using engine::Transform;

void LuaCallHostUtil::ResetStatics() {
    _raycastHits.reset();
    // Must go with emptying the planes, or the next TestPlanesAABB would test against them instead
    // of rebuilding them.
    IsDirty = true;
    planes = {};
    KillProcess = nullptr;
}

// ---- ray queries ----

bool LuaCallHostUtil::Raycast(const engine::Ray& ray, RaycastHit& hit) { return Physics::Raycast(ray, hit); }

bool LuaCallHostUtil::RaycastLayerMask(const engine::Ray& ray, int layerMask, RaycastHit& hit) {
    return Physics::Raycast(ray, hit, Physics::Infinity, layerMask);
}

bool LuaCallHostUtil::Raycast(const glm::vec3& origin, const glm::vec3& direction, glm::vec3& hitPosition,
                              float maxDistance, int layerMask) {
    RaycastHit hit;
    const bool found = Physics::Raycast(origin, direction, hit, maxDistance, layerMask);
    // A miss gives the origin, which could also be a real hit, so callers must go by the returned
    // flag.
    hitPosition = found ? hit.point : glm::vec3(0.f);
    return found;
}

void LuaCallHostUtil::InitRaycastHitArray(int count) {
    if (count < 0) throw std::invalid_argument("InitRaycastHitArray: count " + std::to_string(count) + " is negative");
    // The same size keeps the current buffer, including hits from earlier queries. A count of 0 is
    // allowed and gives an empty buffer.
    if (_raycastHits && _raycastHits->size() == static_cast<std::size_t>(count)) return;
    // A new buffer: hits that scripts still hold keep the old one alive.
    _raycastHits = std::make_shared<std::vector<RaycastHit>>(static_cast<std::size_t>(count));
}

std::vector<RaycastHit>& LuaCallHostUtil::RaycastAllNonAlloc(const glm::vec3& origin, const glm::vec3& direction,
                                                             float maxDistance, int layerMask, int& count) {
    if (!_raycastHits) throw std::logic_error("RaycastAllNonAlloc: call InitRaycastHitArray first");
    // The buffer keeps its full length, so callers must read just the first count entries; later
    // ones may be left from an earlier query. The next call writes into the same buffer.
    count = Physics::RaycastNonAlloc(origin, direction, *_raycastHits, maxDistance, layerMask);
    return *_raycastHits;
}

glm::vec3 LuaCallHostUtil::GetValue(const std::vector<glm::vec3>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range("GetValue: index " + std::to_string(index) + " outside a list of " +
                                std::to_string(list.size()));
    return list[static_cast<std::size_t>(index)];
}

// ---- hierarchy ----

void LuaCallHostUtil::SetLayer(GameObject& go, int layer) { SetLayer(go.transform(), layer); }

// Sets the node first, then recurses through its whole subtree, whatever layers the nodes had
// before.
void LuaCallHostUtil::SetLayer(Transform& node, int layer) {
    node.gameObject().set_layer(layer);
    for (Transform* c : node.children()) SetLayer(*c, layer);
}

std::shared_ptr<GameObject> LuaCallHostUtil::AddChild(GameObject& parent, const GameObject* templ, bool isRect,
                                                      bool changeLayer) {
    if (!templ || templ->IsDestroyed()) return nullptr;
    auto clone = engine::CloneUiTree(*templ, parent.shared_from_this());
    // Resets the clone's root to the parent's origin, so the template root's own position,
    // rotation and scale are not kept.
    SetParentAndAlign(*clone, &parent, isRect, changeLayer);
    return clone;
}

namespace {
void Align(Transform& t, bool isRect) {
    t.set_localPosition(glm::vec3(0.f));
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    t.set_localRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    t.set_localScale(glm::vec3(1.f));
    if (!isRect) return;
    if (auto* r = dynamic_cast<engine::RectTransform*>(&t)) {
        // Anchors at the parent's opposite corners with zero offsets make the rectangle fill its
        // parent. The offsets are measured from the anchors and are therefore set after them. A
        // plain Transform gets just the reset above, even when isRect is true.
        r->set_anchorMin({0, 0});
        r->set_anchorMax({1, 1});
        r->set_offsetMin({0, 0});
        r->set_offsetMax({0, 0});
    }
}
}  // namespace

// Without a parent nothing happens, not even the alignment.
void LuaCallHostUtil::SetParentAndAlign(GameObject& child, GameObject* parent, bool isRect, bool changeLayer) {
    if (!parent) return;
    child.transform().SetParent(&parent->transform(), false);
    // The child's root alone decides: if it already has the parent's layer, descendants on other
    // layers keep theirs.
    if (changeLayer && child.layer() != parent->layer()) SetLayer(child, parent->layer());
    Align(child.transform(), isRect);
}

// Has no changeLayer switch: a root on a different layer takes its whole subtree to the parent's
// layer.
void LuaCallHostUtil::SetParentAndAlign(Transform& child, GameObject* parent, bool isRect) {
    if (!parent) return;
    child.SetParent(&parent->transform(), false);
    if (child.gameObject().layer() != parent->layer()) SetLayer(child, parent->layer());
    Align(child, isRect);
}

void LuaCallHostUtil::RemoveChild(Transform& parent) {
    if (parent.childCount() == 0) return;
    // Collected first: destruction must not change the list being walked.
    std::vector<std::shared_ptr<GameObject>> objects;
    objects.reserve(parent.children().size());
    // Owning pointers keep the collected objects valid while others in the list are being
    // destroyed.
    for (Transform* c : parent.children()) objects.push_back(c->gameObjectPtr());
    for (auto& o : objects) engine::Destroy(o);
    objects.clear();
}

std::shared_ptr<GameObject> LuaCallHostUtil::FindChildObject(Transform& parent, const std::string& path) {
    Transform* t = parent.Find(path);
    return t ? t->gameObjectPtr() : nullptr;
}

// For children that must exist: a wrong path throws with the path and parent name, where
// FindChildObject returns null.
std::shared_ptr<GameObject> LuaCallHostUtil::FGO(Transform& parent, const std::string& path) {
    Transform* t = parent.Find(path);
    if (!t) throw std::runtime_error("FGO: no child at \"" + path + "\" under " + parent.name());
    return t->gameObjectPtr();
}

// ---- strings ----

int LuaCallHostUtil::StringCompare(const std::string& a, const std::string& b) {
    // Ordinal on UTF-16 code units, as the scripts' version texts were compared before.
    const int c = icu::UnicodeString::fromUTF8(a).compare(icu::UnicodeString::fromUTF8(b));
    // Digits compare as characters, not as numbers: "1.10" against "1.9" gives -1, because '1'
    // comes before '9'.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {
icu::Locale Culture(const std::string& tag) {
    UErrorCode err = U_ZERO_ERROR;
    icu::Locale l = icu::Locale::forLanguageTag(tag, err);
    if (U_FAILURE(err)) throw std::invalid_argument("unknown culture \"" + tag + "\"");
    return l;
}

std::string Utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}
}  // namespace

// Follows the device's default locale, so the same text can give different results on different
// devices; the overload with a culture fixes the rules.
std::string LuaCallHostUtil::StringToLower(const std::string& text) {
    return Utf8(icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getDefault()));
}
std::string LuaCallHostUtil::StringToUpper(const std::string& text) {
    return Utf8(icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getDefault()));
}
// The culture matters for letters such as "I", which becomes "i" in English but a dotless "ı" in
// Turkish.
std::string LuaCallHostUtil::StringToLower(const std::string& text, const std::string& culture) {
    return Utf8(icu::UnicodeString::fromUTF8(text).toLower(Culture(culture)));
}
std::string LuaCallHostUtil::StringToUpper(const std::string& text, const std::string& culture) {
    return Utf8(icu::UnicodeString::fromUTF8(text).toUpper(Culture(culture)));
}

std::vector<std::uint8_t> LuaCallHostUtil::ConvertStringToBytes(const std::string& text, const std::string& encoding) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode err = U_ZERO_ERROR;
    // The deleter closes the converter on every way out, including the throws below.
    std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(encoding.c_str(), &err), ucnv_close);
    if (U_FAILURE(err) || !conv) throw std::invalid_argument("ConvertStringToBytes: unknown encoding \"" + encoding + "\"");
    ucnv_setSubstChars(conv.get(), "?", 1, &err);  // what cannot be encoded becomes '?'
    // An encoding that refuses a one-byte substitute keeps its own. The error must be cleared,
    // because ICU calls do nothing when handed a failed status.
    err = U_ZERO_ERROR;
    // First pass measures: without a buffer ICU returns the needed byte count and reports an
    // overflow, which is expected here. Empty text needs 0 bytes and gives an empty result.
    const int32_t need = u.extract(nullptr, 0, conv.get(), err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        throw std::runtime_error(std::string("ConvertStringToBytes: ") + u_errorName(err));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(need));
    err = U_ZERO_ERROR;
    u.extract(reinterpret_cast<char*>(out.data()), need, conv.get(), err);
    // The buffer has exactly the needed size with no room for a terminating zero, so that warning
    // is normal: "abc" in UTF-8 fills all 3 bytes.
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw std::runtime_error(std::string("ConvertStringToBytes: ") + u_errorName(err));
    return out;
}

// ---- mirror and shadow math (glm is column-major: entry (row r, column c) is m[c][r]) ----

glm::mat4 LuaCallHostUtil::CalculateReflectionMatrix(const glm::vec4& p) {
    // The plane is a unit normal in xyz and an offset in w. For the plane y = 2, given as (0, 1,
    // 0, -2), the y scale becomes -1 and the y shift 4, so a point at y = 5 lands at -1. A normal
    // of another length would distort the result.
    glm::mat4 m(1.f);
    const glm::vec3 n(p);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[c][r] = (r == c ? 1.f : 0.f) - 2.f * n[r] * n[c];
    for (int r = 0; r < 3; ++r) m[3][r] = -2.f * p.w * n[r];
    return m;
}

float LuaCallHostUtil::sgn(float a) { return a > 0 ? 1.f : a < 0 ? -1.f : 0.f; }

void LuaCallHostUtil::CalculateObliqueMatrix(glm::mat4& projection, const glm::vec4& clip) {
    // The view-space point that projects to the far-plane corner on the clip plane's positive
    // side; a zero component picks the middle of that axis.
    const glm::vec4 q = glm::inverse(projection) * glm::vec4(sgn(clip.x), sgn(clip.y), 1.f, 1.f);
    // Scales the plane so that its dot product with q is 2, which puts the new far plane through
    // q. The plane must be in camera space and must not contain q.
    const glm::vec4 c = clip * (2.f / glm::dot(clip, q));
    // Replaces the depth row so that near, the sum of rows 2 and 3, becomes the clip plane. Row 3
    // is read but not changed, so the matrix can be edited in place.
    for (int col = 0; col < 4; ++col) projection[col][2] = c[col] - projection[col][3];
}

std::array<engine::Plane, 6> LuaCallHostUtil::FrustumPlanes(const engine::Camera& camera) {
    const glm::mat4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    auto row = [&](int r) { return glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Left, right, bottom, top, near and far, with normals pointing inwards. A point is inside
    // when -w <= x <= w, which gives w + x >= 0 and w - x >= 0, and likewise for y and z. The near
    // plane relies on clip depth running from -1 to 1.
    const glm::vec4 eq[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<engine::Plane, 6> out;
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length turns the plane values into world distances.
        const float len = glm::length(glm::vec3(eq[i]));
        out[static_cast<std::size_t>(i)].normal = glm::vec3(eq[i]) / len;
        out[static_cast<std::size_t>(i)].distance = eq[i].w / len;
    }
    return out;
}

bool LuaCallHostUtil::TestPlanesAABB(const engine::Camera& camera, const engine::Bounds& b) {
    // The camera is read only while the flag is set. After it moves, or when another camera is
    // passed, IsDirty must be set again or the old planes are used.
    if (IsDirty) {
        planes = FrustumPlanes(camera);
        IsDirty = false;
    }
    for (const auto& p : planes) {
        // The box corner farthest along the normal: outside this plane means outside the frustum.
        const glm::vec3 far = b.center + glm::vec3(p.normal.x >= 0 ? b.extents.x : -b.extents.x,
                                                   p.normal.y >= 0 ? b.extents.y : -b.extents.y,
                                                   p.normal.z >= 0 ? b.extents.z : -b.extents.z);
        // With normal (1, 0, 0) and distance 5, a box centred at x = -7 with extent 1 reaches -6,
        // which gives -1 and is rejected. Touching a plane counts as inside. A box near a frustum
        // edge can pass although it lies outside, since each plane is tested alone.
        if (p.GetDistanceToPoint(far) < 0) return false;
    }
    return true;
}

namespace {
// Checks output lists as well, because results are written by index and not appended. Entries
// after the fourth are ignored.
void NeedCorners(const std::vector<glm::vec3>& v, const char* what) {
    if (v.size() < 4)
        throw std::invalid_argument(std::string(what) + " holds " + std::to_string(v.size()) +
                                    " corners; four are needed");
}
}  // namespace

void LuaCallHostUtil::CalculateLightCameraFrustom(const engine::Camera& light, const std::vector<glm::vec3>& nearC,
                                                  const std::vector<glm::vec3>& farC, std::vector<glm::vec3>& lightNear,
                                                  std::vector<glm::vec3>& lightFar) {
    NeedCorners(nearC, "CalculateLightCameraFrustom: near corners");
    NeedCorners(farC, "CalculateLightCameraFrustom: far corners");
    NeedCorners(lightNear, "CalculateLightCameraFrustom: light near corners");
    NeedCorners(lightFar, "CalculateLightCameraFrustom: light far corners");
    const float big = std::numeric_limits<float>::max();
    // Starting from reversed extremes lets the first corner set both bounds.
    glm::vec3 lo(big), hi(-big);
    const Transform& t = light.transform();
    for (std::size_t i = 0; i < 4; ++i) {
        // Both ends of the view frustum are measured in the light's local space, so the box
        // encloses all eight corners: near x from -1 to 1 and far x from -4 to 4 give -4 to 4.
        const glm::vec3 a = t.InverseTransformPoint(nearC[i]), b = t.InverseTransformPoint(farC[i]);
        lo = glm::min(lo, glm::min(a, b));
        hi = glm::max(hi, glm::max(a, b));
    }
    // Corners run around the rectangle from low x and low y; the far ones repeat them at the
    // greatest z.
    lightNear[0] = {lo.x, lo.y, lo.z};
    lightNear[1] = {hi.x, lo.y, lo.z};
    lightNear[2] = {hi.x, hi.y, lo.z};
    lightNear[3] = {lo.x, hi.y, lo.z};
    for (std::size_t i = 0; i < 4; ++i) lightFar[i] = {lightNear[i].x, lightNear[i].y, hi.z};
}

void LuaCallHostUtil::CalculateFrustumCornersWorld(const engine::Camera& camera, const std::vector<glm::vec3>& local,
                                                   std::vector<glm::vec3>& world) {
    NeedCorners(local, "CalculateFrustumCornersWorld: local corners");
    NeedCorners(world, "CalculateFrustumCornersWorld: world corners");
    // TransformPoint applies the camera's position, rotation and scale.
    for (std::size_t i = 0; i < 4; ++i) world[i] = camera.transform().TransformPoint(local[i]);
}

// ---- app ----

void LuaCallHostUtil::ExitApp() {
    Log::Flush();  // the process may end before any destructor runs
    try {
        if (KillProcess) {
            KillProcess();
        } else {
            // _Exit runs no exit handlers or destructors and need not write out buffered C
            // streams, so they are flushed here.
            std::fflush(nullptr);
            std::_Exit(0);
        }
    } catch (const std::exception& e) {
        Log::Warn(std::string("ExitApp: ending the process failed, quitting instead: ") + e.what());
        // Reached when KillProcess throws; without a current player the function simply returns.
        if (auto* p = engine::Player::CurrentOrNull()) p->Quit(0);
    }
}

}  // namespace kz9
