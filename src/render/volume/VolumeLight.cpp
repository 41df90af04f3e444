/*
 * Builds the cone mesh, loads the noise texture and keeps the command lists attached to each
 * camera. CreateMesh takes its shape from Length and Angle at the time of the call, so it has to
 * run again after either changes. The lists are stored per camera in _dic, which lets
 * AddCommandBuffers replace a camera's earlier pair and RemoveCommandBuffers detach them all.
 */
#include "render/volume/VolumeLight.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "render/volume/PackagedBytes.h"
#include "scripting/CsData.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(VolumeLight)

VolumeLight::VolumeLight() = default;
// Defined here because destroying _propCache needs the full MaterialPropertyBlock type, which the
// header only declares.
VolumeLight::~VolumeLight() = default;

void VolumeLight::LoadIfNeeded() {
    // Once loaded, the texture is kept even if NoiseEnable is turned off. A failed load leaves it
    // null, so the next call tries again and logs again.
    if (_noiseTex || !NoiseEnable) return;
    // The edge must match the resource: 64^3 is 262144 bytes.
    _noiseTex = LoadTexture3D(FindPackagedBytes(kNoiseResource), 64);
    if (_noiseTex) _noiseTex->set_name("Noise3D (not saved)");
}

std::shared_ptr<engine::Texture3D> VolumeLight::LoadTexture3D(const std::vector<std::uint8_t>* textData, int size) {
    if (!textData) {
        engine::Console::Error("Fail to open Noise 3D Data");
        return nullptr;
    }
    // In 64 bits: size^3 of an int overflows 32 bits from 1291 up, and 64 bits past 2^21.
    const std::int64_t s = size;
    const bool representable = s >= 1 && s <= (1 << 21);
    const std::int64_t n = representable ? s * s * s : 0;
    if (!representable || static_cast<std::uint64_t>(n) != textData->size()) {
        const std::string z = std::to_string(size);
        engine::Console::Error("Noise 3D Data file has not the proper size " + z + "x" + z + "x" + z);
        return nullptr;
    }
    auto tex = std::make_shared<engine::Texture3D>(size, size, size, engine::Texture3D::Format::Alpha8);
    // Repeating lets noise coordinates run past the volume's edge; the built-in noise tiles, so no
    // seam appears.
    tex->wrapMode = engine::TextureWrapMode::Repeat;
    tex->SetPixelData(*textData);
    return tex;
}

float VolumeLight::RingRadius() const {
    // Clamped here as well as in OnValidate, since the public field can be changed without
    // validation. Angle 20 and Length 10 give a radius of about 3.64.
    const int angle = std::min(Angle, kMaxAngle);
    return std::tan(static_cast<float>(angle) * 0.017453292f) * Length;
}

void VolumeLight::CreateMesh() {
    auto& go = gameObject();
    auto filter = go.GetComponent<engine::MeshFilter>();
    if (!filter) filter = go.AddComponent<engine::MeshFilter>();
    auto mesh = filter->sharedMesh;
    // An existing mesh is emptied and refilled in place, so whoever else holds it gets the new
    // cone too.
    if (mesh) mesh->Clear();
    else {
        mesh = std::make_shared<engine::Mesh>();
        mesh->set_name("VolumeLight cone");
        filter->sharedMesh = mesh;
    }
    const float radius = RingRadius();
    std::vector<glm::vec3> v(20);
    // Vertex 0 is the apex, 1 the centre of the base, and 2 to 19 the ring, one vertex every 20
    // degrees starting at +Y.
    v[0] = {0, 0, 0};
    v[1] = {0, 0, Length};
    for (int j = 0; j < 18; ++j) {
        const glm::quat about = glm::angleAxis(glm::radians(20.f * static_cast<float>(j)), glm::vec3(0, 0, 1));
        v[static_cast<std::size_t>(2 + j)] = v[1] + about * glm::vec3(0, 1, 0) * radius;
    }
    std::vector<std::uint32_t> idx;
    idx.reserve(108);
    for (std::uint32_t i = 2; i <= 19; ++i) {
        // The last ring vertex joins back to the first. Each of the 18 steps adds a side triangle
        // to the apex and a base triangle to the centre, 108 indices in all.
        const std::uint32_t e = i == 19 ? 2 : i + 1;
        idx.insert(idx.end(), {0, e, i, i, e, 1});
    }
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(idx, 0);
    // Normals and bounds are worked out from the geometry, so both steps follow the vertices and
    // triangles.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}

void VolumeLight::RemoveCommandBuffers() {
    for (auto& [weak, lists] : _dic) {
        auto camera = weak.lock();
        // A destroyed camera has nothing left to detach from; its entry simply goes with the clear
        // below.
        if (engine::IsNil(camera)) continue;
        camera->RemoveCommandBuffer(engine::CameraEvent::BeforeImageEffects, lists[1]);
        camera->RemoveCommandBuffer(engine::CameraEvent::BeforeImageEffects, lists[0]);
    }
    _dic.clear();
}

void VolumeLight::AddCommandBuffers(const std::shared_ptr<engine::Camera>& camera,
                                    std::shared_ptr<engine::CommandBuffer> first,
                                    std::shared_ptr<engine::CommandBuffer> second) {
    if (engine::IsNil(camera) || !first || !second) return;
    // A new camera gets a slot of two null lists, hence the check in the loop. An earlier pair is
    // detached first, or it would go on being drawn beside the new one. Keys compare by ownership,
    // so the entry of a destroyed camera keeps its place and cannot match a later camera.
    auto& slot = _dic[camera];
    for (auto& old : slot)
        if (old) camera->RemoveCommandBuffer(engine::CameraEvent::BeforeImageEffects, old);
    slot = {std::move(first), std::move(second)};
    camera->AddCommandBuffer(engine::CameraEvent::BeforeImageEffects, slot[0]);
    camera->AddCommandBuffer(engine::CameraEvent::BeforeImageEffects, slot[1]);
}

bool VolumeLight::HasCommandBuffers(const std::shared_ptr<engine::Camera>& camera) const {
    return camera && _dic.count(camera) > 0;
}

engine::MaterialPropertyBlock& VolumeLight::Prop() {
    if (!_propCache) _propCache = std::make_unique<engine::MaterialPropertyBlock>();
    return *_propCache;
}

void VolumeLight::OnValidate() {
    // Written as a negation so that NaN also becomes 1.
    if (!(Length >= 1)) Length = 1;
    Angle = std::min(Angle, kMaxAngle);
    LuaBehaviour::OnValidate();
}

void VolumeLight::OnDestroy() {
    // The noise texture is this component's alone: its GPU copy goes with it.
    if (_noiseTex) {
        _noiseTex->ReleaseGpu();
        _noiseTex.reset();
    }
    LuaBehaviour::OnDestroy();
}

}  // namespace kz9
