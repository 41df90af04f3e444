#pragma once
// Baked grass and small plants drawn by tile: the blob (TileDatas) becomes per-instance matrices,
// tile by tile as tiles first come into view and range; a visibility group over the tile spheres
// tells which tiles the camera sees, and the visible tiles' instances are recorded once into a
// command list the camera runs before the skybox. Plain path: instanced draws of at most 1023,
// merged across tiles per mesh and material through reusable staging arrays. Indirect path (compute
// devices, when the scripts ask): one indirect draw per mesh and material, its matrices in a GPU
// buffer. The scripts drive it (Init, CheckVisible every frame, HideAll); the wind values are
// settings the scripts read and write.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/describe.hpp>
#include <glm/vec3.hpp>

#include "render/grass/GrassTiles.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class Camera;
class CommandBuffer;
class GraphicsBuffer;
class Material;
class MaterialPropertyBlock;
class Mesh;
class VisibilityGroup;
}  // namespace kz9::engine

namespace kz9 {

class WindBlows : public LuaBehaviour {
public:
    std::int32_t PatchX = 5;
    float ViewDistance = 0;  // compared with the squared distance to a tile centre
    std::vector<std::shared_ptr<engine::Mesh>> Meshes;
    std::vector<std::shared_ptr<engine::Material>> Materials;
    std::vector<std::uint8_t> TileDatas;
    float SizeX = 0;
    float SizeZ = 0;
    float WindDirAngle = 0;
    float WindSpeed = 1;
    float WaveLength = 30;
    float WaveIntensity = 0.5f;
    float DistortionFreqX = 5;
    float DistortionFreqZ = 2.37f;
    float DistortionIntensity = 0.11f;
    std::int32_t GrassLayer = 0;

    WindBlows();
    ~WindBlows() override;
    KZ9_LUA_BEHAVIOUR(WindBlows)

    void Init();
    void CheckVisible(const std::shared_ptr<engine::Camera>& camera);
    void SetIndirectMaterials(std::vector<std::shared_ptr<engine::Material>> materials);
    void SetIsUseIndirect(bool flag);
    void HideAll();
    void RefreshNatureProperties() {}  // the scripts hand the wind values to the shaders
    bool CheckData(const std::string& fieldName) const override;
    void OnDestroy() override;

    // Whether the device runs compute shaders (every OpenGL ES 3.2 device does); tests turn it off.
    static bool SupportsComputeShaders();
    static void SetComputeShadersSupported(bool on);

    // ---- for tests and tools ----
    const std::vector<TileData>& tiles() const { return _tiles; }
    const std::shared_ptr<engine::CommandBuffer>& commandBuffer() const { return _commandBuffer; }
    const std::shared_ptr<engine::Camera>& currentCamera() const { return _currentCamera; }
    bool hasVisibilityGroup() const { return cull != nullptr; }
    int computeBufferCount() const { return static_cast<int>(_dicComputeBuffers.size()); }
    int argsBufferCount() const { return static_cast<int>(_dicArgsBuffers.size()); }
    int stagingArrayCount() const { return static_cast<int>(_dic.size()); }
    glm::vec3 realPatchSize() const { return _realPatchSize; }
    int rebuilds() const { return rebuilds_; }

private:
    void InitTileData(TileData& tile);
    void CreateCullGroup();
    bool TakesPart(const TileData& tile, const glm::vec3& eye) const;
    bool CanDraw(std::uint16_t key, bool indirect);
    void Rebuild(const glm::vec3& eye);
    void ReleaseComputeBuffers();
    void Detach();

    std::int32_t _patchX = 5;
    glm::vec3 _realPatchSize{1};
    std::vector<TileData> _tiles;
    bool _hasTiles = false;
    std::unique_ptr<engine::MaterialPropertyBlock> _materialPropertyBlock;
    std::shared_ptr<engine::CommandBuffer> _commandBuffer;
    std::shared_ptr<engine::Camera> _currentCamera;
    std::array<std::uint32_t, 5> _args{};
    std::unique_ptr<engine::VisibilityGroup> cull;
    bool isUpdate = false;
    std::map<std::uint16_t, std::vector<glm::mat4>> _dic;
    std::map<std::uint16_t, std::shared_ptr<engine::GraphicsBuffer>> _dicComputeBuffers;
    std::map<std::uint16_t, std::shared_ptr<engine::GraphicsBuffer>> _dicArgsBuffers;
    std::map<std::uint16_t, std::int32_t> _lenDic;
    std::map<std::uint16_t, std::int32_t> _indexDic;
    bool _isUseIndirect = false;
    std::vector<std::shared_ptr<engine::Material>> _indirectMats;
    std::set<std::uint16_t> reportedKeys_;  // keys whose missing mesh or material was logged
    int rebuilds_ = 0;
};

// The settings the scripts see and CsData carries, in declaration order.
BOOST_DESCRIBE_STRUCT(WindBlows, (LuaBehaviour),
                      (PatchX, ViewDistance, Meshes, Materials, TileDatas, SizeX, SizeZ, WindDirAngle, WindSpeed,
                       WaveLength, WaveIntensity, DistortionFreqX, DistortionFreqZ, DistortionIntensity, GrassLayer))

}  // namespace kz9
