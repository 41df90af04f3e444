/*
 * Draws grass by recording instanced draws into a command list that a camera replays. Init reads
 * the tile table and creates the list; the first CheckVisible after it attaches the list to the
 * camera and builds the visibility group. The group's callback marks tiles visible or hidden and
 * raises isUpdate, and the next CheckVisible rebuilds the whole list. A moving eye alone therefore
 * changes nothing until the flag is raised. HideAll lets go of the camera, the group and the GPU
 * buffers but keeps the decoded tiles, so a later CheckVisible can start again from them.
 */
#include "render/grass/WindBlows.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/VisibilityGroup.h"
#include "scripting/CsData.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(WindBlows)

namespace {
bool gComputeShaders = true;
int MatrixBufferId() {
    static const int id = engine::PropertyToID("_MatrixBuffer");
    return id;
}
}  // namespace

KZ9_STATIC_RESET(WindBlows) { gComputeShaders = true; }

bool WindBlows::SupportsComputeShaders() { return gComputeShaders; }
void WindBlows::SetComputeShadersSupported(bool on) { gComputeShaders = on; }

WindBlows::WindBlows() { (void)MatrixBufferId(); }
WindBlows::~WindBlows() = default;

bool WindBlows::CheckData(const std::string& fieldName) const {
    return LuaBehaviour::CheckData(fieldName) && fieldName != "pitchRange";
}

void WindBlows::Init() {
    // With no data the call changes nothing, and grass built by an earlier Init stays.
    if (TileDatas.empty()) return;
    // A second Init starts from a component that draws nothing: the earlier list, its camera, the
    // visibility group over the earlier tiles and their GPU buffers go first.
    if (_commandBuffer) {
        HideAll();
        _commandBuffer.reset();
        _tiles.clear();
        _hasTiles = false;
        // The staging arrays stay allocated; a count of 0 is what marks them empty, so the next
        // rebuild fills them from the front.
        for (auto& [k, n] : _lenDic) n = 0;
    }
    if (PatchX <= 0) {
        Log::Error("WindBlows: PatchX must be above 0, not " + std::to_string(PatchX) + "; no grass is built");
        return;
    }
    _materialPropertyBlock = std::make_unique<engine::MaterialPropertyBlock>();
    _patchX = PatchX;
    // SizeX 50 over PatchX 5 gives 10; a world scale of 2 makes the real patch 20 wide and the
    // visibility spheres 10 in radius.
    float e = SizeX / static_cast<float>(PatchX);
    if (!std::isfinite(e)) {
        Log::Error("WindBlows: SizeX " + std::to_string(SizeX) + " gives no patch size; no grass is built");
        return;
    }
    if (e == 0) {
        Log::Error("patchSizeOrigin为0");
        e = 1;
    }
    auto& tr = transform();
    // Runs from the last child to the first, so removing one does not shift those still to come.
    for (int i = tr.childCount() - 1; i >= 0; --i)
        if (auto* w = engine::World::CurrentOrNull()) w->DestroyImmediate(tr.GetChild(i).gameObjectPtr());
    _realPatchSize = tr.lossyScale() * e;
    if (_realPatchSize.x == 0) {
        Log::Error("patchSize.x为0");
        _realPatchSize.x = 1;
    }
    if (_realPatchSize.z == 0) {
        Log::Error("patchSize.z为0");
        _realPatchSize.z = 1;
    }
    std::string error;
    _tiles = ReadTileRecords(TileDatas, &error);
    if (!error.empty()) Log::Error("WindBlows " + name() + ": " + error + "; " + std::to_string(_tiles.size()) + " tiles kept");
    _hasTiles = true;
    // Created only after the checks above have passed. An early return leaves it null, and
    // CheckVisible then does nothing.
    _commandBuffer = std::make_shared<engine::CommandBuffer>();
    _commandBuffer->name = "WindBlows";
}

void WindBlows::InitTileData(TileData& tile) {
    if (tile.init == 0) return;
    std::string error;
    // A failed decode also counts as done, so its error is logged once and the tile draws the
    // instances it got.
    if (!DecodeTile(TileDatas, tile, &error)) Log::Error("WindBlows " + name() + ": " + error);
}

void WindBlows::CreateCullGroup() {
    cull = std::make_unique<engine::VisibilityGroup>();
    cull->set_targetCamera(_currentCamera);
    std::vector<engine::BoundingSphere> spheres;
    spheres.reserve(_tiles.size());
    for (auto& t : _tiles) {
        spheres.push_back({t.pos, _realPatchSize.x * 0.5f});
        // A new group starts from "nothing visible" and reports only what it sees: flags kept from
        // an earlier camera would keep tiles it never sees in the draws.
        t.v = 0;
    }
    cull->SetBoundingSpheres(std::move(spheres));
    // The index is a tile's position in _tiles, because the spheres were added in that order. The
    // list must not be reordered or replaced while the group lives, which is why Init calls
    // HideAll before clearing it.
    cull->onStateChanged = [this](const engine::VisibilityChange& c) {
        if (c.index < 0 || static_cast<std::size_t>(c.index) >= _tiles.size()) return;
        _tiles[static_cast<std::size_t>(c.index)].v = c.isVisible ? 1 : 0;
        isUpdate = true;
    };
}

