#pragma once
// Operations scripts call because they are slow or allocation-heavy one engine call at a time: ray
// queries into a reused buffer, hierarchy chores, string operations, mirror and shadow math, array
// factories and the downloader's entry points. Stateless but for the three static fields.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/lua/MathTypes.h"
#include "engine/physics/RaycastHit.h"

struct lua_State;

namespace kz9 {
namespace engine {
class Camera;
class CommandBuffer;
class GameObject;
class Material;
class RenderTexture;
class TextAsset;
class Texture;
class Texture2D;
class Texture3D;
class Transform;
}  // namespace engine

class LuaCallHostUtil {
public:
    // ---- the static fields ----
    // The shared hit buffer of RaycastAllNonAlloc; none until InitRaycastHitArray.
    static inline std::shared_ptr<std::vector<engine::RaycastHit>> _raycastHits;
    // When true, the next TestPlanesAABB recomputes `planes` (scripts set it when the camera moved).
    static inline bool IsDirty = true;
    static inline std::array<engine::Plane, 6> planes{};
    static void ResetStatics();

    // ---- ray queries ----
    static bool Raycast(const engine::Ray& ray, engine::RaycastHit& hit);
    static bool RaycastLayerMask(const engine::Ray& ray, int layerMask, engine::RaycastHit& hit);
    // Only the hit point; (0, 0, 0) when nothing is hit.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, glm::vec3& hitPosition,
                        float maxDistance, int layerMask);
    static void InitRaycastHitArray(int count);
    // Throws std::logic_error before InitRaycastHitArray.
    static std::vector<engine::RaycastHit>& RaycastAllNonAlloc(const glm::vec3& origin, const glm::vec3& direction,
                                                               float maxDistance, int layerMask, int& count);

    static glm::vec3 GetValue(const std::vector<glm::vec3>& list, int index);

    // ---- hierarchy ----
    static void SetLayer(engine::GameObject& go, int layer);
    static void SetLayer(engine::Transform& node, int layer);
    static std::shared_ptr<engine::GameObject> AddChild(engine::GameObject& parent, const engine::GameObject* templ,
                                                        bool isRect, bool changeLayer);
    static void SetParentAndAlign(engine::GameObject& child, engine::GameObject* parent, bool isRect,
                                  bool changeLayer);
    static void SetParentAndAlign(engine::Transform& child, engine::GameObject* parent, bool isRect);
    static void RemoveChild(engine::Transform& parent);
    static std::shared_ptr<engine::GameObject> FindChildObject(engine::Transform& parent, const std::string& path);
    // Throws for an absent path.
    static std::shared_ptr<engine::GameObject> FGO(engine::Transform& parent, const std::string& path);

    // ---- strings ----
    static int StringCompare(const std::string& version1, const std::string& version2);
    static std::string StringToLower(const std::string& text);
    static std::string StringToUpper(const std::string& text);
    // The same by a named culture's rules ("tr", "zh-CN"); the current culture is ICU's default.
    static std::string StringToLower(const std::string& text, const std::string& culture);
    static std::string StringToUpper(const std::string& text, const std::string& culture);
    // "utf-8", "ascii" (others become '?'), "gb2312" and every other name ICU knows.
    static std::vector<std::uint8_t> ConvertStringToBytes(const std::string& text, const std::string& encoding);

    // ---- mirror and shadow math ----
    static glm::mat4 CalculateReflectionMatrix(const glm::vec4& plane);
    static float sgn(float a);
    static void CalculateObliqueMatrix(glm::mat4& projection, const glm::vec4& clipPlane);
    static bool TestPlanesAABB(const engine::Camera& camera, const engine::Bounds& bounds);
    static void CalculateLightCameraFrustom(const engine::Camera& lightCamera, const std::vector<glm::vec3>& nearCorners,
                                            const std::vector<glm::vec3>& farCorners,
                                            std::vector<glm::vec3>& lightNear, std::vector<glm::vec3>& lightFar);
    static void CalculateFrustumCornersWorld(const engine::Camera& camera, const std::vector<glm::vec3>& localCorners,
                                             std::vector<glm::vec3>& worldCorners);
    // The six planes of the camera's view frustum (left, right, bottom, top, near, far), facing in.
    static std::array<engine::Plane, 6> FrustumPlanes(const engine::Camera& camera);

    // ---- render targets, command lists, textures (LuaCallHostUtilRender.cpp) ----
    // result[index] = offset x P x V, P in the device's conventions; throws std::out_of_range for an
    // index outside `result`.
    static void OffsetVPMatrix(const engine::Camera& camera, bool renderIntoTexture, const glm::mat4& offset,
                               std::vector<glm::mat4>& result, int index);
    static void ClearTargetBuffers(engine::Camera& camera);
    static void SetTargetBuffers(engine::Camera& camera, const std::vector<std::shared_ptr<engine::RenderTexture>>& colors,
                                 const std::shared_ptr<engine::RenderTexture>& depth);
    static void SetCmdTargetBuffers(engine::CommandBuffer& list,
                                    const std::vector<std::shared_ptr<engine::RenderTexture>>& colors,
                                    const std::shared_ptr<engine::RenderTexture>& depth);
    static void Blit(engine::CommandBuffer& list, const std::shared_ptr<engine::Texture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination,
                     const std::shared_ptr<engine::Material>& material, int pass);
    static std::vector<std::uint8_t> Texture2DEncodeToJPG(const engine::Texture2D& texture);
    static std::vector<std::uint8_t> Texture2DEncodeToPNG(const engine::Texture2D& texture);
    // A size x size x size alpha volume of the asset's bytes (x fastest, then y, then z); none, with
    // an error line, for no asset or a byte count other than size cubed (worked out in 64 bits).
    static std::shared_ptr<engine::Texture3D> NoiseFileToBytes(const engine::TextAsset* obj, int size);

    // ---- app ----
    // Flushes the daily log, then ends the process through KillProcess; if that throws, the
    // current Player quits in order.
    static void ExitApp();
    static inline std::function<void()> KillProcess;  // unset: std::_Exit(0)
};

}  // namespace kz9
