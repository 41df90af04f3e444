// Packed asset archives from memory: list, then load every entry (texts, pictures, templates, fonts).
#include <vector>

#include "FuzzTarget.h"
#include "engine/assets/AssetArchive.h"
#include "engine/core/World.h"

KZ9_FUZZ_TARGET(archive) {
    kz9::engine::World world;
    world.MakeCurrent();
    auto archive = kz9::engine::AssetArchive::OpenMemory(std::vector<std::uint8_t>(data, data + size));
    if (!archive) return;
    archive->LoadAll();
    for (auto& info : archive->List()) archive->ReadBytes(info.name);
    archive->Unload(true);
}
