// Script-driven components: CsData from the described fields, and the manager calls at each moment.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "base/CommonVar.h"
#include "scripting/CsData.h"
#include "scripting/LuaBehaviour.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kzt {

// The documented example: float, string, bool and vector, in that order.
class ExampleFx : public kz9::LuaBehaviour {
public:
    float speed = 1.5f;
    std::string label = "a";
    bool loop = true;
    glm::vec3 dir{0, 1, 0};
    KZ9_LUA_BEHAVIOUR(ExampleFx)
};
// The order of this list is the order of the entries in CsData, and the exact texts expected below
// depend on it.
BOOST_DESCRIBE_STRUCT(ExampleFx, (kz9::LuaBehaviour), (speed, label, loop, dir))
KZ9_LUA_BEHAVIOUR_FIELDS(ExampleFx)

enum class Mode { Slow, Fast };
BOOST_DESCRIBE_ENUM(Mode, Slow, Fast)

class BaseFx : public kz9::LuaBehaviour {
public:
    int baseCount = 7;
    static inline int baseStatic = 99;  // a base's static field is not inherited into CsData
    KZ9_LUA_BEHAVIOUR(BaseFx)
};
// baseStatic is described like baseCount, so its absence from a derived class's text is a choice
// made when CsData is built, not a missing description.
BOOST_DESCRIBE_STRUCT(BaseFx, (kz9::LuaBehaviour), (baseCount, baseStatic))
KZ9_LUA_BEHAVIOUR_FIELDS(BaseFx)

// Every value kind, a static between instance fields, unsupported kinds and an inherited field.
class KindsFx : public BaseFx {
public:
    int count = -3;
    // A static of the class itself does get an entry, in its place among the instance fields.
    static inline float Scale = 0.1f;
    double precise = 2.25;
    // Written without quotes, as letter=x, which Lua reads as the name of a variable.
    char letter = 'x';
    std::string empty;
    std::string word = "x";
    bool off = false;
    Mode mode = Mode::Fast;
    kz9::engine::Color tint{1, 0.5f, 0, 1};
    glm::vec4 v4{1, 2, 3, 4};
    glm::vec2 v2{-1, 0.25f};
    std::vector<int> list{1, 2};               // arrays: no entry
    std::shared_ptr<kz9::engine::GameObject> target;  // object references: no entry
    kz9::engine::Bounds box;                   // other structures: no entry
    // Written as the number 200, unlike the plain char above. It also shows that the entries carry
    // on after the unsupported kinds.
    unsigned char small = 200;
    KZ9_LUA_BEHAVIOUR(KindsFx)
};
BOOST_DESCRIBE_STRUCT(KindsFx, (BaseFx),
                      (count, Scale, precise, letter, empty, word, off, mode, tint, v4, v2, list, target, box, small))
KZ9_LUA_BEHAVIOUR_FIELDS(KindsFx)

class SkipFx : public ExampleFx {
public:
    // Called with a field's name; false leaves that field out. Passing other names on to the base
    // keeps its own exclusions in force.
    bool CheckData(const std::string& f) const override { return f != "label" && ExampleFx::CheckData(f); }
    KZ9_LUA_BEHAVIOUR(SkipFx)
};
// The class has no fields of its own, so its text consists of inherited ones, filtered through its
// CheckData.
BOOST_DESCRIBE_STRUCT(SkipFx, (ExampleFx), ())
KZ9_LUA_BEHAVIOUR_FIELDS(SkipFx)

KZ9_LUA_EXPORTS(LuaBehaviourTest) {
    // Describe() exposes the fields to Lua, which the managers need in order to read c.speed. The
    // other classes are not read field by field from scripts here.
    x.Class<ExampleFx>("ExampleFx").Base<kz9::LuaBehaviour>().Describe();
    x.Class<BaseFx>("BaseFx").Base<kz9::LuaBehaviour>();
    x.Class<KindsFx>("KindsFx").Base<BaseFx>();
    x.Class<SkipFx>("SkipFx").Base<ExampleFx>();
}

}  // namespace kzt

