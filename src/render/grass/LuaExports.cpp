// The grass and wind components as the scripts see them.
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "render/grass/Batch.h"
#include "render/grass/PushGrass.h"
#include "render/grass/WindBlows.h"
#include "render/grass/WindLeaf.h"

namespace kz9 {

KZ9_LUA_EXPORTS(Grass) {
    // The settings visible to scripts are listed in BOOST_DESCRIBE_STRUCT in WindBlows.h, so a new
    // one is added there. Init has to come before CheckVisible, which returns at once until the
    // tile table has been read. TileCount is the number of tiles kept, which is below the header's
    // count when the blob has a bad record.
    x.Class<WindBlows>("WindBlows")
        .Base<LuaBehaviour>()
        .Describe()
        .Method("Init", &WindBlows::Init)
        .Method("CheckVisible", &WindBlows::CheckVisible)
        .Method("SetIndirectMaterials", &WindBlows::SetIndirectMaterials)
        .Method("SetIsUseIndirect", &WindBlows::SetIsUseIndirect)
        .Method("HideAll", &WindBlows::HideAll)
        .Method("RefreshNatureProperties", &WindBlows::RefreshNatureProperties)
        .Property("TileCount", [](const WindBlows& w) { return static_cast<int>(w.tiles().size()); })
        .StaticProperty("SupportsComputeShaders", [] { return WindBlows::SupportsComputeShaders(); });
    x.Class<WindLeaf>("WindLeaf").Base<LuaBehaviour>();
    // Update already calls UpdatePush, so a script needs to call it only to send changed values at
    // once.
    x.Class<PushGrass>("PushGrass")
        .Base<engine::Component>()
        .Field("useForCharacter", &PushGrass::useForCharacter)
        .Field("pushStrength", &PushGrass::pushStrength)
        .Field("pushRadius", &PushGrass::pushRadius)
        .Method("UpdatePush", &PushGrass::UpdatePush);
    // UpdateShader runs by itself only on enabling. A script that changes the corner, size or map
    // later has to call it for the shaders to see the change.
    x.Class<CustomPigmentMap>("CustomPigmentMap")
        .Base<engine::Component>()
        .Field("terrainsCorner", &CustomPigmentMap::terrainsCorner)
        .Field("terrainsWidth", &CustomPigmentMap::terrainsWidth)
        .Field("terrainsLength", &CustomPigmentMap::terrainsLength)
        .Field("pigmentMap", &CustomPigmentMap::pigmentMap)
        .Method("UpdateShader", &CustomPigmentMap::UpdateShader);
    // This and BatchTile are registered with a constructor and no base, unlike the components
    // around them.
    x.Class<BatchDC>("BatchDC").Ctor<>().Field("gos", &BatchDC::gos);
    x.Class<BatchTile>("BatchTile").Ctor<>().Field("pos", &BatchTile::pos).Field("dcs", &BatchTile::dcs);
    // Init goes through a lambda, so scripts call it without arguments and get nothing back.
    x.Class<Batch>("Batch")
        .Base<engine::Component>()
        .Field("Tiles", &Batch::Tiles)
        .Field("SizeX", &Batch::SizeX)
        .Field("SizeZ", &Batch::SizeZ)
        .Field("_sizeY", &Batch::_sizeY)
        .Field("DrawSizeGizmos", &Batch::DrawSizeGizmos)
        .Field("TileSizeX", &Batch::TileSizeX)
        .Field("TileSizeZ", &Batch::TileSizeZ)
        .Field("DrawPatch", &Batch::DrawPatch)
        .Field("_numX", &Batch::_numX)
        .Field("_numZ", &Batch::_numZ)
        .Field("AllTile", &Batch::AllTile)
        .Method("Init", [](Batch& b) { b.Init(); })
        .StaticMethod("GetNum", &Batch::GetNum);
}

}  // namespace kz9
