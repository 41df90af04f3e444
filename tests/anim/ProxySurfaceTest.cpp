// The four playable proxies from a script: every method of each forwards to the engine, checked by
// a table of cases over the whole surface against the engine handles' own results; the exported
// surface is exactly the scripts' contract; stale handles and nil proxies are script errors.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/animation/PlayableGraph.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/TypeInfo.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

// Pins the scripting contract of the proxies in two independent forms: expected method names in
// kSurfaces, and a Lua script that calls the methods on a live graph. The script appends each
// finished case to the global `covered`. The first test lifts that table off the Lua stack, groups
// it by type and compares it with kSurfaces, then compares kSurfaces with the type registry. A new
// proxy method therefore needs an entry in the sets and a case in the script. The second test runs
// short failing snippets in one shared Lua state, where later snippets rely on what earlier ones
// did.
const std::set<std::string> kNodeSurface = {
    "GetPlayable", "AddInput", "AddInputClip", "ConnectInput", "ConnectInputClip", "DisConnectInput", "Destroy",
    "GetDuration", "SetDuration", "GetDelay", "SetDelay", "IsDelayed", "GetGraph", "GetInput", "GetInputCount",
    "SetInputCount", "GetInputWeight", "SetInputWeight", "SetInputWeightClip", "GetLeadTime", "SetLeadTime",
    "GetOutput", "GetOutputCount", "SetOutputCount", "GetPlayState", "Play", "Pause", "GetPreviousTime", "GetTime",
    "SetTime", "GetSpeed", "SetSpeed", "GetPropagateSetTime", "SetPropagateSetTime", "GetTraversalMode",
    "SetTraversalMode", "IsDone", "SetDone", "IsNull", "IsValid", "SetAnimatedProperties"};
// Only the two mixer types add these to the node methods. They take a clip proxy and link the node
// in its `_clip` field, while AddInputClip and its siblings take the node handle itself. The
// script keeps them in `clipProxyCases`, which it runs for both mixers, so a name added here needs
// a case there.
const std::set<std::string> kClipProxyInputs = {"AddInputClipProxy", "ConnectInputClipProxy", "SetInputWeightClipProxy"};

// Takes `a` by value, so the shared constants passed in stay unchanged and the calls can be
// nested. A name found in both sets is kept once. For the layer mixer the 41 node names grow by 3
// clip-proxy names and then by 4 of its own, giving 48.
std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// One row of the contract. The test uses `type` twice, as the key into the collected coverage and
// as the name looked up in the registry, so it must match both the exported type name and the
// string given to `run` in the script.
struct Surface {
    const char* type;
    // Names only: a method with several overloads, such as SetInputWeight by index and by node,
    // appears once. The script may still hold one case per overload.
    std::set<std::string> methods;
};

// These rows are built at program start from kNodeSurface and kClipProxyInputs. Within one source
// file such objects are initialised in the order they are defined, so this array must stay below
// both sets; above them it would copy sets that are not yet constructed. The output proxy shares
// nothing with the node types and lists its 22 names in full.
const Surface kSurfaces[] = {
    {"AnimationClipPlayableProxy",
     Union(kNodeSurface, {"Create", "GetAnimationClip", "GetApplyFootIK", "SetApplyFootIK", "GetApplyPlayableIK",
                          "SetApplyPlayableIK"})},
    {"AnimationMixerPlayableProxy", Union(Union(kNodeSurface, kClipProxyInputs), {"Create"})},
    {"AnimationLayerMixerPlayableProxy",
     Union(Union(kNodeSurface, kClipProxyInputs),
           {"Create", "IsLayerAdditive", "SetLayerAdditive", "SetLayerMaskFromAvatarMask"})},
    {"AnimationPlayableOutputProxy",
     {"Create", "GetPlayableOutput", "GetTarget", "SetTarget", "GetSourcePlayable", "SetSourcePlayable",
      "SetSourcePlayableMix", "SetSourcePlayableClip", "GetSourceOutputPort", "SetSourceOutputPort", "GetWeight",
      "SetWeight", "GetUserData", "SetUserData", "GetReferenceObject", "SetReferenceObject", "AddNotificationReceiver",
      "RemoveNotificationReceiver", "GetNotificationReceivers", "PushNotification", "IsOutputNull", "IsOutputValid"}},
};

