#pragma once
// Holders of assets for the scripts, and markers the scripts look for. SceneData's hooks go to the
// script table SceneDataMgr; the others have no behaviour of their own.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class Font;
class Light;
class Material;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

class SceneData : public LuaBehaviour {
public:
    std::shared_ptr<engine::Light> SunLight;
    std::shared_ptr<engine::Material> SkyBox;
    KZ9_LUA_BEHAVIOUR(SceneData)
};

class TextureContainer : public engine::Component {
public:
    std::string TypeName() const override { return "TextureContainer"; }
    bool IsBehaviour() const override { return false; }
    std::vector<std::shared_ptr<engine::Texture>> Textures;
};

class FontPrefabs : public engine::Component {
public:
    std::string TypeName() const override { return "FontPrefabs"; }
    bool IsBehaviour() const override { return false; }
    std::vector<std::shared_ptr<engine::Font>> fonts;
};

// Markers: what they mark is the scripts' business.
class CameraDepthEnabled : public engine::Component {
public:
    std::string TypeName() const override { return "CameraDepthEnabled"; }
    void OnWillRenderObject() override {}
};

class BloomPreview : public engine::Component {
public:
    std::string TypeName() const override { return "BloomPreview"; }
    bool IsBehaviour() const override { return false; }
};

class ScenePreview : public engine::Component {
public:
    std::string TypeName() const override { return "ScenePreview"; }
    bool IsBehaviour() const override { return false; }
};

}  // namespace kz9