namespace kz9 {
namespace {

class LuaBehaviourTest : public test::EngineTest {
protected:
    // Registers the script before adding MainLua, because the host runs it on starting. The
    // environment can be used as soon as this returns, without stepping frames.
    std::shared_ptr<MainLua> StartHost(const std::string& first) {
        MainLua::LuaDic["First.FirstLua"] =
            std::make_shared<engine::TextAsset>("First.FirstLua", engine::Bytes(first.begin(), first.end()));
        return engine::GameObject::Create("Main")->AddComponent<MainLua>();
    }
    static std::string Global(MainLua& host, const char* name) {
        lua_State* L = host.GetEnv()->L();
        lua_getglobal(L, name);
        // luaL_tolstring converts values of other types too, so an unset global gives "nil". It
        // pushes its result above the original value, hence the two pops, and the text is copied
        // into s before they happen.
        std::string s = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return s;
    }
    // A manager table that logs each call as "<moment>:<CsData length>".
    static constexpr const char* kLoggingMgr = R"(
        calls = ''
        local function log(name) return function(c) calls = calls .. name .. ' ' end end
        ExampleFxMgr = {}
        for _, m in ipairs({'Awake', 'OnEnable', 'OnDisable', 'OnDestroy', 'OnBecameVisible',
                            'OnBecameInvisible', 'OnWillRenderObject', 'OnValidate'}) do
            ExampleFxMgr[m] = log(m)
        end
    )";
};

TEST_F(LuaBehaviourTest, CsDataFollowsTheDocumentedExampleExactly) {
    auto fx = engine::GameObject::Create("Fx")->AddComponent<kzt::ExampleFx>();
    // No Lua host is running here: the text is built from the C++ fields alone. Lua accepts the
    // trailing comma in a table.
    EXPECT_EQ(fx->CsData, "return {speed=1.5,label=[[a]],loop=true,dir=Vector3(0,1,0),}");
}

TEST_F(LuaBehaviourTest, CsDataWritesEveryKindOwnFieldsFirstAndSkipsTheRest) {
    auto fx = engine::GameObject::Create("Fx")->AddComponent<kzt::KindsFx>();
    // baseCount comes last because inherited fields follow the class's own, while list, target and
    // box leave no trace.
    EXPECT_EQ(fx->CsData,
              "return {count=-3,Scale=0.1,precise=2.25,letter=x,empty=[[]],word=[[x]],off=false,mode=Mode.Fast,"
              "tint=Color(1,0.5,0,1),v4=Vector4(1,2,3,4),v2=Vector2(-1,0.25),small=200,baseCount=7,}");
    auto skip = engine::GameObject::Create("Skip")->AddComponent<kzt::SkipFx>();
    EXPECT_EQ(skip->CsData, "return {speed=1.5,loop=true,dir=Vector3(0,1,0),}");
}

TEST_F(LuaBehaviourTest, CsDataEvaluatesInTheScriptsEnvironment) {
    // The text calls Color(...) and names Mode.Fast without a prefix, so these have to be globals
    // in the environment that loads it.
    auto host = StartHost("Vector3 = Engine.Vector3; Color = Engine.Color; Vector4 = Engine.Vector4; "
                          "Vector2 = Engine.Vector2; Mode = { Slow = 0, Fast = 1 }");
    auto fx = engine::GameObject::Create("Fx")->AddComponent<kzt::KindsFx>();
    fx->letter = '7';  // a character that also reads as Lua
    // Rebuilds CsData, which was written when the component was added and would otherwise still
    // hold the old letter.
    fx->OnValidate();
    host->GetEnv()->DoString("function Check(text) local d = load(text)(); return d.tint.g .. ' ' .. d.v2.y .. ' ' .. d.mode .. ' ' .. d.word end");
    EXPECT_EQ(host->GetEnv()->GetFunction("Check").Call<std::string>(fx->CsData), "0.5 0.25 1 x");
    // Texts that would end or change a plain long bracket still read back as they were.
    host->GetEnv()->DoString("function Word(text) local f, e = load(text); if not f then error(e) end; return f().word end");
    // In [[...]] the first word would end the string early, and the last would merge with the
    // closing brackets and lose its own. The second contains the closers of both [[ and [=[, so
    // one more equals sign is not enough. Lua drops a line break directly after the opening
    // bracket, which would change the third.
    for (const std::string word : {"a]]b", "]=]]", "\nstarts on a new line", "ends]"}) {
        fx->word = word;
        fx->OnValidate();
        EXPECT_EQ(host->GetEnv()->GetFunction("Word").Call<std::string>(fx->CsData), word) << fx->CsData;
    }
}

TEST_F(LuaBehaviourTest, ManagerCallsFollowTheLifeMoments) {
    auto host = StartHost(kLoggingMgr);
    auto go = engine::GameObject::Create("Fx");
    auto fx = go->AddComponent<kzt::ExampleFx>();
    // This call and the next are made by hand, as the test renders nothing that would trigger
    // them.
    fx->OnBecameVisible();
    fx->CallOnWillRenderObject("ExampleFxMgr.OnWillRenderObject");
    go->SetActive(false);
    go->SetActive(true);
    engine::DestroyImmediate(go);
    // OnValidate comes first because the new component has no CsData yet. Destroying the object
    // while it is active gives the final OnDisable before OnDestroy.
    EXPECT_EQ(Global(*host, "calls"),
              "OnValidate Awake OnEnable OnBecameVisible OnWillRenderObject OnDisable OnEnable OnDisable OnDestroy ");
}

TEST_F(LuaBehaviourTest, AuthoredCsDataSkipsTheRebuildAndMissingManagersAreSkipped) {
    auto host = StartHost(kLoggingMgr);
    auto go = engine::GameObject::Create("Fx", nullptr);
    // Switched off before the component is added, so that Awake waits for SetActive(true) and
    // CsData can be filled in first.
    go->SetActive(false);
    auto fx = go->AddComponent<kzt::ExampleFx>();
    fx->CsData = "return {speed=9,}";
    go->SetActive(true);
    EXPECT_EQ(fx->CsData, "return {speed=9,}");
    // OnValidate is missing from the calls because the text was already there and was not rebuilt.
    EXPECT_EQ(Global(*host, "calls"), "Awake OnEnable ");
    // No BaseFxMgr table: nothing happens, nothing is reported.
    engine::GameObject::Create("Plain")->AddComponent<kzt::BaseFx>()->TryCall("Update");
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Exception).empty());
}