bool WindBlows::TakesPart(const TileData& t, const glm::vec3& eye) const {
    if (t.v != 1) return false;
    const glm::vec3 d = eye - t.pos;
    // ViewDistance is held against the squared distance, which saves a square root: to draw out to
    // 50 units it must be 2500. At its default of 0 no tile takes part.
    return glm::dot(d, d) < ViewDistance;
}

// Rebuild indexes Meshes and Materials by key without bounds tests of its own, relying on this
// answer. A bad key is logged once per component but tested again on each rebuild, so a mesh or
// material supplied later is picked up.
bool WindBlows::CanDraw(std::uint16_t key, bool indirect) {
    const std::size_t mesh = key >> 8, mat = key & 0xFF;
    const auto& mats = indirect ? _indirectMats : Materials;
    const bool meshOk = mesh < Meshes.size() && !engine::IsNil(Meshes[mesh]);
    // The indirect path fills the buffers of a key without a material and draws nothing for it.
    const bool matOk = indirect || (mat < mats.size() && !engine::IsNil(mats[mat]));
    if (meshOk && matOk) return true;
    if (reportedKeys_.insert(key).second)
        Log::Error("WindBlows " + name() + ": draw key mesh " + std::to_string(mesh) + ", material " + std::to_string(mat) +
                   (meshOk ? " has no material" : " has no mesh") + "; its instances are not drawn");
    return false;
}

void WindBlows::CheckVisible(const std::shared_ptr<engine::Camera>& camera) {
    if (!_hasTiles || !_commandBuffer || !isActiveAndEnabled() || engine::IsNil(camera)) return;
    // The list goes to the first camera given and stays there until HideAll. On later calls the
    // argument supplies only the eye position.
    if (!_currentCamera) {
        _currentCamera = camera;
        _currentCamera->AddCommandBuffer(engine::CameraEvent::BeforeSkybox, _commandBuffer);
    }
    if (!cull) CreateCullGroup();
    if (!isUpdate) return;
    isUpdate = false;
    Rebuild(camera->transform().position());
}

