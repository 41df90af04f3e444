// kz9 bake grass <description> --out <blob>: plant instances (CSV or JSON) into the tile blob a
// WindBlows component reads as TileDatas (docs/formats.md).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Command.h"
#include "render/grass/GrassBake.h"
#include "render/grass/GrassTiles.h"

namespace kz9::app {
namespace {

// Zero tileSize, an empty origin and an empty format all mean that the option was not given.
struct BakeGrassOptions {
    std::string input, output, format;
    float tileSize = 0;
    std::vector<float> origin;
};

// Reports every failure by throwing. The output file is opened only after parsing, baking and
// reading back have succeeded, so a bad description leaves an existing blob untouched.
void BakeGrassFile(const BakeGrassOptions& o) {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) throw GrassBakeError("cannot read " + o.input);
    std::stringstream text;
    text << in.rdbuf();
    std::string format = o.format;
    if (format.empty()) {
        const auto dot = o.input.rfind('.');
        // The text after the last dot decides: field.csv gives csv. Without a dot the format stays
        // empty and the error below asks for --format. Mixed case such as Csv is not recognised.
        format = dot == std::string::npos ? "" : o.input.substr(dot + 1);
    }
    GrassDescription d;
    if (format == "csv" || format == "CSV") d = ParseGrassCsv(text.str());
    else if (format == "json" || format == "JSON") d = ParseGrassJson(text.str());
    else throw GrassBakeError("say --format csv or --format json for " + o.input);
    // Command-line values override the description only when given; a zero or negative tile size
    // keeps the description's own.
    if (o.tileSize > 0) d.tileSize = o.tileSize;
    if (o.origin.size() == 2) d.origin = {o.origin[0], o.origin[1]};
    const GrassBakeResult r = BakeGrass(d);
    // Read back as the component will, so a blob the host would refuse is never written.
    std::string error;
    auto tiles = ReadTileRecords(r.blob, &error);
    if (!error.empty()) throw GrassBakeError("the baked blob does not read back: " + error);
    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(r.blob.data()), static_cast<std::streamsize>(r.blob.size()));
    // Closing flushes the buffer, so the test that follows also catches a write that fails only at
    // that point.
    out.close();
    if (!out) throw GrassBakeError("cannot write " + o.output);
    std::printf("%s: %zu instances in %d tiles of %g units, %d draw calls, %zu bytes\n", o.output.c_str(),
                d.instances.size(), r.tiles, static_cast<double>(d.tileSize), r.drawCalls, r.blob.size());
}

CommandRegistrar reg("bake", 46, [](CLI::App& root) {
    auto* bake = root.add_subcommand("bake", "Bake authoring data into the formats the host reads");
    bake->require_subcommand(1);
    // The options are bound to these fields and the callback runs after this function has
    // returned, so the callback's shared copy is what keeps them alive.
    auto o = std::make_shared<BakeGrassOptions>();
    auto* grass = bake->add_subcommand("grass", "Plant instances (CSV or JSON) into a WindBlows tile blob");
    grass->add_option("description", o->input, "CSV or JSON file of plant instances")->required();
    grass->add_option("--out", o->output, "The blob to write")->required();
    grass->add_option("--format", o->format, "csv or json (default: from the file's extension)");
    grass->add_option("--tile-size", o->tileSize, "Tile edge in world units (WindBlows: SizeX / PatchX); "
                                                  "overrides the description's tileSize");
    grass->add_option("--origin", o->origin, "X Z of the corner of tile (0, 0) (default 0 0)")->expected(2);
    // Exceptions stop here and become a message on stderr and exit code 1, instead of passing
    // through the command-line parser.
    grass->callback([o] {
        try {
            BakeGrassFile(*o);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 bake grass: %s\n", e.what());
            SetExitCode(1);
        }
    });
});

}  // namespace
}  // namespace kz9::app
