#pragma once
// A cone of visible light (a light shaft) along the object's forward axis. The component holds the
// cone's shape, colour and animated-noise settings, builds the cone mesh and loads the shared 3D
// noise texture; the script function "VolumeLightMgr.OnWillRenderObject" renders the shaft for each
// camera (called, cached, before every render of the cone) and keeps each camera's two command
// lists here so that RemoveCommandBuffers can detach them.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/describe.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Color.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class Camera;
class CommandBuffer;
class GameObject;
class Material;
class MaterialPropertyBlock;
class Mesh;
class Texture3D;
}  // namespace kz9::engine

namespace kz9 {

class VolumeLight : public LuaBehaviour {
public:
    static constexpr const char* luaFuncName = "VolumeLightMgr.OnWillRenderObject";
    static constexpr const char* kNoiseResource = "Shader/Noise3D/Noise3D_64x64x64";
    static constexpr int kMaxAngle = 89;  // a half-angle of 90 degrees or more has no finite ring

    float Length = 1;
    std::int32_t Angle = 20;
    engine::Color LightColor{1, 1, 1, 1};
    float InnerRate = 0;
    bool NoiseEnable = false;
    float NoiseScale = 0.01f;
    glm::vec3 NoiseVelocity{-10, -5, 10};
    float NoiseIntensity = 1;
    std::shared_ptr<engine::GameObject> Others;
    bool IsShowGizmos = false;

    VolumeLight();
    ~VolumeLight() override;
    KZ9_LUA_BEHAVIOUR(VolumeLight)

    void LoadIfNeeded();
    // A size^3 alpha-only 3D texture of the bytes (x fastest, then y, then z); null, with the error
    // on the engine's log, when there are no bytes or their count is not size^3.
    static std::shared_ptr<engine::Texture3D> LoadTexture3D(const std::vector<std::uint8_t>* textData, int size);
    void CreateMesh();
    void RemoveCommandBuffers();
    engine::MaterialPropertyBlock& Prop();

    // The script side's per-camera lists: both attached at the camera's before-image-effects point.
    void AddCommandBuffers(const std::shared_ptr<engine::Camera>& camera, std::shared_ptr<engine::CommandBuffer> first,
                           std::shared_ptr<engine::CommandBuffer> second);
    bool HasCommandBuffers(const std::shared_ptr<engine::Camera>& camera) const;
    int commandBufferCameras() const { return static_cast<int>(_dic.size()); }

    void OnValidate() override;
    void OnWillRenderObject() override { CallOnWillRenderObject(luaFuncName); }
    void OnDestroy() override;

    // The ring radius for the current settings (Angle clamped below 90 degrees).
    float RingRadius() const;
    const std::shared_ptr<engine::Texture3D>& noiseTexture() const { return _noiseTex; }

    // The script side's materials and full-screen mesh, which the host never fills.
    std::shared_ptr<engine::Material> _mat, _matPost, _matCopy;
    std::shared_ptr<engine::Mesh> _fullscreenTriangle;

private:
    std::shared_ptr<engine::Texture3D> _noiseTex;
    std::map<std::weak_ptr<engine::Camera>, std::array<std::shared_ptr<engine::CommandBuffer>, 2>,
             std::owner_less<std::weak_ptr<engine::Camera>>>
        _dic;
    std::unique_ptr<engine::MaterialPropertyBlock> _propCache;
};

// The settings the scripts see and CsData carries, in declaration order.
BOOST_DESCRIBE_STRUCT(VolumeLight, (LuaBehaviour),
                      (Length, Angle, LightColor, InnerRate, NoiseEnable, NoiseScale, NoiseVelocity, NoiseIntensity,
                       Others, IsShowGizmos))

}  // namespace kz9
