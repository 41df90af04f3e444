// kz9 map: the level designer's tool over the map editor's data. Block grids are read from a code
// file, painted with a brush, written back and drawn; roguelike maps are built from their saved
// cells and drawn layer by layer; the editor's pickers are listed from a project tree.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Command.h"
#include "authoring/AuthoringAssets.h"
#include "authoring/AuthoringPaths.h"
#include "authoring/Block.h"
#include "authoring/BlockCodeFile.h"
#include "authoring/BlockType.h"
#include "authoring/MapPicture.h"
#include "authoring/MapTypeAttribute.h"
#include "authoring/MonsterTypeAttribute.h"
#include "authoring/RogueLikeEventIdAttribute.h"
#include "authoring/RoguelikeMapFile.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Texture.h"

namespace kz9::app {
namespace {

// Paths left empty switch their step off: no write means no code file, no png means no picture.
// The strokes in paint stay in command-line order.
struct GridArgs {
    std::string codes;
    std::vector<std::string> paint;
    int brush = 1;
    float scale = 0.5f;
    std::string write, png, palette;
    int cellPixels = 16;
};

// The two numbers multiply to the size of a cell in the picture: 64 units at 0.5 pixels per unit
// make 32 pixels.
struct RoguelikeArgs {
    std::string dataFolder, map, png;
    float cellSize = 64, pixelsPerUnit = 1;
};

struct PickerArgs {
    std::string dataFolder;
    int mapId = 101;
};

// Replaces what the file held. The flush belongs to the test: without it, an error on buffered
// bytes would surface in the destructor, where nothing reports it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        throw std::runtime_error("cannot write " + path);
}

// Prints the whole list before throwing, so a user can mend the file in one go. Callers run it
// right after reading, before anything is built or written from bad data.
void FailOnIssues(const std::vector<DataIssue>& issues) {
    if (issues.empty()) return;
    for (const auto& i : issues) std::fprintf(stderr, "%s\n", i.Text().c_str());
    throw std::runtime_error(std::to_string(issues.size()) + " bad line(s)");
}

// "C,R,CODE": the brush's first cell and the code it paints.
struct Stroke {
    int column = 0, row = 0;
    std::int32_t code = 0;
};
Stroke ParseStroke(const std::string& text) {
    Stroke s;
    // Catches text after the third number. "3,4,7" converts three fields and passes; "3,4,7x"
    // converts four and "3,4" two, so both are refused.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d%c", &s.column, &s.row, &s.code, &tail) != 3)
        throw std::runtime_error("--paint wants COLUMN,ROW,CODE, not \"" + text + "\"");
    return s;
}

// Strokes, palette and scale are checked before the first output file is opened, so a bad argument
// leaves existing files as they were.
void Grid(const GridArgs& a) {
    BlockCodes codes = ReadBlockCodeFile(a.codes);
    FailOnIssues(codes.issues);
    std::vector<Stroke> strokes;
    for (const auto& p : a.paint) strokes.push_back(ParseStroke(p));
    std::shared_ptr<engine::Texture2D> palette;
    if (!a.png.empty()) {
        if (a.palette.empty()) throw std::runtime_error("--png needs --palette PNG");
        std::ifstream in(a.palette, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        palette = std::make_shared<engine::Texture2D>();
        // A file that could not be opened leaves the stream failed and no bytes. A readable file
        // with unsuitable content gets past this and is judged by LoadImage.
        if (!in.good() && bytes.empty()) throw std::runtime_error("cannot read " + a.palette);
        if (!palette->LoadImage(bytes)) throw std::runtime_error(a.palette + " is not a picture");
    }

    engine::World world;
    world.MakeCurrent();
    // SCALE is static, not a member of one grid, so it is reset before this run's value is applied
    // through ChangeScaleInfo.
    Block::ResetScale();
    auto go = engine::GameObject::Create("BlockGrid");
    auto grid = go->AddComponent<Block>();
    if (!grid->ChangeScaleInfo(a.scale)) throw std::runtime_error("--scale must be above 0");
    grid->_width = codes.width;
    grid->_height = codes.height;
    grid->_brushSize = a.brush;
    // The vector is shared with the grid, not handed over: after the strokes, *list is what gets
    // formatted for --write. The move empties codes.codes, so the codes must be reached through
    // list from here on.
    auto list = std::make_shared<std::vector<std::int32_t>>(std::move(codes.codes));
    grid->CreateBlocksRender(list);
    for (const auto& s : strokes) {
        // A point a quarter cell into the cell lands on it after the brush's rounding.
        float x = Block::SCALE * (static_cast<float>(s.column) - 0.25f);
        // The row gets the same shift as the column. With SCALE at 0.5, row 4 gives 0.5 * 3.75 =
        // 1.875 and row 0 gives -0.125, so a slightly negative coordinate is normal for the first
        // cell.
        float y = Block::SCALE * (static_cast<float>(s.row) - 0.25f);
        // Strokes run in the order given, so where two brush squares overlap the later code stays.
        grid->SetBlocks(x, y, s.code);
    }
    std::printf("grid %dx%d, cell %g, %d chunk(s) of %d row(s), brush %d, %zu stroke(s)\n", grid->_width,
                grid->_height, Block::SCALE, grid->numBlocks, grid->blockHeight, grid->_brushSize, strokes.size());
    // The codes are saved before drawing starts, so they are kept even if the picture then fails.
    if (!a.write.empty()) {
        WriteFile(a.write, FormatBlockCodes(grid->_width, *list));
        std::printf("codes written to %s\n", a.write.c_str());
    }
    // Set just when --png was given, so this also stands for that test.
    if (palette) {
        auto picture = DrawBlockGrid(*grid, *palette, a.cellPixels);
        if (!picture) throw std::runtime_error("nothing to draw: the grid has no cells, or the picture would pass 16 Mi pixels (lower --cell-pixels)");
        WriteFile(a.png, picture->EncodeToPNG());
        std::printf("picture %dx%d written to %s\n", picture->width(), picture->height(), a.png.c_str());
    }
    // No frame loop runs in this command, so the object is removed with the immediate call while
    // its world still exists.
    engine::DestroyImmediate(go);
}

void Roguelike(const RoguelikeArgs& a) {
    // A static shared by the authoring code, so it is set before the map is read or built. Pickers
    // does the same.
    AuthoringPaths::DataFolder = a.dataFolder;
    RoguelikeMapData map = ReadRoguelikeMapFile(a.map);
    FailOnIssues(map.issues);
    engine::World world;
    world.MakeCurrent();
    auto root = BuildRoguelikeMap(map, a.cellSize);
    std::printf("roguelike map %d: %zu cell(s)\n", map.MapId, map.cells.size());
    auto picture = DrawRoguelikeMap(*root, a.pixelsPerUnit);
    if (!picture) throw std::runtime_error("nothing to draw: no layer holds an image, or the picture would pass 16 Mi pixels (lower --pixels-per-unit)");
    WriteFile(a.png, picture->EncodeToPNG());
    std::printf("picture %dx%d written to %s\n", picture->width(), picture->height(), a.png.c_str());
    engine::DestroyImmediate(root);
}

// The pickers return names and ids through separate calls joined by position: the index of a name
// is passed back to get its id. Sorting or filtering a name list here would pair names with the
// wrong ids.
void Pickers(const PickerArgs& a) {
    AuthoringPaths::DataFolder = a.dataFolder;
    std::printf("map types (MapType.txt):\n");
    auto names = MapTypeAttribute::GetNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("  %d  %s\n", MapTypeAttribute::GetMapTypeByIdx(static_cast<int>(i)), names[i].c_str());
    // These types are listed once per map group. Type 2 further down is asked for with an empty
    // group and gives a single flat list.
    for (std::int32_t type : {3, 16, 6}) {
        std::printf("%s by map group:\n", ObjTypeName(type).c_str());
        for (const auto& group : MonsterTypeAttribute::GetMapIds(type)) {
            // The index counts within this group's names, so GetTypeId below must be given the
            // same type and group.
            auto groupNames = MonsterTypeAttribute::GetNames(type, group);
            for (std::size_t i = 0; i < groupNames.size(); ++i)
                std::printf("  %s  %d  %s\n", group.c_str(), MonsterTypeAttribute::GetTypeId(type, static_cast<int>(i), group),
                            groupNames[i].c_str());
        }
    }
    std::printf("%s:\n", ObjTypeName(2).c_str());
    auto jumps = MonsterTypeAttribute::GetNames(2, "");
    for (std::size_t i = 0; i < jumps.size(); ++i)
        std::printf("  %d  %s\n", MonsterTypeAttribute::GetTypeId(2, static_cast<int>(i), ""), jumps[i].c_str());
    // Static state in place of an argument: it must be set before the event and decoration lists
    // below are asked for, as neither call takes a map id.
    RogueLikeDefine::CurMapId = a.mapId;
    std::printf("roguelike events of map %d:\n", a.mapId);
    auto events = RogueLikeEventIdAttribute::GetNames();
    for (std::size_t i = 0; i < events.size(); ++i)
        std::printf("  %d  %s\n", RogueLikeEventIdAttribute::GetMapTypeByIdx(static_cast<int>(i)), events[i].c_str());
    std::printf("roguelike decorations of map %d:\n", a.mapId);
    auto decorations = RogueLikeDecorationAttribute::GetNames();
    for (std::size_t i = 0; i < decorations.size(); ++i)
        std::printf("  %d  %s\n", RogueLikeDecorationAttribute::GetMapTypeByIdx(static_cast<int>(i)), decorations[i].c_str());
}

// Catches here rather than in main so that the message names the verb; the failure still reaches
// the shell, because main returns the code set here.
template <class F>
void Run(const char* verb, F f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9 map %s: %s\n", verb, e.what());
        SetExitCode(1);
    }
}

CommandRegistrar reg("map", 46, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("map", "Map editor data: block grids, roguelike maps, the editor's pickers");
    // A bare "kz9 map" is a parse error, as is naming two of the verbs below.
    cmd->require_subcommand(1);

    // The options write into this struct during parsing, after this lambda has returned. The
    // callback's copy of the shared pointer keeps it alive until then; the other two verbs work
    // the same way.
    auto g = std::make_shared<GridArgs>();
    auto* grid = cmd->add_subcommand("grid", "Read a block code file, paint it, write the codes and a picture");
    grid->add_option("codes", g->codes, "Code file: one line per row, row 0 first, codes separated by ','")
        ->required()
        ->check(CLI::ExistingFile);
    // A list option would otherwise take the values that follow it too: in "--paint 1,1,5
    // codes.txt" the file name would be read as a second stroke. Several strokes need --paint
    // repeated.
    grid->add_option("--paint", g->paint, "COLUMN,ROW,CODE: paint the brush square whose first cell is there")
        ->allow_extra_args(false);
    grid->add_option("--brush", g->brush, "Brush edge in cells (default 1)")->check(CLI::Range(1, 1000));
    // Has no range check here; Grid refuses a bad value when ChangeScaleInfo returns false.
    grid->add_option("--scale", g->scale, "Cell edge in world units (default 0.5)");
    grid->add_option("--write", g->write, "Write the codes to this file");
    grid->add_option("--png", g->png, "Draw the grid's quads into this PNG");
    // Optional to the parser, but Grid throws if --png comes without it.
    grid->add_option("--palette", g->palette, "Palette texture the quads are drawn with")->check(CLI::ExistingFile);
    grid->add_option("--cell-pixels", g->cellPixels, "Pixels per cell edge in the picture (default 16)")
        ->check(CLI::Range(1, 256));
    grid->callback([g] { Run("grid", [&] { Grid(*g); }); });

    auto r = std::make_shared<RoguelikeArgs>();
    auto* rogue = cmd->add_subcommand("roguelike", "Build a roguelike map from its saved cells and draw its layers");
    rogue->add_option("map", r->map, "Map file: 'map ID', then x,y,brick,decoration1,event,decoration2 lines")
        ->required()
        ->check(CLI::ExistingFile);
    rogue->add_option("--data-folder", r->dataFolder, "The engine's data folder inside the project tree")
        ->required()
        ->check(CLI::ExistingDirectory);
    rogue->add_option("--png", r->png, "Picture to write")->required();
    rogue->add_option("--cell-size", r->cellSize, "Cell edge in UI units (default 64)")->check(CLI::Range(1.0, 1024.0));
    rogue->add_option("--pixels-per-unit", r->pixelsPerUnit, "Picture pixels per UI unit (default 1)")
        ->check(CLI::Range(0.05, 16.0));
    rogue->callback([r] { Run("roguelike", [&] { Roguelike(*r); }); });

    auto p = std::make_shared<PickerArgs>();
    auto* pickers = cmd->add_subcommand("pickers", "List the editor's choice lists with their ids");
    pickers->add_option("--data-folder", p->dataFolder, "The engine's data folder inside the project tree")
        ->required()
        ->check(CLI::ExistingDirectory);
    pickers->add_option("--map-id", p->mapId, "Roguelike map whose events are listed (default 101)");
    pickers->callback([p] { Run("pickers", [&] { Pickers(*p); }); });
});

}  // namespace
}  // namespace kz9::app