// Runs every case; `covered` lists "Type.Method" for each case that passed.
constexpr const char* kCases = R"lua(
local G, A = Engine.Playables, Engine.Animations
local function check(ok, what) if not ok then error(what, 2) end end
local function near(a, b) return math.abs(a - b) < 1e-6 end

local hero = Engine.GameObject("hero")
local arm = Engine.GameObject("arm")
arm.transform:SetParent(hero.transform)
local animator = hero:AddComponent(Engine.Animator)
local other = Engine.GameObject("other"):AddComponent(Engine.Animator)
local function clip(name, x)
  local c = Engine.AnimationClip()
  c.name = name
  c.wrapMode = Engine.WrapMode.Loop
  c:SetCurve("arm", "localPosition.x", {0, 2}, {x, x})
  return c
end
local clipA, clipB = clip("a", 10), clip("b", -10)
local graph = G.PlayableGraph.Create("proxies")
local out = A.AnimationPlayableOutput.Create(graph, "Animation", animator)
local function source() local s = AnimationClipPlayableProxy(); s:Create(graph, clipB); return s end

covered = {}
local function run(typeName, cases, make, handleOf)
  handleOf = handleOf or function(p) return p:GetPlayable() end
  for _, c in ipairs(cases) do
    local p = make()
    local ok, err = pcall(c[2], p, handleOf(p))
    if not ok then error(typeName .. "." .. c[1] .. ": " .. tostring(err), 0) end
    covered[#covered + 1] = typeName .. "." .. c[1]
  end
end

-- Node methods: each case calls the proxy (p), then reads the same through the handle (h).
local nodeCases = {
  {"GetPlayable", function(p, h) check(p:GetPlayable() == h and not h:IsNull(), "handle") end},
  {"AddInput", function(p, h)
    local s = source(); local n = h:GetInputCount()
    p:AddInput(s:GetPlayable(), 0, 0.5)
    check(h:GetInputCount() == n + 1 and h:GetInput(n) == s:GetPlayable() and h:GetInputWeight(n) == 0.5, "added") end},
  {"AddInputClip", function(p, h)
    local s = source(); local n = h:GetInputCount()
    p:AddInputClip(s:GetPlayable(), 0, 0.25)
    check(h:GetInput(n) == s:GetPlayable() and h:GetInputWeight(n) == 0.25, "added")
    check(not pcall(p.AddInputClip, p, A.AnimationMixerPlayable.Create(graph), 0, 1), "a mixer is no clip") end},
  {"ConnectInput", function(p, h)
    local s = source(); local n = h:GetInputCount(); h:SetInputCount(n + 1)
    p:ConnectInput(n, s:GetPlayable(), 0, 0.75)
    check(h:GetInput(n) == s:GetPlayable() and h:GetInputWeight(n) == 0.75, "connected") end},
  {"ConnectInputClip", function(p, h)
    local s = source(); local n = h:GetInputCount(); h:SetInputCount(n + 1)
    p:ConnectInputClip(n, s:GetPlayable(), 0, 1)
    check(h:GetInput(n) == s:GetPlayable(), "connected") end},
  {"DisConnectInput", function(p, h)
    local n = h:AddInput(source():GetPlayable(), 0, 1)
    p:DisConnectInput(n)
    check(h:GetInput(n):IsNull(), "disconnected") end},
  {"Destroy", function(p, h)
    p:Destroy()
    check(not h:IsValid() and not p:IsValid() and not p:IsNull() and p:GetPlayable() == h, "destroyed, handle kept") end},
  {"GetDuration", function(p, h) h:SetDuration(3.5); check(p:GetDuration() == 3.5, "read") end},
  {"SetDuration", function(p, h) p:SetDuration(4.5); check(h:GetDuration() == 4.5, "written") end},
  {"GetDelay", function(p, h) h:SetDelay(0.5); check(p:GetDelay() == h:GetDelay() and p:GetDelay() == 0.5, "read") end},
  {"SetDelay", function(p, h) p:SetDelay(1.5); check(h:GetDelay() == 1.5, "written") end},
  {"IsDelayed", function(p, h)
    check(p:IsDelayed() == false, "no delay"); h:SetDelay(1); check(p:IsDelayed() == h:IsDelayed() and p:IsDelayed(), "delayed") end},
  {"GetGraph", function(p, h) check(p:GetGraph() == graph and p:GetGraph() == h:GetGraph(), "graph") end},
  {"GetInput", function(p, h)
    local s = source(); local n = h:AddInput(s:GetPlayable(), 0, 1)
    check(p:GetInput(n) == s:GetPlayable() and p:GetInput(n) == h:GetInput(n), "input") end},
  {"GetInputCount", function(p, h) h:SetInputCount(5); check(p:GetInputCount() == 5, "count") end},
  {"SetInputCount", function(p, h) p:SetInputCount(4); check(h:GetInputCount() == 4, "count") end},
  {"GetInputWeight", function(p, h)
    local n = h:AddInput(source():GetPlayable(), 0, 0.125); check(p:GetInputWeight(n) == h:GetInputWeight(n) and p:GetInputWeight(n) == 0.125, "weight") end},
  {"SetInputWeight", function(p, h)
    local n = h:AddInput(source():GetPlayable(), 0, 1); p:SetInputWeight(n, 0.375); check(h:GetInputWeight(n) == 0.375, "by index") end},
  {"SetInputWeight", function(p, h)
    local s = source(); local n = h:AddInput(s:GetPlayable(), 0, 1)
    p:SetInputWeight(s:GetPlayable(), 0.625); check(h:GetInputWeight(n) == 0.625, "by node") end},
  {"SetInputWeightClip", function(p, h)
    local s = source(); local n = h:AddInput(s:GetPlayable(), 0, 1)
    p:SetInputWeightClip(s:GetPlayable(), 0.875); check(h:GetInputWeight(n) == 0.875, "by clip node") end},
  {"GetLeadTime", function(p, h) h:SetLeadTime(0.25); check(p:GetLeadTime() == 0.25, "read") end},
  {"SetLeadTime", function(p, h) p:SetLeadTime(0.75); check(h:GetLeadTime() == 0.75, "written") end},
  {"GetOutput", function(p, h)
    check(p:GetOutput(0):IsNull(), "free")
    local m = A.AnimationMixerPlayable.Create(graph); m:AddInput(h, 0, 1)
    check(p:GetOutput(0) == m and p:GetOutput(0) == h:GetOutput(0), "consumer") end},
  {"GetOutputCount", function(p, h) h:SetOutputCount(3); check(p:GetOutputCount() == 3, "count") end},
  {"SetOutputCount", function(p, h) p:SetOutputCount(2); check(h:GetOutputCount() == 2, "count") end},
  {"GetPlayState", function(p, h) h:Pause(); check(p:GetPlayState() == G.PlayState.Paused and p:GetPlayState() == h:GetPlayState(), "state") end},
  {"Play", function(p, h) h:Pause(); p:Play(); check(h:GetPlayState() == G.PlayState.Playing, "playing") end},
  {"Pause", function(p, h) p:Pause(); check(h:GetPlayState() == G.PlayState.Paused, "paused") end},
  {"GetPreviousTime", function(p, h)
    out:SetSourcePlayable(h); h:SetTime(1); graph:Evaluate(0.5)
    check(p:GetPreviousTime() == 1 and p:GetPreviousTime() == h:GetPreviousTime() and h:GetTime() == 1.5, "previous") end},
  {"GetTime", function(p, h) h:SetTime(2.25); check(p:GetTime() == 2.25, "read") end},
  {"SetTime", function(p, h) p:SetTime(1.75); check(h:GetTime() == 1.75, "written") end},
  {"GetSpeed", function(p, h) h:SetSpeed(3); check(p:GetSpeed() == 3, "read") end},
  {"SetSpeed", function(p, h) p:SetSpeed(0.5); check(h:GetSpeed() == 0.5, "written") end},
  {"GetPropagateSetTime", function(p, h) h:SetPropagateSetTime(true); check(p:GetPropagateSetTime() == true, "read") end},
  {"SetPropagateSetTime", function(p, h) p:SetPropagateSetTime(true); check(h:GetPropagateSetTime() == true, "written") end},
  {"GetTraversalMode", function(p, h)
    h:SetTraversalMode(G.PlayableTraversalMode.Passthrough); check(p:GetTraversalMode() == G.PlayableTraversalMode.Passthrough, "read") end},
  {"SetTraversalMode", function(p, h)
    p:SetTraversalMode(G.PlayableTraversalMode.Passthrough); check(h:GetTraversalMode() == G.PlayableTraversalMode.Passthrough, "written") end},
  {"IsDone", function(p, h) h:SetDone(true); check(p:IsDone() == true, "read") end},
  {"SetDone", function(p, h) p:SetDone(true); check(h:IsDone() == true, "written") end},
  {"IsNull", function(p, h) check(p:IsNull() == h:IsNull() and p:IsNull() == false, "created") end},
  {"IsValid", function(p, h) check(p:IsValid() == h:IsValid() and p:IsValid(), "created") end},
  {"SetAnimatedProperties", function(p, h)
    p:SetAnimatedProperties(clipA)
    h:Destroy()
    check(not pcall(p.SetAnimatedProperties, p, clipA), "stale handle refused") end},
}

-- The clip-proxy variants of the mixer proxies: the node comes from the clip proxy.
local clipProxyCases = {
  {"AddInputClipProxy", function(p, h)
    local s = source(); local n = h:GetInputCount(); p:AddInputClipProxy(s, 0, 0.5)
    check(h:GetInput(n) == s._clip and h:GetInputWeight(n) == 0.5, "added")
    check(not pcall(p.AddInputClipProxy, p, nil, 0, 1), "nil proxy refused") end},
  {"ConnectInputClipProxy", function(p, h)
    local s = source(); local n = h:GetInputCount(); h:SetInputCount(n + 1)
    p:ConnectInputClipProxy(n, s, 0, 0.25); check(h:GetInput(n) == s._clip and h:GetInputWeight(n) == 0.25, "connected") end},
  {"SetInputWeightClipProxy", function(p, h)
    local s = source(); local n = h:AddInput(s._clip, 0, 1)
    p:SetInputWeightClipProxy(s, 0.3)
    local viaProxy = h:GetInputWeight(n)
    h:SetInputWeight(n, 1); p:SetInputWeightClip(s._clip, 0.3)
    check(near(viaProxy, 0.3) and h:GetInputWeight(n) == viaProxy, "same as by clip node") end},
}

local function concat(a, b) local t = {} for _, c in ipairs(a) do t[#t + 1] = c end for _, c in ipairs(b) do t[#t + 1] = c end return t end

-- Create: a new proxy is null and invalid; after Create both flip, and Create again keeps the old node.
local function createCases(makeNew, create, field)
  return {{"Create", function()
    local p = makeNew()
    check(p:IsNull() and not p:IsValid(), "fresh proxy")
    create(p)
    local first = p[field]
    check(not p:IsNull() and p:IsValid(), "created")
    create(p)
    check(p[field] ~= first and first:IsValid(), "replaced, old node kept") end}}
end

run("AnimationClipPlayableProxy", concat(concat(nodeCases, createCases(AnimationClipPlayableProxy,
    function(p) p:Create(graph, clipA) end, "_clip")), {
  {"GetAnimationClip", function(p, h) check(p:GetAnimationClip() == clipA and A.AnimationClipPlayable.GetAnimationClip(h) == clipA, "clip") end},
  {"GetApplyFootIK", function(p, h) A.AnimationClipPlayable.SetApplyFootIK(h, false); check(p:GetApplyFootIK() == false, "read") end},
  {"SetApplyFootIK", function(p, h) p:SetApplyFootIK(false); check(A.AnimationClipPlayable.GetApplyFootIK(h) == false, "written") end},
  {"GetApplyPlayableIK", function(p, h) A.AnimationClipPlayable.SetApplyPlayableIK(h, true); check(p:GetApplyPlayableIK() == true, "read") end},
  {"SetApplyPlayableIK", function(p, h) p:SetApplyPlayableIK(true); check(A.AnimationClipPlayable.GetApplyPlayableIK(h) == true, "written") end},
}), function() local p = AnimationClipPlayableProxy(); p:Create(graph, clipA); return p end)

run("AnimationMixerPlayableProxy", concat(concat(nodeCases, clipProxyCases), createCases(AnimationMixerPlayableProxy,
    function(p) p:Create(graph, 2, true) end, "_mixer")),
  function() local p = AnimationMixerPlayableProxy(); p:Create(graph, 1, true); return p end)

local mask = Engine.AvatarMask()
mask:AddTransformPath("arm")
run("AnimationLayerMixerPlayableProxy", concat(concat(concat(nodeCases, clipProxyCases), createCases(AnimationLayerMixerPlayableProxy,
    function(p) p:Create(graph, 3) end, "_mixer")), {
  {"IsLayerAdditive", function(p, h)
    A.AnimationLayerMixerPlayable.SetLayerAdditive(h, 1, true)
    check(p:IsLayerAdditive(1) == true and p:IsLayerAdditive(0) == false, "read")
    check(not pcall(p.IsLayerAdditive, p, -1), "negative index refused") end},
  {"SetLayerAdditive", function(p, h)
    p:SetLayerAdditive(0, true); check(A.AnimationLayerMixerPlayable.IsLayerAdditive(h, 0), "written")
    check(not pcall(p.SetLayerAdditive, p, -1, true), "negative index refused")
    check(not pcall(p.SetLayerAdditive, p, 9, true), "index past the layers refused") end},
  {"SetLayerMaskFromAvatarMask", function(p, h)
    p:SetLayerMaskFromAvatarMask(1, mask)
    check(not pcall(p.SetLayerMaskFromAvatarMask, p, -1, mask), "negative index refused")
    check(not pcall(p.SetLayerMaskFromAvatarMask, p, 2, mask), "index past the layers refused") end},
}), function() local p = AnimationLayerMixerPlayableProxy(); p:Create(graph, 2); return p end)

-- The output proxy: o is the proxy, h its output handle.
local receiver = G.NotificationReceiver()
local heard = {}
receiver.onNotify = function(origin, n, context) heard[#heard + 1] = n.id .. ":" .. context.name end
local clipNode = A.AnimationClipPlayable.Create(graph, clipA)
local mix = AnimationMixerPlayableProxy(); mix:Create(graph, 0, false)
run("AnimationPlayableOutputProxy", {
  {"Create", function()
    local o = AnimationPlayableOutputProxy()
    check(o:IsOutputNull() and not o:IsOutputValid(), "fresh proxy")
    o:Create(graph, "second", animator)
    check(o:IsOutputValid() and o._output:GetName() == "second", "created") end},
  {"GetPlayableOutput", function(o, h) check(o:GetPlayableOutput() == o._output and not h:IsOutputNull(), "handle") end},
  {"GetTarget", function(o, h) check(o:GetTarget() == animator and A.AnimationPlayableOutput.GetTarget(h) == animator, "target") end},
  {"SetTarget", function(o, h) o:SetTarget(other); check(A.AnimationPlayableOutput.GetTarget(h) == other, "written") end},
  {"GetSourcePlayable", function(o, h) h:SetSourcePlayable(clipNode); check(o:GetSourcePlayable() == clipNode, "read") end},
  {"SetSourcePlayable", function(o, h) o:SetSourcePlayable(clipNode); check(h:GetSourcePlayable() == clipNode, "written") end},
  {"SetSourcePlayable", function(o, h) o:SetSourcePlayable(clipNode, 1); check(h:GetSourcePlayable() == clipNode and h:GetSourceOutputPort() == 1, "with port") end},
  {"SetSourcePlayableMix", function(o, h) o:SetSourcePlayableMix(mix); check(h:GetSourcePlayable() == mix._mixer, "mixer") end},
  {"SetSourcePlayableMix", function(o, h)
    o:SetSourcePlayableMix(mix, 2); check(h:GetSourcePlayable() == mix._mixer and h:GetSourceOutputPort() == 2, "with port")
    check(not pcall(o.SetSourcePlayableMix, o, nil), "nil proxy refused") end},
  {"SetSourcePlayableClip", function(o, h)
    o:SetSourcePlayableClip(clipNode); check(h:GetSourcePlayable() == clipNode, "clip")
    check(not pcall(o.SetSourcePlayableClip, o, mix._mixer), "a mixer is no clip") end},
  {"SetSourcePlayableClip", function(o, h) o:SetSourcePlayableClip(clipNode, 3); check(h:GetSourceOutputPort() == 3, "with port") end},
  {"GetSourceOutputPort", function(o, h) h:SetSourceOutputPort(4); check(o:GetSourceOutputPort() == 4, "read") end},
  {"SetSourceOutputPort", function(o, h) o:SetSourceOutputPort(5); check(h:GetSourceOutputPort() == 5, "written") end},
  {"GetWeight", function(o, h) h:SetWeight(0.25); check(o:GetWeight() == 0.25, "read") end},
  {"SetWeight", function(o, h) o:SetWeight(0.5); check(h:GetWeight() == 0.5, "written") end},
  {"GetUserData", function(o, h) h:SetUserData(hero); check(o:GetUserData() == hero, "read") end},
  {"SetUserData", function(o, h) o:SetUserData(arm); check(h:GetUserData() == arm, "written") end},
  {"GetReferenceObject", function(o, h) h:SetReferenceObject(animator); check(o:GetReferenceObject() == animator, "read") end},
  {"SetReferenceObject", function(o, h) o:SetReferenceObject(hero); check(h:GetReferenceObject() == hero, "written") end},
  {"AddNotificationReceiver", function(o, h)
    o:AddNotificationReceiver(receiver); local r = h:GetNotificationReceivers()
    check(r.Count == 1 and r[0] == receiver, "added") end},
  {"RemoveNotificationReceiver", function(o, h)
    h:AddNotificationReceiver(receiver); o:RemoveNotificationReceiver(receiver); check(h:GetNotificationReceivers().Count == 0, "removed") end},
  {"GetNotificationReceivers", function(o, h)
    h:AddNotificationReceiver(receiver); check(o:GetNotificationReceivers()[0] == h:GetNotificationReceivers()[0], "same") end},
  {"PushNotification", function(o, h)
    h:AddNotificationReceiver(receiver); heard = {}
    o:PushNotification(clipNode, G.Notification("hit"), hero)
    check(#heard == 0, "queued"); graph:Evaluate(0); check(heard[1] == "hit:hero" and #heard == 1, "delivered") end},
  {"IsOutputNull", function(o, h) check(o:IsOutputNull() == h:IsOutputNull() and not o:IsOutputNull(), "created") end},
  {"IsOutputValid", function(o, h)
    check(o:IsOutputValid() == h:IsOutputValid() and o:IsOutputValid(), "created")
    h:Destroy(); check(not o:IsOutputValid() and not pcall(o.GetWeight, o), "destroyed output refused") end},
}, function()
  local o = AnimationPlayableOutputProxy(); o:Create(graph, "o", animator)
  return o
end, function(o) return o:GetPlayableOutput() end)
)lua";

// Adds no state of its own to EngineTest. Each test gets a new fixture object and makes its own
// LuaState, so globals set by one test's scripts are not seen by the other.
class ProxySurfaceTest : public test::EngineTest {};

// In the script, `run` makes a new proxy for each case, passes it with its engine handle, and
// records the case only after its checks pass. The graph, the animators and `out` are shared by
// the cases, so a case that needs an input node creates its own with `source()`. Getter cases
// write through the handle and read through the proxy; setter cases do the reverse, so a proxy
// that merely remembered a value would fail.
TEST_F(ProxySurfaceTest, EveryMethodForwardsToTheEngine) {
    // Must live as long as `L` below, which is borrowed from it, and as long as the `covered`
    // table is being read.
    engine::LuaState lua;
    try {
        // Most weights in the script are sums of powers of two, such as 0.375 or 0.875, which
        // survive a round trip through single precision, so `==` is exact. 0.3 does not; its
        // nearest float is about 1.2e-8 off, hence `near` with its 1e-6 tolerance. The
        // GetPreviousTime case makes the node the source of `out`, sets time 1 and evaluates 0.5,
        // so the previous time is 1 and the time 1.5. PushNotification expects nothing heard until
        // `graph:Evaluate(0)` delivers the queue.
        lua.DoString(kCases, "proxy cases");
    } catch (const engine::LuaError& e) {
        // `run` rethrows the first failing case with its type and method in front, and the cases
        // after it do not run. FAIL leaves the test here, because the incomplete coverage would
        // otherwise add long lists of missing names that hide the real cause.
        FAIL() << e.what();
    }
    // What the cases covered, per type.
    std::map<std::string, std::set<std::string>> covered;
    lua_State* L = lua.L();
    // Leaves the table on top of the stack. The loop below addresses it as index -1, which holds
    // only while each round removes exactly what it pushed.
    lua_getglobal(L, "covered");
    // lua_geti pushes the element and returns its type. Lua arrays start at 1, and reading one
    // past the end pushes nil, which ends the loop without asking for the length. That last value
    // stays on the stack.
    for (lua_Integer i = 1; lua_geti(L, -1, i) == LUA_TSTRING; ++i) {
        // Copied before the pop: the pointer from lua_tostring belongs to the Lua string and is
        // only guaranteed while that value is on the stack.
        std::string item = lua_tostring(L, -1);
        lua_pop(L, 1);
        // Type names hold no dot, so the first one separates the parts. In
        // "AnimationClipPlayableProxy.GetTime" it is at position 26, which gives the 26-character
        // type name and "GetTime" from position 27.
        auto dot = item.find('.');
        // Repeated cases collapse into one name. The node table has 42 cases for 41 methods
        // because SetInputWeight is tried by index and by node.
        covered[item.substr(0, dot)].insert(item.substr(dot + 1));
    }
    // Two values remain: the nil that ended the loop and the `covered` table under it.
    lua_pop(L, 2);
    for (const auto& s : kSurfaces) {
        SCOPED_TRACE(s.type);
        // Indexing the map creates an empty set for a type without any case, so a forgotten `run`
        // call shows up as a full list of missing methods. The comparison is exact both ways: a
        // case for a name absent from the contract fails as well.
        EXPECT_EQ(covered[s.type], s.methods);  // a case for every method of the contract
        // The exported methods are exactly the contract (fields aside).
        const auto* t = engine::luab::Registry::Get().FindByName(s.type);
        // Fatal, since `t` is dereferenced next. It also ends the loop, so the types after an
        // unregistered one are not compared.
        ASSERT_NE(t, nullptr);
        std::set<std::string> exported;
        // Collecting into a set folds overloads of one name together, which makes the result
        // comparable with the contract. Members of other kinds are left out.
        for (const auto& m : t->members)
            if (m->kind == engine::luab::MemberKind::Method) exported.insert(m->name);
        // Together with the coverage check this closes the circle. A newly exported method fails
        // here until it is listed in kSurfaces, and once listed it fails above until the script
        // has a case for it.
        EXPECT_EQ(exported, s.methods);
    }
}

// Both ways to reach an unusable proxy are tried: never calling Create, which leaves its handle
// null, and destroying the graph that owns its node, which leaves the handle stale. Either must
// surface as a LuaError that the host can catch.
TEST_F(ProxySurfaceTest, StaleHandlesAndNilProxiesAreScriptErrors) {
    engine::LuaState lua;
    // The graph and the proxies are globals because each case below is a separate chunk, and
    // locals would be gone when this one ends. `layers` and `out` are left without Create on
    // purpose, so the early cases meet their null handles.
    lua.DoString(R"lua(
        local A = Engine.Animations
        graph = Engine.Playables.PlayableGraph.Create("g")
        local c = Engine.AnimationClip()
        clipProxy = AnimationClipPlayableProxy()
        clipProxy:Create(graph, c)
        mixer = AnimationMixerPlayableProxy()
        mixer:Create(graph, 0, true)
        layers = AnimationLayerMixerPlayableProxy()
        out = AnimationPlayableOutputProxy()
    )lua");
    // `code` runs as a chunk of its own in the shared state. `message` is a fragment rather than
    // the full text, so the wording around it can change without breaking the test.
    struct Case {
        const char* code;
        const char* message;  // part of the error
    };
    // The order matters. `layers` must still be null for SetInputCount, and only a later row
    // creates it to reach the negative-index check. The row that destroys `graph` makes the nodes
    // of `clipProxy` and `mixer` stale for the rows after it. The last row first uses a new graph,
    // which must work, and then expects the destroyed one to refuse Play.
    const Case cases[] = {
        {"AnimationClipPlayableProxy():GetTime()", "invalid"},   // before Create: the null handle
        {"layers:SetInputCount(1)", "invalid"},
        {"out:GetWeight()", "invalid"},
        {"mixer:AddInputClipProxy(nil, 0, 1)", "AddInputClipProxy"},
        {"mixer:SetInputWeightClipProxy(nil, 1)", "SetInputWeightClipProxy"},
        {"layers:Create(graph, 1); layers:SetLayerAdditive(-1, true)", "negative"},
        {"graph:Destroy(); clipProxy:GetTime()", "invalid"},
        {"mixer:SetInputCount(2)", "invalid"},
        {"clipProxy:Destroy()", "invalid"},
        {"Engine.Playables.PlayableGraph.Create('x'):GetEditorName(); graph:Play()", "invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            // An error ends only this chunk. The state stays usable, and whatever the snippet
            // changed before failing remains, such as the created layer mixer or the destroyed
            // graph.
            lua.DoString(c.code, "case");
            // Reached only when the snippet did not throw. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const engine::LuaError& e) {
            // A snippet can fail for a reason other than the one intended, so the caught error
            // must also contain the expected fragment. The whole message is printed when it does
            // not.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The same rule on the C++ side, without a script: a default-constructed graph handle refers
    // to no graph and must report itself invalid.
    EXPECT_FALSE(engine::PlayableGraph{}.IsValid());
}

}  // namespace
}  // namespace kz9
