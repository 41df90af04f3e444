// The grass, wind and volume light components as scripts use them: added to objects, set up and
// driven by the exported names.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsFixture.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "render/grass/GrassBake.h"
#include "render/grass/WindBlows.h"
#include "render/volume/VolumeLight.h"

namespace kz9::test {
namespace {

// Bakes a small blob of grass and lets Lua functions build a WindBlows, a VolumeLight and a
// PushGrass from it or from plain settings, returning what they see as one line of text. DoString
// only defines the functions; the calls that follow run them. Build keeps its component and camera
// in Lua globals, so a later chunk can use them again after a frame has passed. The blob crosses
// into Lua as a string that may hold any byte, zeros included.
class GrassLuaTest : public GraphicsFixture {};

TEST_F(GrassLuaTest, ScriptsBuildAndDriveTheComponents) {
    GrassDescription d;
    // The plants stand from x = 0.5 to 1.0 at z = 5, inside a single tile of size 2, which is the
    // tile count of 1 that Build reports.
    d.tileSize = 2;
    for (int i = 0; i < 6; ++i) {
        PlantInstance p;
        p.position = {0.5f + 0.1f * static_cast<float>(i), 0, 5};
        d.instances.push_back(p);
    }
    const auto blob = BakeGrass(d).blob;
    engine::LuaState lua;
    lua.DoString(R"(
        function Build(blob)
            local cam = Engine.GameObject("Cam"):AddComponent(Engine.Camera)
            cam.transform.position = Engine.Vector3(0, 0, -10)
            local w = Engine.GameObject("Grass"):AddComponent(WindBlows)
            w.Meshes:Add(Engine.Mesh())
            w.Materials:Add(Engine.Material("KZ9/Scene/Grass"))
            w.TileDatas = blob
            w.SizeX, w.PatchX, w.ViewDistance = 20, 10, 1000
            w.WindSpeed = 2.5
            w:Init()
            w:CheckVisible(cam)
            grass, camera = w, cam
            return table.concat({w.TileCount, w.WindSpeed, tostring(w.CsData:find('WindSpeed=2.5', 1, true) ~= nil)}, ' ')
        end
        function Shaft()
            local v = Engine.GameObject("Shaft"):AddComponent(VolumeLight)
            v.Length, v.Angle, v.NoiseEnable = 2, 45, true
            v:CreateMesh()
            v:LoadIfNeeded()
            local ok = VolumeLight.LoadTexture3D(string.rep('\1', 8), 2) ~= nil
            local bad = VolumeLight.LoadTexture3D(string.rep('\1', 7), 2) == nil
            return table.concat({v._noiseTex.depth, tostring(ok), tostring(bad), VolumeLight.luaFuncName,
                                 tostring(v.Prop ~= nil)}, ' ')
        end
        function Bytes(text) return Engine.TextAsset(text).bytes end
        function Helpers()
            local p = Engine.GameObject("P"):AddComponent(PushGrass)
            p.useForCharacter = false
            local ok, err = pcall(Batch.GetNum, 300, 0)
            return table.concat({Batch.GetNum(310, 20), p.pushRadius, tostring(ok), tostring(err)}, ' ')
        end
    )", "grass test");
    // CsData was made at creation, before the script's settings.
    EXPECT_EQ(lua.GetFunction("Build").Call<std::string>(std::string(blob.begin(), blob.end())), "1 2.5 false");
    Step();
    lua.DoString("grass:CheckVisible(camera)");
    // A volume of side 2 needs 2 * 2 * 2 = 8 bytes, so 8 load and 7 give nil. The leading 64 is
    // the depth of the noise texture that LoadIfNeeded supplied.
    EXPECT_EQ(lua.GetFunction("Shaft").Call<std::string>(), "64 true true VolumeLightMgr.OnWillRenderObject true");
    // Blobs reach the scripts from archives as text assets' bytes, whatever they hold.
    const std::string blobText(blob.begin(), blob.end());
    // Compared as strings with their lengths, so a zero byte in the middle does not end the
    // comparison early.
    EXPECT_EQ(lua.GetFunction("Bytes").Call<std::string>(blobText), blobText);
    const std::string helpers = lua.GetFunction("Helpers").Call<std::string>();
    // Finding the text at position 0 makes this a test of the beginning: 310 / 20 rounded up to
    // 16, the default radius, and false from pcall for a tile size of 0.
    EXPECT_EQ(helpers.rfind("16 1.0 false ", 0), 0u) << helpers;
    // The error text may carry more around the message, so it is searched for rather than matched
    // whole.
    EXPECT_NE(helpers.find("tile size must be above 0"), std::string::npos) << helpers;
}

}  // namespace
}  // namespace kz9::test
