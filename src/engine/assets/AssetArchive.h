#pragma once
// Packed asset archives (.ab): a zip whose entries are named assets (docs/formats.md). The kind of
// an entry comes from its extension (.png/.jpg/.jpeg pictures, .tmpl templates, .ttf/.otf fonts,
// anything else text); the asset's name is the entry path without a known extension
// ("First.FirstLua.lua" -> "First.FirstLua", "ui/bg.png" -> "ui/bg").
// Loading the same name twice gives the same object. Unload(false) closes the archive and keeps the
// loaded objects usable; Unload(true) destroys them too.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

struct zip;

namespace kz9::engine {

class Picture;
class Template;

struct AssetInfo {
    std::string name;
    std::string entry;  // path inside the zip
    AssetKind kind;
    std::uint64_t size;  // uncompressed bytes
};

// What an entry name means: its asset name and kind.
AssetInfo DescribeEntry(const std::string& entry);
// The entry name the tools write for an asset: name + the kind's usual extension kept from `file`.
std::string EntryNameFor(const std::string& name, const std::string& fileExtension);

class AssetArchive : public Object {
public:
    ~AssetArchive() override;
    std::string TypeName() const override { return "AssetBundle"; }

    // Null with `error` set when the data is not a readable zip.
    static std::shared_ptr<AssetArchive> OpenFile(const std::string& path, std::string* error = nullptr);
    // The archive starts at `offset` (a masked script archive, once unmasked, starts after its
    // kMaskSeedSize-byte seed: use OpenUnmasked).
    static std::shared_ptr<AssetArchive> OpenMemory(std::vector<std::uint8_t> bytes, std::size_t offset = 0,
                                                    std::string* error = nullptr);
    static std::shared_ptr<AssetArchive> OpenUnmasked(std::vector<std::uint8_t> bytes, std::string* error = nullptr);

    const std::vector<AssetInfo>& List() const { return assets_; }
    std::vector<AssetInfo> List(AssetKind kind) const;
    // Exact name first, then the last path segment when exactly one asset has it.
    const AssetInfo* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }

    // Null when the name is unknown, the archive is unloaded or the entry cannot be read or decoded
    // (the reason then goes to `lastError()` and the console's error channel).
    std::shared_ptr<Asset> Load(const std::string& name);
    std::shared_ptr<TextAsset> LoadText(const std::string& name);
    std::shared_ptr<Picture> LoadPicture(const std::string& name);
    std::shared_ptr<Template> LoadTemplate(const std::string& name);
    std::shared_ptr<FontAsset> LoadFont(const std::string& name);
    std::vector<std::shared_ptr<Asset>> LoadAll(std::optional<AssetKind> kind = std::nullopt);
    // The entry bytes without making an object.
    std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& name);

    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return zip_ == nullptr; }
    const std::string& lastError() const { return lastError_; }

private:
    AssetArchive() = default;
    static std::shared_ptr<AssetArchive> Adopt(struct zip* z, std::vector<std::uint8_t> bytes, std::string name,
                                               std::string* error);
    std::shared_ptr<Asset> LoadInfo(const AssetInfo& info);
    void Fail(std::string why);

    struct zip* zip_ = nullptr;
    std::vector<std::uint8_t> bytes_;  // backing store when opened from memory
    std::vector<AssetInfo> assets_;
    std::map<std::string, std::weak_ptr<Asset>> loaded_;
    std::string lastError_;
};

}  // namespace kz9::engine
