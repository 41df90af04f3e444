#pragma once
// Fades every material under an object: the scene shaders are swapped for their blending variants,
// the main colour's alpha moves towards a target at a fixed speed, and Dispose swaps each material
// back to the shader it had. The materials are shared: whatever else uses them fades too.
#include <memory>
#include <string>
#include <vector>

namespace kz9::engine {
class GameObject;
class Material;
class Renderer;
class Shader;
}  // namespace kz9::engine

namespace kz9 {

class TweenAlpha {
public:
    TweenAlpha() = default;
    ~TweenAlpha();  // restores the shaders as Dispose does
    TweenAlpha(const TweenAlpha&) = delete;
    TweenAlpha& operator=(const TweenAlpha&) = delete;

    // The blend variant of a scene shader's name, or empty when it has none.
    static std::string BlendVariantOf(const std::string& shaderName);

    void Init(const std::shared_ptr<engine::GameObject>& go);
    void SetData(float speed, float alpha);
    // One frame of the fade; true once the target is reached.
    bool Update();
    void Dispose();

    float current() const { return _current; }
    std::size_t materialCount() const { return _matList.size(); }

private:
    struct Swapped {
        std::shared_ptr<engine::Material> material;
        std::shared_ptr<engine::Shader> own;  // what it drew with before the fade
    };
    std::vector<std::weak_ptr<engine::Renderer>> _rendererList;
    std::vector<std::shared_ptr<engine::Material>> _matList;  // once per use
    std::vector<Swapped> _swapped;                           // once per material
    float _speed = 0;
    float _to = 1;
    float _current = 1;
};

}  // namespace kz9
