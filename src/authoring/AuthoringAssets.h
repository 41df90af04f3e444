#pragma once
// The authoring environment's asset loader. Paths are relative to the data folder:
// - an object template "Monster/wolf" is the file "Resources/Monster/wolf.tmpl";
// - an atlas "lib/atlas/RogueLike_mapAtlas" is the folder of that name; each PNG in it is one
//   sprite, named after its file ("floor.png" is the sprite "floor").
// A device build has no such tree: every load then hands back nothing.
#include <memory>
#include <string>
#include <vector>

namespace kz9::engine {
class Object;
class Template;
class Texture2D;
}  // namespace kz9::engine

namespace kz9 {

class AuthoringAssets {
public:
    // The object template at a packaged-resource path; null (logged) when it cannot be read.
    static std::shared_ptr<engine::Template> LoadTemplate(const std::string& path);
    // The sub-objects of an atlas, sprites sorted by name; empty when there is no such atlas.
    static std::vector<std::shared_ptr<engine::Object>> LoadAtlas(const std::string& path);
    // A picture file as a texture; null when it cannot be read.
    static std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& path);
    // Forgets the atlases read so far.
    static void Clear();
};

}  // namespace kz9
