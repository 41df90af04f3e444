/*
 * Reads data files whose rows are Lua table constructors. A line starting with "LC" names the
 * columns and fixes their positions; a line starting with "L1" is run as Lua, and the wanted
 * values go to the callback. Positions live in the reader, so they apply to later rows and carry
 * over to the next Read. A row that fails becomes an issue and reading continues. One Lua state
 * serves all rows, with limits on memory and instructions.
 */
#include "authoring/LuaDataFile.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <lua.hpp>

namespace kz9 {
namespace {

// Passed to Lua as the allocator's user data; used points at the reader's own counter.
struct AllocState {
    std::size_t* used;
    std::size_t limit;
};

void* LimitedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* s = static_cast<AllocState*>(ud);
    // For a new block Lua passes a type tag in osize, not a size, so it must not enter the count.
    std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        *s->used -= old;
        std::free(ptr);
        return nullptr;
    }
    // Only growth can be refused, because Lua relies on shrinking to succeed. With 100 bytes in
    // use, growing a block from 20 to 50 compares 130 with the limit.
    if (nsize > old && *s->used - old + nsize > s->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p) *s->used = *s->used - old + nsize;
    return p;
}

// The error unwinds to the lua_pcall in RunRow, which is how an endless loop in a row ends.
void StopRunaway(lua_State* L, lua_Debug*) { luaL_error(L, "row runs too long"); }

// For two columns: "function GetTable(index1,index2) return myTable[index1],myTable[index2] end".
// Reading with a nil index yields nil in Lua, which is how an unnamed optional column comes out.
std::string GetTableChunk(std::size_t n) {
    std::string params, results;
    for (std::size_t i = 1; i <= n; ++i) {
        if (i > 1) params += ",", results += ",";
        params += "index" + std::to_string(i);
        results += "myTable[index" + std::to_string(i) + "]";
    }
    return "function GetTable(" + params + ") return " + results + " end";
}

LuaDataValue ValueAt(lua_State* L, int idx) {
    LuaDataValue v;
    // Goes by the stored type, so the string "5" stays text and is not turned into a number.
    switch (lua_type(L, idx)) {
        case LUA_TNIL: break;
        case LUA_TNUMBER:
            // Lua keeps integers and floats apart: 5 becomes Integer, 5.0 becomes Number, which
            // RowInt32 refuses.
            if (lua_isinteger(L, idx)) {
                v.kind = LuaDataValue::Kind::Integer;
                v.integer = lua_tointeger(L, idx);
            } else {
                v.kind = LuaDataValue::Kind::Number;
                v.number = lua_tonumber(L, idx);
            }
            break;
        case LUA_TSTRING: {
            v.kind = LuaDataValue::Kind::Text;
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            // Copied by length, which keeps embedded zero bytes; Lua's own buffer may be collected
            // once the value is popped.
            v.text.assign(s, len);
            break;
        }
        default: v.kind = LuaDataValue::Kind::Other; break;
    }
    return v;
}

}  // namespace

LuaDataReader::LuaDataReader(std::vector<LuaDataColumn> columns) : columns_(std::move(columns)) {
    for (const auto& c : columns_) {
        // A required column reads position 0 until a column line names it, an optional one reads
        // nil; named_ tells a real position from this default.
        index_.push_back(c.optional ? std::nullopt : std::optional<int>(0));
        named_.push_back(false);
    }
    auto* alloc = new AllocState{&used_, kMemoryLimit};
    // No standard library is opened, so a row can build values but has no io, os or string
    // functions to call.
    L_ = lua_newstate(&LimitedAlloc, alloc);
    if (!L_) {
        delete alloc;
        throw std::runtime_error("cannot create the data files' Lua state (out of memory)");
    }
    std::string chunk = GetTableChunk(columns_.size());
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=GetTable", "t") != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        // The message is copied before lua_close frees it. State and allocator data are released
        // by hand, since the destructor does not run when a constructor throws.
        std::string err = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?";
        lua_close(L_);
        delete alloc;
        throw std::runtime_error("cannot define GetTable: " + err);
    }
}

LuaDataReader::~LuaDataReader() {
    void* ud = nullptr;
    // The allocator data must outlive lua_close, which frees its blocks through LimitedAlloc.
    lua_getallocf(L_, &ud);
    lua_close(L_);
    delete static_cast<AllocState*>(ud);
}

// Stored positions count from 0, Lua's table indices from 1.
std::vector<std::optional<int>> LuaDataReader::LuaIndices() const {
    std::vector<std::optional<int>> out;
    for (const auto& i : index_) out.push_back(i ? std::optional<int>(*i + 1) : std::nullopt);
    return out;
}

