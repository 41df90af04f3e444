/*
 * Opens a zip from a file or from memory and serves its entries as typed asset objects. Both ways
 * of opening end in Adopt, which takes over the zip handle and builds the asset list once. The
 * typed loads check the kind in that list, then go through Load to LoadInfo, which returns a live
 * object from the weak cache or reads and decodes the entry. Unload closes the zip but keeps the
 * list, so names can still be looked up while loading fails.
 */
#include "engine/assets/AssetArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/Picture.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipEntryReader.h"
#include "engine/console/Console.h"

namespace kz9::engine {
namespace {
struct Ext {
    const char* ext;
    AssetKind kind;
};
constexpr std::array<Ext, 15> kExtensions{{
    {".png", AssetKind::Picture}, {".jpg", AssetKind::Picture}, {".jpeg", AssetKind::Picture},
    {".tmpl", AssetKind::Template}, {".ttf", AssetKind::Font}, {".otf", AssetKind::Font},
    {".txt", AssetKind::Text}, {".lua", AssetKind::Text}, {".bytes", AssetKind::Text},
    {".json", AssetKind::Text}, {".xml", AssetKind::Text}, {".csv", AssetKind::Text},
    {".bin", AssetKind::Text}, {".ini", AssetKind::Text}, {".conf", AssetKind::Text},
}};

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold for non-ASCII bytes.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ZipError(zip_error_t* e) {
    std::string s = zip_error_strerror(e);
    return s;
}
}  // namespace

AssetInfo DescribeEntry(const std::string& entry) {
    auto slash = entry.rfind('/');
    auto dot = entry.rfind('.');
    // A dot that starts the file name after a folder is not an extension: "ui/.png" stays whole
    // and counts as text. An unknown extension also stays in the name, so "notes.md" is the text
    // asset "notes.md".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
        std::string ext = Lower(entry.substr(dot));
        for (auto& e : kExtensions)
            if (ext == e.ext) return {entry.substr(0, dot), entry, e.kind, 0};
    }
    return {entry, entry, AssetKind::Text, 0};
}

std::string EntryNameFor(const std::string& name, const std::string& fileExtension) {
    return name + Lower(fileExtension);
}

AssetArchive::~AssetArchive() {
    // Discarding closes the handle without writing. It runs before the members are destroyed, so
    // bytes_ is still there for a zip opened from memory.
    if (zip_) zip_discard(zip_);
}

std::shared_ptr<AssetArchive> AssetArchive::Adopt(zip_t* z, std::vector<std::uint8_t> bytes, std::string name,
                                                  std::string* error) {
    // The constructor is private, which rules out make_shared. From here on the object owns the
    // handle and closes it.
    std::shared_ptr<AssetArchive> a(new AssetArchive());
    a->zip_ = z;
    a->bytes_ = std::move(bytes);
    a->name_ = std::move(name);
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be described is left out of the list; the archive still opens.
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) continue;
        std::string entry = st.name;
        if (entry.empty() || entry.back() == '/') continue;  // folders
        AssetInfo info = DescribeEntry(entry);
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        a->assets_.push_back(std::move(info));
    }
    (void)error;
    return a;
}

std::shared_ptr<AssetArchive> AssetArchive::OpenFile(const std::string& path, std::string* error) {
    // libzip takes an empty file for an empty archive; it is a failed write, not an archive.
    std::error_code ec;
    // With the error code these calls do not throw. A missing file fails the first test and goes
    // on to zip_open, which supplies the error text.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0) {
        if (error) *error = "cannot open archive " + path + ": empty file";
        return nullptr;
    }
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        if (error) *error = "cannot open archive " + path + ": " + ZipError(&e);
        zip_error_fini(&e);
        return nullptr;
    }
    return Adopt(z, {}, path, error);
}

std::shared_ptr<AssetArchive> AssetArchive::OpenMemory(std::vector<std::uint8_t> bytes, std::size_t offset,
                                                       std::string* error) {
    // Data that ends exactly at the offset is refused too: 4 bytes with offset 4 leave no archive
    // to read.
    if (offset >= bytes.size()) {
        if (error) *error = offset == 0 ? "empty archive data" : "archive data shorter than its header";
        return nullptr;
    }
    // The header must go before the source is created, since the source keeps a pointer into this
    // buffer and erasing moves the bytes.
    if (offset > 0) bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    zip_error_t e;
    zip_error_init(&e);
    // The buffer is owned by the archive object and outlives the source.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
    if (!src) {
        if (error) *error = "cannot read archive data: " + ZipError(&e);
        zip_error_fini(&e);
        return nullptr;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &e);
    if (!z) {
        if (error) *error = "cannot open archive data: " + ZipError(&e);
        // The zip takes over the source only when opening succeeds; after a failure it is still
        // ours to free.
        zip_source_free(src);
        zip_error_fini(&e);
        return nullptr;
    }
    zip_error_fini(&e);
    // Moving a vector keeps its heap buffer, so the source's pointer stays valid.
    return Adopt(z, std::move(bytes), "memory", error);
}

std::shared_ptr<AssetArchive> AssetArchive::OpenUnmasked(std::vector<std::uint8_t> bytes, std::string* error) {
    // Only skips the seed; the caller must have run MaskData over the bytes already.
    return OpenMemory(std::move(bytes), kMaskSeedSize, error);
}

