/*
 * Turns a text description of plants into a packed binary blob. Either parser fills a
 * GrassDescription; BakeGrass then checks each plant, sorts the plants into tiles and draw calls,
 * and writes them through the Put helpers. Bad input is reported as GrassBakeError, with the line
 * kept in each plant telling the user where to look. The CSV parser sets neither tile size nor
 * origin, so its caller must fill in the tile size before baking.
 */
#include "render/grass/GrassBake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include <boost/json.hpp>

#include "render/grass/GrassTiles.h"

namespace kz9 {

namespace {

std::string Where(const PlantInstance& p) { return "instance at line " + std::to_string(p.line); }

// Stores value as a whole number of units: 12.34 at unit 0.01 becomes 1234, while 327.68 would
// need 32768 and throws. The range is tested before the cast, since converting an out-of-range
// double is undefined. NaN passes both comparisons, hence the separate isfinite test.
std::int16_t Quantise(float value, float unit, const PlantInstance& p, const char* what) {
    const double q = std::round(static_cast<double>(value) / unit);
    if (!std::isfinite(value) || q < -32768 || q > 32767)
        throw GrassBakeError(Where(p) + ": " + what + " " + std::to_string(value) + " does not fit the blob");
    return static_cast<std::int16_t>(q);
}
// Angles about x and z are stored to hundredths of a degree in 16 bits: brought into -180..180.
float Wrap(float degrees) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270
    // becomes -90 and -200 becomes 160. NaN or infinity comes out as NaN, which Quantise then
    // refuses.
    float d = std::fmod(degrees, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
}

// Writes the low byte first by shifting, so the blob is the same whatever the byte order of the
// machine that bakes it.
void Put16(std::vector<std::uint8_t>& out, std::int16_t v) {
    std::uint16_t u;
    std::memcpy(&u, &v, 2);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::int32_t v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void PutF(std::vector<std::uint8_t>& out, float f) {
    // The float's bits are copied unchanged into an integer, so floats share Put32's byte order.
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

// Covers the values that Quantise never sees: mesh, material and w must each fit a byte, and
// rotation y is written as a raw float, so it need only be finite. It must run before the mesh and
// material are packed into one code.
void Check(const PlantInstance& p) {
    if (p.mesh < 0 || p.mesh > 255) throw GrassBakeError(Where(p) + ": mesh index " + std::to_string(p.mesh) + " outside 0..255");
    if (p.material < 0 || p.material > 255)
        throw GrassBakeError(Where(p) + ": material index " + std::to_string(p.material) + " outside 0..255");
    if (p.w < 0 || p.w > 255) throw GrassBakeError(Where(p) + ": w " + std::to_string(p.w) + " outside 0..255");
    if (!std::isfinite(p.rotation.y)) throw GrassBakeError(Where(p) + ": rotation y is not a number");
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) {
        const auto b = cell.find_first_not_of(" \t\r");
        const auto e = cell.find_last_not_of(" \t\r");
        out.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
    }
    // getline yields no cell after a final comma, so "1,2," would give two cells; this adds the
    // empty third one and keeps the count comparable with the header's.
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

float Number(const std::string& cell, int line, const std::string& column) {
    try {
        std::size_t used = 0;
        const float v = std::stof(cell, &used);
        // stof stops at the first character it cannot use: "12abc" uses 2 of 5 characters and
        // falls through to the error, as does text that makes stof throw.
        if (used == cell.size()) return v;
    } catch (const std::exception&) {
    }
    throw GrassBakeError("line " + std::to_string(line) + ": " + column + " \"" + cell + "\" is not a number");
}

int Integer(float v, int line, const std::string& column) {
    if (v != std::floor(v)) throw GrassBakeError("line " + std::to_string(line) + ": " + column + " must be a whole number");
    return static_cast<int>(v);
}

}  // namespace

GrassDescription ParseGrassCsv(const std::string& text) {
    GrassDescription d;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Maps a column name to its cell index. While it is empty, the header has not been read yet.
    std::map<std::string, std::size_t> columns;
    static const char* kRequired[] = {"mesh", "material", "x", "y", "z", "rx", "ry", "rz"};
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark would otherwise become part of the first column's name, and that
        // column would be reported missing.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        auto cells = SplitCsv(line);
        if (columns.empty()) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                // Refusing duplicates also keeps columns.size() equal to the number of header
                // cells, which the row check below relies on.
                if (columns.count(cells[i])) throw GrassBakeError("line " + std::to_string(lineNo) + ": column " + cells[i] + " twice");
                columns[cells[i]] = i;
            }
            for (const char* c : kRequired)
                if (!columns.count(c)) throw GrassBakeError("line " + std::to_string(lineNo) + ": the header has no column " + c);
            continue;
        }
        // Equal counts guarantee that every index held in columns is valid for this row.
        if (cells.size() != columns.size())
            throw GrassBakeError("line " + std::to_string(lineNo) + ": " + std::to_string(cells.size()) + " cells, the header has " +
                                 std::to_string(columns.size()));
        // The fallback applies only when the whole column is absent. An empty cell under an
        // existing column goes to Number and is an error.
        auto get = [&](const char* name, float fallback) {
            auto it = columns.find(name);
            return it == columns.end() ? fallback : Number(cells[it->second], lineNo, name);
        };
        PlantInstance p;
        p.line = lineNo;
        p.mesh = Integer(get("mesh", 0), lineNo, "mesh");
        p.material = Integer(get("material", 0), lineNo, "material");
        p.position = {get("x", 0), get("y", 0), get("z", 0)};
        p.rotation = {get("rx", 0), get("ry", 0), get("rz", 0)};
        p.scale = {get("sx", 1), get("sy", 1), get("sz", 1)};
        p.w = Integer(get("w", 255), lineNo, "w");
        d.instances.push_back(p);
    }
    if (columns.empty()) throw GrassBakeError("no header line");
    return d;
}