bool LuaDataReader::RunRow(std::string_view row, LuaDataRow& out, std::string& error) {
    lua_settop(L_, 0);
    std::string code = "myTable=";
    code += row;
    // Setting the hook restarts its count, so each row gets the full allowance, shared by the row
    // itself and the GetTable call.
    lua_sethook(L_, &StopRunaway, LUA_MASKCOUNT, kInstructionLimit);
    bool ok = luaL_loadbufferx(L_, code.data(), code.size(), "=row", "t") == LUA_OK && lua_pcall(L_, 0, 0, 0) == LUA_OK;
    if (ok) {
        lua_getglobal(L_, "GetTable");
        for (const auto& i : index_) {
            if (i) lua_pushinteger(L_, *i + 1);
            else lua_pushnil(L_);
        }
        ok = lua_pcall(L_, static_cast<int>(index_.size()), static_cast<int>(index_.size()), 0) == LUA_OK;
        if (ok) {
            int base = lua_gettop(L_) - static_cast<int>(index_.size());
            // Values are appended in the order of the constructor's columns, not in the order of
            // the file.
            for (std::size_t k = 0; k < index_.size(); ++k) out.values.push_back(ValueAt(L_, base + 1 + static_cast<int>(k)));
        }
    }
    lua_sethook(L_, nullptr, 0, 0);
    if (!ok) {
        // An error value need not be a string, in which case lua_tostring gives null.
        const char* msg = lua_tostring(L_, -1);
        error = msg ? msg : "the row did not run";
    }
    lua_settop(L_, 0);
    // The next row starts from the same globals; a row that replaced GetTable is not left to
    // break every later row.
    lua_pushnil(L_);
    // Dropping the table also lets Lua collect the row's memory, which counts toward the limit.
    lua_setglobal(L_, "myTable");
    std::string chunk = GetTableChunk(columns_.size());
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=GetTable", "t") == LUA_OK) lua_pcall(L_, 0, 0, 0);
    lua_settop(L_, 0);
    return ok;
}

void LuaDataReader::Read(std::string_view text, const std::string& file,
                         const std::function<void(const LuaDataRow&)>& onRow, std::vector<DataIssue>& issues) {
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto issue = [&](std::string what) { issues.push_back({file, lineNo, std::move(what)}); };
        // Lines with any other start are passed over without an issue, though they still count in
        // lineNo.
        if (line.starts_with("LC")) {
            auto open = line.find('{');
            auto close = open == std::string_view::npos ? open : line.find('}', open + 1);
            if (close == std::string_view::npos) {
                issue("column line without braces");
                continue;
            }
            std::string_view inner = line.substr(open + 1, close - open - 1);
            // Counts all names, wanted or not: in {"id","x","name"}, name gets position 2.
            int position = 0;
            std::size_t p = 0;
            for (;;) {
                auto comma = inner.find(',', p);
                std::string_view piece = inner.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p);
                for (std::size_t c = 0; c < columns_.size(); ++c) {
                    const std::string& n = columns_[c].name;
                    // The name must fill the piece between its quotes; spaces around it are not
                    // trimmed and prevent a match.
                    if (piece.size() == n.size() + 2 && piece.front() == '"' && piece.back() == '"' &&
                        piece.substr(1, n.size()) == n) {
                        index_[c] = position;
                        named_[c] = true;
                    }
                }
                if (comma == std::string_view::npos) break;
                p = comma + 1;
                ++position;
            }
        } else if (line.starts_with("L1")) {
            auto open = line.find('{');
            // Searching from the right keeps nested tables such as {1,{2,3}} whole.
            auto close = line.rfind('}');
            if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
                issue("row without braces");
                continue;
            }
            LuaDataRow row;
            row.line = lineNo;
            // A copy of the flags as they stand at this row, since a later column line may change
            // them.
            row.named = named_;
            std::string error;
            if (!RunRow(line.substr(open, close - open + 1), row, error)) {
                issue("row does not run: " + error);
                continue;
            }
            onRow(row);
        }
    }
}

void LuaDataReader::ReadFile(const std::string& path, const std::function<void(const LuaDataRow&)>& onRow,
                             std::vector<DataIssue>& issues) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        issues.push_back({path, 0, "cannot read the file"});
        return;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    Read(buf.str(), path, onRow, issues);
}

std::optional<std::int32_t> RowInt32(const LuaDataRow& row, std::size_t i, const std::string& column,
                                     std::string& error) {
    // at() throws std::out_of_range for an index beyond the reader's columns.
    const LuaDataValue& v = row.values.at(i);
    if (v.kind != LuaDataValue::Kind::Integer) {
        error = "column \"" + column + "\" is not an integer";
        return std::nullopt;
    }
    // Tested on the 64-bit value, as the cast would silently change a number that does not fit.
    if (v.integer < std::numeric_limits<std::int32_t>::min() || v.integer > std::numeric_limits<std::int32_t>::max()) {
        error = "column \"" + column + "\" is out of the 32-bit range: " + std::to_string(v.integer);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v.integer);
}

// Numbers are not converted to text. A nil is an error unless nilAsEmpty allows it as an empty
// string.
std::optional<std::string> RowText(const LuaDataRow& row, std::size_t i, const std::string& column,
                                   std::string& error, bool nilAsEmpty) {
    const LuaDataValue& v = row.values.at(i);
    if (v.kind == LuaDataValue::Kind::Text) return v.text;
    if (v.kind == LuaDataValue::Kind::Nil && nilAsEmpty) return std::string();
    error = "column \"" + column + "\" is not text";
    return std::nullopt;
}

}  // namespace kz9
