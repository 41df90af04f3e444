// Masked script archives as downloaded: unmasked in place, then opened after the seed and read.
#include <vector>

#include "FuzzTarget.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/AssetArchive.h"

KZ9_FUZZ_TARGET(masked_archive) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (!kz9::engine::MaskData(bytes)) return;
    auto archive = kz9::engine::AssetArchive::OpenUnmasked(std::move(bytes));
    if (!archive) return;
    for (auto& info : archive->List(kz9::engine::AssetKind::Text)) archive->LoadText(info.name);
}
