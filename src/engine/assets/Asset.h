#pragma once
// Base of objects loaded from archives. An archive unloaded with unloadAllLoadedObjects destroys
// them; otherwise they outlive the archive.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace kz9::engine {

enum class AssetKind { Text = 0, Picture = 1, Template = 2, Font = 3 };
const char* ToString(AssetKind kind);

class Asset : public Object {
public:
    virtual AssetKind kind() const = 0;
    // Marks the asset destroyed and frees what it holds.
    void DestroyAsset() {
        MarkDestroyed();
        FreeData();
    }

protected:
    virtual void FreeData() = 0;
};

// An asset that is its file's bytes.
class BytesAsset : public Asset {
public:
    BytesAsset(std::string name, std::vector<std::uint8_t> bytes);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

protected:
    void FreeData() override { bytes_ = {}; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Scripts, tables, any file that is not a picture, template or font.
class TextAsset : public BytesAsset {
public:
    using BytesAsset::BytesAsset;
    std::string TypeName() const override { return "TextAsset"; }
    AssetKind kind() const override { return AssetKind::Text; }
    // UTF-8 text of the bytes, a leading byte-order mark removed.
    std::string text() const;
};

// TrueType / OpenType font file bytes; the text renderer opens them.
class FontAsset : public BytesAsset {
public:
    using BytesAsset::BytesAsset;
    std::string TypeName() const override { return "Font"; }
    AssetKind kind() const override { return AssetKind::Font; }
};

}  // namespace kz9::engine