void WindBlows::Rebuild(const glm::vec3& eye) {
    ++rebuilds_;
    _commandBuffer->Clear();
    const bool indirect = SupportsComputeShaders() && _isUseIndirect;
    constexpr int kMax = engine::CommandBuffer::kMaxInstances;
    for (auto& t : _tiles) {
        if (!TakesPart(t, eye)) continue;
        InitTileData(t);
        for (auto& dc : t.drawcalls) {
            const std::uint16_t k = dc.key();
            const int m = static_cast<int>(dc.matrices.size());
            if (m == 0 || !CanDraw(k, indirect)) continue;
            if (indirect) {
                // The indirect path only adds up instances here, because a buffer can be created
                // only when its key's total over all tiles is known.
                _lenDic[k] += dc.num;
                continue;
            }
            auto mesh = Meshes[k >> 8];
            auto mat = Materials[k & 0xFF];
            // A full draw call leaves nothing to merge, so it is recorded straight from the tile's
            // own matrices.
            if (m >= kMax) {
                _commandBuffer->DrawMeshInstanced(mesh, 0, mat, 0, dc.matrices.data(), kMax);
                continue;
            }
            auto it = _dic.find(k);
            if (it == _dic.end()) {
                auto& staging = _dic[k];
                // Sized for a full draw once and kept, so later rebuilds reuse the array. The
                // count in _lenDic, not the vector's size, tells how much of it is in use.
                staging.resize(kMax);
                std::copy_n(dc.matrices.begin(), m, staging.begin());
                _lenDic[k] = m;
                continue;
            }
            auto& staging = it->second;
            const int d = _lenDic[k];
            const int total = d + m;
            // With a limit of 1023, 1000 waiting and 100 arriving, 23 fill the array, the full
            // 1023 are recorded and the other 77 move to the front.
            if (total > kMax) {
                const int head = kMax - d;
                std::copy_n(dc.matrices.begin(), head, staging.begin() + d);
                // The recorded draw takes its own copy: the staging array is refilled at once.
                _commandBuffer->DrawMeshInstanced(mesh, 0, mat, 0, staging.data(), kMax);
                std::copy_n(dc.matrices.begin() + head, total - kMax, staging.begin());
                _lenDic[k] = total - kMax;
            } else {
                std::copy_n(dc.matrices.begin(), m, staging.begin() + d);
                _lenDic[k] = total;
            }
        }
    }
    if (indirect) {
        // Goes through every key ever counted, so one with no instances this time loses its old
        // buffer as well. Tiles with 30 and 12 instances of a key get one buffer of 42 elements,
        // 64 bytes for each matrix.
        for (auto& [k, count] : _lenDic) {
            if (auto it = _dicComputeBuffers.find(k); it != _dicComputeBuffers.end()) {
                it->second->Release();
                // Out of the map too: a key that stays at 0 is never released a second time.
                _dicComputeBuffers.erase(it);
            }
            if (count > 0)
                _dicComputeBuffers[k] =
                    std::make_shared<engine::GraphicsBuffer>(engine::GraphicsBuffer::Target::Structured, count, 64);
            _indexDic[k] = 0;
        }
        // The same tiles pass as in the counting loop, since neither the eye nor the flags changed
        // in between. _indexDic holds the next free element: the tile of 30 is written at 0, the
        // tile of 12 at 30.
        for (auto& t : _tiles) {
            if (!TakesPart(t, eye)) continue;
            for (auto& dc : t.drawcalls) {
                const std::uint16_t k = dc.key();
                auto it = _dicComputeBuffers.find(k);
                if (dc.matrices.empty() || it == _dicComputeBuffers.end()) continue;
                it->second->SetData(std::span<const glm::mat4>(dc.matrices), _indexDic[k]);
                _indexDic[k] += static_cast<std::int32_t>(dc.matrices.size());
            }
        }
        for (auto& [k, buffer] : _dicComputeBuffers) {
            std::int32_t& c = _lenDic[k];
            if (c < 1) continue;
            const int count = c;
            // Zeroed for the next rebuild, which adds to this number. It also keeps the staging
            // loop at the end from drawing the key again.
            c = 0;
            _materialPropertyBlock->SetBuffer("_MatrixBuffer", buffer);
            auto& args = _dicArgsBuffers[k];
            if (!args) args = std::make_shared<engine::GraphicsBuffer>(engine::GraphicsBuffer::Target::IndirectArguments, 1, 20);
            const auto& mesh = Meshes[k >> 8];
            const engine::SubMesh sub = mesh->GetSubMesh(0);
            // The five values an indexed indirect draw reads: index count, instance count, first
            // index, base vertex and first instance. A mesh of 36 indices drawn 42 times gives 36,
            // 42, 0, 0, 0; five 4-byte values make the buffer's 20 bytes.
            _args = {static_cast<std::uint32_t>(sub.indexCount), static_cast<std::uint32_t>(count),
                     static_cast<std::uint32_t>(sub.indexStart), static_cast<std::uint32_t>(sub.baseVertex), 0};
            args->SetData(std::span<const std::uint32_t>(_args));
            const std::size_t mi = k & 0xFF;
            if (mi < _indirectMats.size() && !engine::IsNil(_indirectMats[mi]))
                _commandBuffer->DrawMeshInstancedIndirect(mesh, 0, _indirectMats[mi], 0, args, 0,
                                                          _materialPropertyBlock.get());
        }
    }
    // Records the partly filled arrays left by the plain path. After an indirect rebuild the
    // counts are already 0, so nothing is drawn here.
    for (auto& [k, staging] : _dic) {
        std::int32_t& n = _lenDic[k];
        if (n > 0) _commandBuffer->DrawMeshInstanced(Meshes[k >> 8], 0, Materials[k & 0xFF], 0, staging.data(), n);
        n = 0;
    }
}

void WindBlows::SetIndirectMaterials(std::vector<std::shared_ptr<engine::Material>> materials) {
    _indirectMats = std::move(materials);
}

void WindBlows::SetIsUseIndirect(bool flag) {
    _isUseIndirect = flag;
    if (!flag) ReleaseComputeBuffers();
    if (_materialPropertyBlock) _materialPropertyBlock->Clear();
    // With a camera attached the rebuild follows at once. If CheckVisible turns back, for instance
    // because the component is disabled, the flag stays up for the next call that gets through.
    isUpdate = true;
    if (_currentCamera) CheckVisible(_currentCamera);
}

void WindBlows::ReleaseComputeBuffers() {
    for (auto& [k, b] : _dicComputeBuffers) b->Release();
    _dicComputeBuffers.clear();
    for (auto& [k, b] : _dicArgsBuffers) b->Release();
    _dicArgsBuffers.clear();
}

void WindBlows::Detach() {
    // The event must be the one CheckVisible used to attach the list. Forgetting the camera
    // afterwards lets the next CheckVisible attach to a new one.
    if (_currentCamera && _commandBuffer)
        _currentCamera->RemoveCommandBuffer(engine::CameraEvent::BeforeSkybox, _commandBuffer);
    _currentCamera.reset();
}

// Each step first tests for what it drops, so it may be called before Init or twice in a row. The
// group goes too because it is bound to the camera being left.
void WindBlows::HideAll() {
    Detach();
    if (cull) {
        cull->Dispose();
        cull.reset();
    }
    ReleaseComputeBuffers();
    // The recorded draws name the buffers just released; the next rebuild records them anew.
    if (_commandBuffer) _commandBuffer->Clear();
}

void WindBlows::OnDestroy() {
    // The list and the buffers belong to this component: they go with it, as HideAll lets them go.
    HideAll();
    LuaBehaviour::OnDestroy();
}

}  // namespace kz9