GrassDescription ParseGrassJson(const std::string& text) {
    namespace json = boost::json;
    boost::system::error_code ec;
    json::value root = json::parse(text, ec);
    if (ec) throw GrassBakeError("not JSON: " + ec.message());
    if (!root.is_object()) throw GrassBakeError("the description must be a JSON object");
    auto num = [](const json::value& v, const std::string& what) -> float {
        if (v.is_double()) return static_cast<float>(v.as_double());
        if (v.is_int64()) return static_cast<float>(v.as_int64());
        if (v.is_uint64()) return static_cast<float>(v.as_uint64());
        throw GrassBakeError(what + " must be a number");
    };
    // A missing key takes the fallback, but a key that is present must be a list of exactly three
    // numbers.
    auto vec = [&](const json::object& o, const char* key, glm::vec3 fallback, const std::string& where) {
        const json::value* v = o.if_contains(key);
        if (!v) return fallback;
        if (!v->is_array() || v->as_array().size() != 3) throw GrassBakeError(where + ": " + key + " must be [x, y, z]");
        const auto& a = v->as_array();
        return glm::vec3(num(a[0], where + " " + key), num(a[1], where + " " + key), num(a[2], where + " " + key));
    };
    auto integer = [&](const json::object& o, const char* key, int fallback, const std::string& where) {
        const json::value* v = o.if_contains(key);
        if (!v) return fallback;
        // 3.0 is parsed as a double and refused here, whereas the CSV path accepts it as a whole
        // number.
        if (!v->is_int64() && !v->is_uint64()) throw GrassBakeError(where + ": " + key + " must be a whole number");
        // Huge unsigned values are capped before the signed cast so they cannot turn negative. The
        // clamp then makes the value fit an int, still far enough outside 0..255 for Check to
        // reject it.
        const std::int64_t x = v->is_int64() ? v->as_int64() : static_cast<std::int64_t>(std::min<std::uint64_t>(v->as_uint64(), 1u << 30));
        return static_cast<int>(std::clamp<std::int64_t>(x, -(1 << 30), 1 << 30));
    };
    GrassDescription d;
    const auto& o = root.as_object();
    // Without this key the size stays 0, which BakeGrass refuses.
    if (const auto* t = o.if_contains("tileSize")) d.tileSize = num(*t, "tileSize");
    if (const auto* g = o.if_contains("origin")) {
        if (!g->is_array() || g->as_array().size() != 2) throw GrassBakeError("origin must be [x, z]");
        d.origin = {num(g->as_array()[0], "origin"), num(g->as_array()[1], "origin")};
    }
    const auto* list = o.if_contains("instances");
    if (!list || !list->is_array()) throw GrassBakeError("instances must be a list");
    int index = 0;
    for (const auto& item : list->as_array()) {
        ++index;
        const std::string where = "instance " + std::to_string(index);
        if (!item.is_object()) throw GrassBakeError(where + " must be an object");
        const auto& io = item.as_object();
        PlantInstance p;
        // For JSON this is the 1-based position in the list, not a line of text.
        p.line = index;
        p.mesh = integer(io, "mesh", 0, where);
        p.material = integer(io, "material", 0, where);
        p.position = vec(io, "position", glm::vec3(0), where);
        p.rotation = vec(io, "rotation", glm::vec3(0), where);
        p.scale = vec(io, "scale", glm::vec3(1), where);
        p.w = integer(io, "w", 255, where);
        d.instances.push_back(p);
    }
    return d;
}

