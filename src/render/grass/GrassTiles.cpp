/*
 * Turns a grass blob into tiles in two passes. The first walks the tile records, checks each
 * against the bytes left and fills in the draw calls' mesh, material and count, leaving the
 * instances behind as two offsets into the blob. The second runs for one tile at a time and
 * converts the 22-byte records between those offsets into matrices grouped by slot. The offsets
 * tie the passes together, so the second needs the same bytes the first was given. Both report
 * through an optional error string and keep what was good before the problem.
 */
#include "render/grass/GrassTiles.h"

#include <cstring>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"

namespace kz9 {

namespace {

// Little-endian reads at an offset already checked against the size.
std::int32_t I32(const std::uint8_t* p) {
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 shifted
    // by 24 would reach the sign bit. Bytes 0A 01 00 00 give 266.
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}
std::int16_t I16(const std::uint8_t* p) {
    // The value is assembled unsigned and its bits copied into a signed one: FF FF is 65535 here
    // and -1 on return.
    const std::uint16_t v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    std::int16_t out;
    std::memcpy(&out, &v, 2);
    return out;
}
float F32(const std::uint8_t* p) {
    const std::int32_t bits = I32(p);
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

// The result is false in every case, so a caller can report and leave in one statement.
bool Fail(std::string* error, std::size_t offset, const std::string& why) {
    if (error) *error = "grass blob: " + why + " (record at byte " + std::to_string(offset) + ")";
    return false;
}

// One tile record at `at`; on success `at` moves past it.
bool ReadRecord(std::span<const std::uint8_t> blob, std::size_t& at, TileData& tile, std::string* error) {
    const std::size_t size = blob.size();
    const std::uint8_t* b = blob.data();
    const std::size_t left = size - at;
    if (left < 1) return Fail(error, at, "truncated before the draw-call count");
    const int n = b[at];
    // One count byte, nine bytes per draw call, then twelve of centre and four of block length:
    // two draw calls need 1 + 18 + 16 = 35. Once this many are known to be left, the reads up to
    // the block length need no further test.
    const std::size_t fixed = 1 + 9 * static_cast<std::size_t>(n) + 16;
    if (left < fixed) return Fail(error, at, "truncated: " + std::to_string(n) + " draw calls need " +
                                                 std::to_string(fixed) + " bytes, " + std::to_string(left) + " left");
    tile.drawcalls.assign(static_cast<std::size_t>(n), DrawCall{});
    // Slots may come in any order. As n entries must name n different slots below n, none is left
    // at its defaults when the loop ends.
    std::vector<char> seen(static_cast<std::size_t>(n), 0);
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* d = b + at + 1 + 9 * static_cast<std::size_t>(i);
        const int slot = d[0];
        const std::int32_t code = I32(d + 1);
        const std::int32_t count = I32(d + 5);
        if (slot >= n) return Fail(error, at, "slot " + std::to_string(slot) + " beyond " + std::to_string(n) + " draw calls");
        if (seen[static_cast<std::size_t>(slot)]) return Fail(error, at, "slot " + std::to_string(slot) + " described twice");
        if (count < 0 || count > kGrassMaxInstances)
            return Fail(error, at, "instance count " + std::to_string(count) + " outside 0.." +
                                       std::to_string(kGrassMaxInstances));
        seen[static_cast<std::size_t>(slot)] = 1;
        DrawCall& dc = tile.drawcalls[static_cast<std::size_t>(slot)];
        // The low byte is the material and the next one the mesh, so code 0x0203 means mesh 2,
        // material 3. The upper two bytes are ignored.
        dc.mat = static_cast<std::uint8_t>(code & 0xFF);
        dc.mesh = static_cast<std::uint8_t>((code >> 8) & 0xFF);
        dc.num = count;
        total += count;
    }
    const std::uint8_t* tail = b + at + 1 + 9 * static_cast<std::size_t>(n);
    tile.pos = {F32(tail), F32(tail + 4), F32(tail + 8)};
    const std::int32_t length = I32(tail + 12);
    const std::size_t start = at + fixed;
    // The sign is tested first because the casts to size_t below would turn a negative length into
    // a huge one.
    if (length < 0 || length % kGrassInstanceBytes != 0)
        return Fail(error, at, "instance block length " + std::to_string(length) + " is not a multiple of 22");
    if (static_cast<std::size_t>(length) > size - start)
        return Fail(error, at, "truncated: the instance block of " + std::to_string(length) + " bytes has " +
                                   std::to_string(size - start) + " left");
    // Counts of 3 and 2 need a block of 110 bytes. Only the sum is compared here; how the records
    // divide among the slots comes out in DecodeTile.
    if (total != length / kGrassInstanceBytes)
        return Fail(error, at, "the draw calls count " + std::to_string(total) + " instances, the block holds " +
                                   std::to_string(length / kGrassInstanceBytes));
    // Offsets are kept as int32: a blob past 2 GiB is refused rather than wrapped.
    if (start + static_cast<std::size_t>(length) > static_cast<std::size_t>(INT32_MAX))
        return Fail(error, at, "blob too large");
    // A tile read here starts at byte 21 or later, so init is above 0 even for an empty block and
    // can double as the "not yet decoded" mark.
    tile.start = static_cast<std::int32_t>(start);
    tile.init = static_cast<std::int32_t>(start + static_cast<std::size_t>(length));
    at = start + static_cast<std::size_t>(length);
    return true;
}

}  // namespace

std::vector<TileData> ReadTileRecords(std::span<const std::uint8_t> blob, std::string* error) {
    std::vector<TileData> tiles;
    if (error) error->clear();
    if (blob.size() < 4) {
        Fail(error, 0, "no tile count");
        return tiles;
    }
    const std::int32_t declared = I32(blob.data());
    if (declared < 0) {
        Fail(error, 0, "negative tile count " + std::to_string(declared));
        return tiles;
    }
    // Every record takes at least 17 bytes: a count beyond that cannot be met, so it never sizes
    // an allocation.
    const std::size_t possible = (blob.size() - 4) / 17;
    tiles.reserve(std::min<std::size_t>(static_cast<std::size_t>(declared), possible));
    std::size_t at = 4;
    // The loop ends at the declared count or at the end of the blob, whichever comes first, and
    // the tests after it tell the two apart. A tile is added only after its whole record passed,
    // so a half-read one is dropped.
    while (at < blob.size() && tiles.size() < static_cast<std::size_t>(declared)) {
        TileData t;
        if (!ReadRecord(blob, at, t, error)) return tiles;
        tiles.push_back(std::move(t));
    }
    if (tiles.size() != static_cast<std::size_t>(declared))
        Fail(error, at, "the header counts " + std::to_string(declared) + " tiles, the blob holds " +
                            std::to_string(tiles.size()));
    else if (at < blob.size())
        Fail(error, at, "the header counts " + std::to_string(declared) + " tiles, more records follow");
    return tiles;
}

// Byte 0 is the slot, which DecodeTile reads. Positions and the x and z angles are in hundredths,
// so -250 becomes -2.5; scales are in thousandths, so 1500 becomes 1.5. The y angle alone is a
// full float.
glm::mat4 InstanceMatrix(const std::uint8_t* r) {
    const glm::vec3 pos(I16(r + 1) * 0.01f, I16(r + 3) * 0.01f, I16(r + 5) * 0.01f);
    const glm::vec3 euler(I16(r + 7) * 0.01f, F32(r + 9), I16(r + 13) * 0.01f);
    const glm::vec3 scale(I16(r + 15) * 0.001f, I16(r + 17) * 0.001f, I16(r + 19) * 0.001f);
    glm::mat4 m = glm::translate(glm::mat4(1), pos) * glm::mat4_cast(engine::QuatFromEuler(euler));
    m = glm::scale(m, scale);
    // Replaces the 1 that the product leaves here: a byte of 255 keeps it at 1, 51 makes it 0.2.
    m[3][3] = static_cast<float>(r[21]) / 255.f;
    return m;
}

bool DecodeTile(std::span<const std::uint8_t> blob, TileData& tile, std::string* error) {
    if (tile.init == 0) return true;
    const std::size_t end = static_cast<std::size_t>(tile.init);
    // Cleared before anything can fail, so a bad tile is tried and reported once, not on each
    // later call.
    tile.init = 0;
    for (auto& dc : tile.drawcalls) {
        dc.matrices.clear();
        dc.matrices.reserve(static_cast<std::size_t>(dc.num));
    }
    // The record pass checked start..end against the blob; a blob swapped since is checked again.
    if (end > blob.size() || static_cast<std::size_t>(tile.start) > end) {
        for (auto& dc : tile.drawcalls) dc.num = 0;
        return Fail(error, static_cast<std::size_t>(tile.start), "the tile lies outside the blob");
    }
    bool ok = true;
    for (std::size_t at = static_cast<std::size_t>(tile.start); at + kGrassInstanceBytes <= end;
         at += kGrassInstanceBytes) {
        const std::uint8_t* r = blob.data() + at;
        const int slot = r[0];
        if (slot >= static_cast<int>(tile.drawcalls.size())) {
            ok = Fail(error, at, "instance of slot " + std::to_string(slot) + " beyond " +
                                     std::to_string(tile.drawcalls.size()) + " draw calls");
            break;
        }
        DrawCall& dc = tile.drawcalls[static_cast<std::size_t>(slot)];
        // Records of different slots may be interleaved, so each slot is held to its own count:
        // with a count of 2, a third record stops the tile.
        if (static_cast<std::int32_t>(dc.matrices.size()) >= dc.num) {
            ok = Fail(error, at, "more instances for slot " + std::to_string(slot) + " than its count " +
                                     std::to_string(dc.num));
            break;
        }
        dc.matrices.push_back(InstanceMatrix(r));
    }
    // What was drawn is what was decoded.
    for (auto& dc : tile.drawcalls) dc.num = static_cast<std::int32_t>(dc.matrices.size());
    return ok;
}

}  // namespace kz9
