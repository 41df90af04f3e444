// The listeners as the scripts use them: handler fields filled from Lua, the click-sound hook set
// by a script, handlers removed by the same function.
#include <gtest/gtest.h>

#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"

namespace kz9::test {
namespace {

using namespace engine;

using ScriptListenersTest = GuiFixture;

// Entry 7 answers the scroll, but entry 4 leaves no trace because the listener handles clicks
// itself. Removing a click handler works by passing the same Lua function that was added, which is
// why the functions are kept in locals and not written inline twice.
TEST_F(ScriptListenersTest, ScriptHandlersReceiveClicksAndRawEntries) {
    auto btn = Ui("Start");
    btn->AddComponent<Image>();
    LuaState lua;
    lua.DoString(R"(
        log = {}
        MainLua.UIClickSound = function(sound, name) log[#log + 1] = "sound " .. sound .. " " .. name end
        local function onClick(e) log[#log + 1] = "click " .. e.clickCount end
        local function never(e) log[#log + 1] = "removed handler" end
        function Setup(go)
            local l = UIEventListener.Get(go, "pop")
            l:AddClickEvent(onClick)
            l:AddClickEvent(never)
            l:RemoveClickEvent(never)
            l.onPress = function(down, e) log[#log + 1] = down and "down" or "up" end
            l:AddEventRaw(7, function(e) log[#log + 1] = "scroll" end)
            l:AddEventRaw(4, function(e) log[#log + 1] = "raw click" end)
        end
        function Log() return table.concat(log, ",") end
    )", "listeners");
    ASSERT_TRUE(lua.CallPath("Setup", btn));
    events->Click(Centre(*btn));
    events->Scroll(Centre(*btn), {0, 1});
    EXPECT_EQ(lua.GetFunction("Log").Call<std::string>(), "down,up,sound pop Start,click 1,scroll");
}

TEST_F(ScriptListenersTest, ScriptDoubleClickAndLongPress) {
    auto btn = Ui("Item");
    btn->AddComponent<Image>();
    // A frame has to pass before the first click, because a click time of 0 means that no click is
    // pending.
    Step();
    LuaState lua;
    lua.DoString(R"(
        counts = {single = 0, double = 0, long = 0}
        function Setup(go)
            local c = UIClickHandler.Get(go)
            c.onPointerClick = function(e) counts.single = counts.single + 1 end
            c.onDoublePointerClick = function(e) counts.double = counts.double + 1 end
            LongPressHandler.Get(go).onLongPressClick = function(e) counts.long = counts.long + 1 end
        end
        function Counts() return counts.single * 100 + counts.double * 10 + counts.long end
    )", "handlers");
    ASSERT_TRUE(lua.CallPath("Setup", btn));
    events->Click(Centre(*btn));
    Advance(0.1);
    events->Click(Centre(*btn));
    // Outlasts the double-click window, so the press that follows is not paired with the clicks
    // before it.
    Advance(0.5);
    events->PointerDown(0, Centre(*btn));
    Advance(0.6);
    events->PointerUp(0, Centre(*btn));  // a release after a long press is still a click
    // With a double-click handler set, the click from the release is counted as single only after
    // the window has passed.
    Advance(0.5);
    // Packs the three counters into decimal digits: 1 * 100 + 1 * 10 + 1 = 111 means one single
    // click, one double click and one long press.
    EXPECT_EQ(lua.GetFunction("Counts").Call<int>(), 111);
}

}  // namespace
}  // namespace kz9::test