GrassBakeResult BakeGrass(const GrassDescription& d) {
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(d.tileSize > 0) || !std::isfinite(d.tileSize))
        throw GrassBakeError("the tile size must be above 0 (got " + std::to_string(d.tileSize) + ")");
    struct Group {
        int code = 0;
        std::vector<const PlantInstance*> plants;
    };
    struct Tile {
        std::vector<Group> groups;  // by code, in the order first met; split at 1023 when written
        double heightSum = 0;
        int plants = 0;
    };
    std::map<std::pair<std::int64_t, std::int64_t>, Tile> tiles;  // (z, x) order
    for (const auto& p : d.instances) {
        Check(p);
        // floor keeps tiles even across the origin: with size 10 and origin 0, x = -3 falls in
        // tile -1, where truncation would put it in tile 0. Origin is a 2D vector, so its y holds
        // the z coordinate.
        const double fx = std::floor((static_cast<double>(p.position.x) - d.origin.x) / d.tileSize);
        const double fz = std::floor((static_cast<double>(p.position.z) - d.origin.y) / d.tileSize);
        if (!std::isfinite(fx) || !std::isfinite(fz) || std::abs(fx) > 1e9 || std::abs(fz) > 1e9)
            throw GrassBakeError(Where(p) + ": position outside the tiled area");
        Tile& t = tiles[{static_cast<std::int64_t>(fz), static_cast<std::int64_t>(fx)}];
        // Mesh 2 with material 5 gives 2 * 256 + 5 = 517. Codes cannot collide because Check
        // limits material to 255.
        const int code = p.mesh << 8 | p.material;
        Group* g = nullptr;
        for (auto& x : t.groups)
            if (x.code == code) g = &x;
        if (!g) g = &t.groups.emplace_back(Group{code, {}});
        // Points into d.instances, so that list must not change until the blob is written.
        g->plants.push_back(&p);
        t.heightSum += p.position.y;
        ++t.plants;
    }
    GrassBakeResult out;
    auto& b = out.blob;
    // Counts only tiles that hold a plant; empty ones are not written at all.
    Put32(b, static_cast<std::int32_t>(tiles.size()));
    for (const auto& [at, t] : tiles) {
        // Draw calls of at most 1023 instances: a pair with more gets several slots.
        std::vector<std::pair<int, std::vector<const PlantInstance*>>> calls;
        // With the limit at 1023, a group of 2500 plants becomes calls of 1023, 1023 and 454, all
        // with the same code.
        for (const auto& g : t.groups)
            for (std::size_t i = 0; i < g.plants.size(); i += kGrassMaxInstances)
                calls.emplace_back(g.code, std::vector<const PlantInstance*>(
                                                   g.plants.begin() + static_cast<std::ptrdiff_t>(i),
                                                   g.plants.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                          g.plants.size(), i + kGrassMaxInstances))));
        // The call count and the slot number are each written as one byte.
        if (calls.size() > 255)
            throw GrassBakeError("a tile needs " + std::to_string(calls.size()) + " draw calls, at most 255 fit (" +
                                 Where(*t.groups.front().plants.front()) + " is in it)");
        b.push_back(static_cast<std::uint8_t>(calls.size()));
        for (std::size_t s = 0; s < calls.size(); ++s) {
            b.push_back(static_cast<std::uint8_t>(s));
            Put32(b, calls[s].first);
            Put32(b, static_cast<std::int32_t>(calls[s].second.size()));
        }
        // Half a tile is added to reach the middle: tile 2 of size 10 from origin 0 is centred at
        // 25. The key is (z, x), so second is the x index.
        const float cx = static_cast<float>(d.origin.x + (static_cast<double>(at.second) + 0.5) * d.tileSize);
        const float cz = static_cast<float>(d.origin.y + (static_cast<double>(at.first) + 0.5) * d.tileSize);
        PutF(b, cx);
        // A tile is created only when a plant falls in it, so the divisor is at least 1.
        PutF(b, static_cast<float>(t.heightSum / t.plants));
        PutF(b, cz);
        // Byte length of the plant records that follow. The loop below writes 22 bytes a plant, so
        // adding or resizing a field there means changing kGrassInstanceBytes too.
        Put32(b, t.plants * kGrassInstanceBytes);
        for (std::size_t s = 0; s < calls.size(); ++s)
            for (const PlantInstance* p : calls[s].second) {
                // The slot number ties the plant to its draw call in the table above.
                b.push_back(static_cast<std::uint8_t>(s));
                // Positions are stored in world space, not relative to the tile centre, so the
                // 16-bit range limits the whole field and not just one tile.
                Put16(b, Quantise(p->position.x, 0.01f, *p, "position x"));
                Put16(b, Quantise(p->position.y, 0.01f, *p, "position y"));
                Put16(b, Quantise(p->position.z, 0.01f, *p, "position z"));
                Put16(b, Quantise(Wrap(p->rotation.x), 0.01f, *p, "rotation x"));
                // Rotation y keeps its full float value and is neither wrapped nor rounded, unlike
                // x and z.
                PutF(b, p->rotation.y);
                Put16(b, Quantise(Wrap(p->rotation.z), 0.01f, *p, "rotation z"));
                Put16(b, Quantise(p->scale.x, 0.001f, *p, "scale x"));
                Put16(b, Quantise(p->scale.y, 0.001f, *p, "scale y"));
                Put16(b, Quantise(p->scale.z, 0.001f, *p, "scale z"));
                b.push_back(static_cast<std::uint8_t>(p->w));
            }
        out.drawCalls += static_cast<int>(calls.size());
    }
    out.tiles = static_cast<int>(tiles.size());
    return out;
}

}  // namespace kz9