TEST_F(LuaBehaviourTest, NoManagerCallsOnceTheAppIsQuitting) {
    auto host = StartHost(kLoggingMgr);
    auto go = engine::GameObject::Create("Fx");
    go->AddComponent<kzt::ExampleFx>();
    // Quitting comes before the object is disabled and destroyed, so neither moment may reach the
    // manager.
    player().Quit();
    go->SetActive(false);
    engine::DestroyImmediate(go);
    EXPECT_EQ(Global(*host, "calls"), "OnValidate Awake OnEnable ");
}

TEST_F(LuaBehaviourTest, BeforeRenderFunctionIsCachedUntilCleared) {
    auto host = StartHost("seen = ''");
    auto fx = engine::GameObject::Create("Fx")->AddComponent<kzt::ExampleFx>();
    const std::string path = "RenderMgr.OnWillRenderObject";
    fx->CallOnWillRenderObject(path);  // absent: looked up again next time
    host->GetEnv()->DoString("RenderMgr = { OnWillRenderObject = function(c) seen = seen .. 'a' end }");
    fx->CallOnWillRenderObject(path);
    host->GetEnv()->DoString("RenderMgr.OnWillRenderObject = function(c) seen = seen .. 'b' end");
    fx->CallOnWillRenderObject(path);  // still the cached first function
    fx->ClearWillRenderObjectAction();
    fx->CallOnWillRenderObject(path);
    // The first call finds no function and adds nothing. The next two run the cached one, giving
    // "aa", and the call after clearing looks up the replacement, giving "b".
    EXPECT_EQ(Global(*host, "seen"), "aab");
}

TEST_F(LuaBehaviourTest, ManagerReceivesTheComponentItself) {
    auto host = StartHost(R"(
        ExampleFxMgr = { Awake = function(c) first = c; speed = c.speed; name = c.gameObject.name end }
    )");
    auto fx = engine::GameObject::Create("Grass")->AddComponent<kzt::ExampleFx>();
    EXPECT_EQ(Global(*host, "speed"), "1.5");
    EXPECT_EQ(Global(*host, "name"), "Grass");
    // rawequal ignores metamethods, so this holds only if Lua is given the very same object for
    // the component both times, and scripts can use it as a table key.
    host->GetEnv()->DoString("function Same(c) return rawequal(c, first) end");
    EXPECT_TRUE(host->GetEnv()->GetFunction("Same").Call<bool>(fx.get()));
}

// A lookup that runs a metatable which ends in another TryCall: each call keeps its own path, for an
// inner path as long as the outer one and for a much longer one (which moves the text's storage).
TEST_F(LuaBehaviourTest, TryCallInsideALookupKeepsTheOuterPath) {
    auto host = StartHost("function SetOther(c) other = c end");
    engine::LuaState& lua = *host->GetEnv();
    for (const std::string inner : {std::string("OtherOne"), std::string(300, 'L')}) {
        auto other = engine::GameObject::Create("B")->AddComponent<kzt::BaseFx>();
        lua.GetFunction("SetOther").Call<void>(other.get());
        // BaseFxMgr is a real global, so the inner lookup does not go through __index.
        // ExampleFxMgr is never stored, so every lookup of it does, and the done flag keeps the
        // later ones from calling the inner function again.
        lua.DoString("calls = ''; inner = '" + inner + R"('
            BaseFxMgr = { [inner] = function(c) calls = calls .. 'Other ' end }
            local function log(name) return function(c) calls = calls .. name .. ' ' end end
            local mgr = { OnValidate = log('OnValidate'), Awake = log('Awake'), OnEnable = log('OnEnable') }
            local done = false  -- only the first lookup (OnValidate's) runs the inner call
            setmetatable(_G, { __index = function(t, k)
                if k ~= 'ExampleFxMgr' then return nil end
                if not done then done = true; other:TryCall(inner) end
                return mgr
            end })
        )");
        // Adding the component looks up OnValidate's manager, and that lookup runs the inner call
        // first. "Other" is therefore logged before "OnValidate", which appears only if the outer
        // path survived.
        engine::GameObject::Create("A")->AddComponent<kzt::ExampleFx>();
        // Removed so that the next round sets itself up without the old lookup function.
        lua.DoString("setmetatable(_G, nil)");
        EXPECT_EQ(Global(*host, "calls"), "Other OnValidate Awake OnEnable ") << "inner name of " << inner.size();
    }
}

}  // namespace
}  // namespace kz9