std::vector<AssetInfo> AssetArchive::List(AssetKind kind) const {
    std::vector<AssetInfo> out;
    for (auto& a : assets_)
        if (a.kind == kind) out.push_back(a);
    return out;
}

// Tries full names first, so an asset "bg" wins over "ui/bg". With only "ui/bg" and "hud/bg", the
// name "bg" gives null. The pointer refers into assets_, which does not change after opening, so
// it holds for the archive's lifetime, even past Unload.
const AssetInfo* AssetArchive::Find(const std::string& name) const {
    for (auto& a : assets_)
        if (a.name == name) return &a;
    const AssetInfo* found = nullptr;
    for (auto& a : assets_) {
        auto slash = a.name.rfind('/');
        if (slash != std::string::npos && a.name.compare(slash + 1, std::string::npos, name) == 0) {
            if (found) return nullptr;  // ambiguous
            found = &a;
        }
    }
    return found;
}

void AssetArchive::Fail(std::string why) {
    // Nothing clears this on success, so it keeps the latest failure and does not tell whether the
    // last call worked.
    lastError_ = std::move(why);
    Console::Error(lastError_);
}

std::optional<std::vector<std::uint8_t>> AssetArchive::ReadBytes(const std::string& name) {
    const AssetInfo* info = Find(name);
    // An unknown name is not recorded as an error; only an unloaded archive or a failed read is.
    if (!info) return std::nullopt;
    if (!zip_) {
        Fail("archive '" + this->name() + "' is unloaded");
        return std::nullopt;
    }
    std::string why;
    auto out = ZipEntryReader::Read(zip_, info->entry, &why);
    if (!out) Fail("cannot read '" + info->entry + "' in archive '" + this->name() + "': " + why);
    return out;
}

std::shared_ptr<Asset> AssetArchive::LoadInfo(const AssetInfo& info) {
    // The cache holds weak pointers and does not keep assets alive. One that has been released, or
    // destroyed while someone still holds it, is read again as a new object.
    if (auto it = loaded_.find(info.name); it != loaded_.end())
        if (auto live = it->second.lock(); live && !live->IsDestroyed()) return live;
    auto bytes = ReadBytes(info.name);
    if (!bytes) return nullptr;
    std::shared_ptr<Asset> asset;
    switch (info.kind) {
        case AssetKind::Text: asset = std::make_shared<TextAsset>(info.name, std::move(*bytes)); break;
        case AssetKind::Font: asset = std::make_shared<FontAsset>(info.name, std::move(*bytes)); break;
        case AssetKind::Picture: {
            std::string why;
            asset = Picture::Decode(*bytes, info.name, &why);
            if (!asset) Fail("picture '" + info.name + "' in archive '" + name() + "': " + why);
            break;
        }
        case AssetKind::Template:
            // Parse reports bad input by throwing; the catch turns that into a recorded error and
            // a null result, as for pictures.
            try {
                asset = Template::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                        info.name);
            } catch (const std::exception& e) {
                Fail(std::string(e.what()) + " (archive '" + name() + "')");
            }
            break;
    }
    // Failures are not cached, so the next request tries the entry again.
    if (asset) loaded_[info.name] = asset;
    return asset;
}

std::shared_ptr<Asset> AssetArchive::Load(const std::string& name) {
    const AssetInfo* info = Find(name);
    return info ? LoadInfo(*info) : nullptr;
}

// The kind is checked before the cast because LoadInfo picks the object's class from it. A text
// asset requested as a picture gives null without being read and without an error.
template <class T>
static std::shared_ptr<T> LoadKind(AssetArchive& a, const std::string& name, AssetKind kind) {
    const AssetInfo* info = a.Find(name);
    if (!info || info->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(a.Load(info->name));
}

std::shared_ptr<TextAsset> AssetArchive::LoadText(const std::string& n) { return LoadKind<TextAsset>(*this, n, AssetKind::Text); }
std::shared_ptr<Picture> AssetArchive::LoadPicture(const std::string& n) { return LoadKind<Picture>(*this, n, AssetKind::Picture); }
std::shared_ptr<Template> AssetArchive::LoadTemplate(const std::string& n) { return LoadKind<Template>(*this, n, AssetKind::Template); }
std::shared_ptr<FontAsset> AssetArchive::LoadFont(const std::string& n) { return LoadKind<FontAsset>(*this, n, AssetKind::Font); }

// Assets that fail to load are left out, so the result can be shorter than the list; each failure
// is reported on its own.
std::vector<std::shared_ptr<Asset>> AssetArchive::LoadAll(std::optional<AssetKind> kind) {
    std::vector<std::shared_ptr<Asset>> out;
    for (auto& info : assets_)
        if (!kind || info.kind == *kind)
            if (auto a = LoadInfo(info)) out.push_back(std::move(a));
    return out;
}

// Objects must be destroyed before the cache is cleared, as it is the only way to reach them;
// those kept by an earlier Unload(false) are therefore no longer affected. The zip is closed
// before bytes_ is freed because it may read from that buffer. A second call finds nothing left to
// do.
void AssetArchive::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects)
        for (auto& [_, weak] : loaded_)
            if (auto a = weak.lock()) a->DestroyAsset();
    loaded_.clear();
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    bytes_ = {};
}

}  // namespace kz9::engine
