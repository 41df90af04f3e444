/*
 * Loads templates, textures and atlases from disk under AuthoringPaths::DataFolder, checking a
 * path before it is opened. LoadAtlas builds on LoadTexture: it lists the PNG files of a folder,
 * turns them into whole-picture sprites and keeps the list in one static map. That map lasts until
 * Clear, which the static reset also calls. Trouble comes back as null or an empty list, not as an
 * exception from parsing.
 */
#include "authoring/AuthoringAssets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "authoring/AuthoringPaths.h"
#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/assets/Template.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::vector<std::shared_ptr<engine::Object>>>& Atlases() {
    static std::map<std::string, std::vector<std::shared_ptr<engine::Object>>> atlases;
    return atlases;
}

bool ReadAll(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return true;
}

// Paths come from data files: no absolute paths and no way out of the data folder.
bool InsideDataFolder(const std::string& path) {
    // The test is on whole path components of the text: "a..b/c" passes, while "a/../b" is refused
    // even though it would end up inside.
    fs::path p(path);
    if (p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

std::shared_ptr<engine::Template> AuthoringAssets::LoadTemplate(const std::string& path) {
    if (path.empty() || !InsideDataFolder(path)) return nullptr;
    fs::path file = fs::path(AuthoringPaths::DataFolder) / "Resources" / (path + ".tmpl");
    std::string text;
    if (!ReadAll(file, text)) {
        engine::Console::Error("cannot load the object template " + path + " (" + file.string() + ")");
        return nullptr;
    }
    try {
        return engine::Template::Parse(text, path);
    } catch (const std::exception& e) {
        // Parse reports a malformed template by throwing; the message is logged here so that
        // callers only have to test for null.
        engine::Console::Error(e.what());
        return nullptr;
    }
}

std::vector<std::shared_ptr<engine::Object>> AuthoringAssets::LoadAtlas(const std::string& path) {
    if (!InsideDataFolder(path)) return {};
    auto& cache = Atlases();
    // The data folder is part of the key, so changing DataFolder does not bring back sprites read
    // from the former one.
    const std::string key = AuthoringPaths::DataFolder + "|" + path;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::vector<std::shared_ptr<engine::Object>> out;
    fs::path folder = fs::path(AuthoringPaths::DataFolder) / path;
    std::error_code ec;
    std::vector<fs::path> files;
    // With the error_code overloads a missing folder ends the loop instead of throwing; the result
    // is then an empty list, which is cached like any other.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path());
    // Directory order is unspecified, so sorting is what makes the sprite order the same on every
    // run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // LoadTexture puts the data folder in front itself, so the found path is first made
        // relative to it again.
        auto texture = LoadTexture(fs::relative(f, AuthoringPaths::DataFolder).string());
        if (!texture) continue;
        auto sprite = engine::Sprite::Create(texture, {0, 0, static_cast<float>(texture->width()),
                                                        static_cast<float>(texture->height())});
        sprite->set_name(f.stem().string());
        out.push_back(sprite);
    }
    cache[key] = out;
    // The vector is a copy, but its pointers lead to the cached sprites: a change to a sprite is
    // seen by later callers too.
    return out;
}

std::shared_ptr<engine::Texture2D> AuthoringAssets::LoadTexture(const std::string& path) {
    std::string bytes;
    if (!InsideDataFolder(path) || !ReadAll(fs::path(AuthoringPaths::DataFolder) / path, bytes)) return nullptr;
    auto t = std::make_shared<engine::Texture2D>();
    if (!t->LoadImage(bytes)) return nullptr;
    t->set_name(fs::path(path).stem().string());
    return t;
}

// Sprites that a caller still holds stay alive through their shared pointers; the next LoadAtlas
// reads the folder again.
void AuthoringAssets::Clear() { Atlases().clear(); }

KZ9_STATIC_RESET(AuthoringAssets) { AuthoringAssets::Clear(); }

}  // namespace kz9
