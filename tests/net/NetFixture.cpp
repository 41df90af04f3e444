/*
 * Collects what connection tests check afterwards: telemetry records from the socket layer and
 * frames handed to Lua. Records pass through a sink into one list guarded by a mutex, and readers
 * get copies of it. Frames are gathered by a script in a Lua table, which the accessors read over
 * the Lua stack, leaving its height as they found it. Two small helpers build the byte vectors to
 * send.
 */
#include "net/NetFixture.h"

#include <lua.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "scripting/MainLua.h"

namespace kz9::test {
namespace {

std::mutex gMutex;
std::vector<NetRecord> gRecords;

void Capture(const std::string& text, int type, bool isRepeat) {
    std::lock_guard lock(gMutex);
    gRecords.push_back({text, type, isRepeat});
}

}  // namespace

// The list and the sink belong to the process, not to this object, so captures must not overlap: a
// second one would empty the list of the first and, when destroyed, take its sink away.
RecordCapture::RecordCapture() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
    SocketLayer::SetRecordSink(&Capture);
}

RecordCapture::~RecordCapture() { SocketLayer::SetRecordSink(nullptr); }

std::vector<NetRecord> RecordCapture::Records() const {
    std::lock_guard lock(gMutex);
    return gRecords;
}

std::vector<NetRecord> RecordCapture::OfType(int type) const {
    std::vector<NetRecord> out;
    // Records takes the lock itself and returns a copy. Holding gMutex here as well would lock a
    // non-recursive mutex twice.
    for (auto& r : Records())
        if (r.type == type) out.push_back(r);
    return out;
}

LuaFrames::LuaFrames(const std::string& extra) {
    std::string first = R"(
        got = {}
        function ListenerToc(bytes, socketType)
            got[#got + 1] = {kind = bytes:byte(1), body = bytes, type = socketType, all = false}
        end
        function ListenerAllToc(bytes, socketType)
            got[#got + 1] = {kind = bytes:byte(1), body = bytes, type = socketType, all = true}
        end
    )" + extra;
    // The entry has to be in place before the component is added below, so that the host finds the
    // receivers under this name when it starts.
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>(
        "First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    host_ = engine::GameObject::Create("Main")->AddComponent<MainLua>();
    // Borrowed from the host's environment, so it is valid only as long as host_ keeps that
    // environment.
    L_ = host_->GetEnv()->L();
}

engine::LuaState& LuaFrames::Env() const { return *host_->GetEnv(); }

void LuaFrames::Run(const std::string& chunk) {
    if (luaL_dostring(L_, chunk.c_str()) != LUA_OK) {
        ADD_FAILURE() << "Lua: " << lua_tostring(L_, -1);
        lua_pop(L_, 1);
    }
}

int LuaFrames::Count() {
    lua_getglobal(L_, "got");
    int n = static_cast<int>(luaL_len(L_, -1));
    lua_pop(L_, 1);
    return n;
}

namespace {
// Leaves just the field's value on the stack: from got, row, value, lua_replace moves the value
// into got's slot and the pop removes the row. The index must lie within 1..Count(), since
// indexing a nil row raises a Lua error outside a protected call.
void PushField(lua_State* L, int i, const char* field) {
    lua_getglobal(L, "got");
    lua_geti(L, -1, i);
    lua_getfield(L, -1, field);
    lua_replace(L, -3);
    lua_pop(L, 1);
}
}  // namespace

std::string LuaFrames::Body(int i) {
    PushField(L_, i, "body");
    size_t n = 0;
    const char* s = lua_tolstring(L_, -1, &n);
    std::string out = s ? std::string(s, n) : std::string("<none>");
    lua_pop(L_, 1);
    return out;
}

int LuaFrames::SocketType(int i) {
    PushField(L_, i, "type");
    int v = static_cast<int>(lua_tointeger(L_, -1));
    lua_pop(L_, 1);
    return v;
}

bool LuaFrames::ViaAll(int i) {
    PushField(L_, i, "all");
    bool v = lua_toboolean(L_, -1);
    lua_pop(L_, 1);
    return v;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace kz9::test
