#pragma once
// A scene-object template: a JSON node tree (format in docs/formats.md and TemplateRegistry.h).
// Parsing checks the tree's shape; Instantiate checks that every component kind is registered
// before it creates anything, so a bad template never leaves half a tree in the scene.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"

namespace kz9::engine {

class GameObject;

class Template : public Asset {
public:
    ~Template() override;
    std::string TypeName() const override { return "GameObject"; }
    AssetKind kind() const override { return AssetKind::Template; }

    // Throws std::runtime_error naming the template and the node path on malformed input.
    static std::shared_ptr<Template> Parse(std::string_view json, std::string name = {});

    // Builds the tree under `parent` (null = scene root). Life moments (Awake, OnEnable) run once the
    // whole tree exists. Throws std::runtime_error on an unknown kind or a factory's failure; objects
    // already made are then destroyed.
    std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& parent = nullptr) const;

    const std::string& json() const { return json_; }

protected:
    void FreeData() override;

private:
    struct Tree;
    Template() = default;
    std::string json_;
    std::unique_ptr<Tree> tree_;
};

}  // namespace kz9::engine
