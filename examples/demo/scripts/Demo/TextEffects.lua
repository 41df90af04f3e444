-- The text-effects screen: the host puts it up when asked ("text effects" in the game's log),
-- these scripts drive the effects that live in scripts, type into the emoji-refusing field and wait
-- until the screen has been pictured and taken down.
local Steps = require "Demo.Steps"
require "Demo.UnderlineMgr"

local TextEffects = {}

local function Move(vh, dy)
    for i = 0, vh.currentVertCount - 1 do
        local p = vh:GetPosition(i)
        vh:SetPosition(i, Engine.Vector3(p.x, p.y + dy(i // 4), p.z))
    end
end

-- CustomTextMotion has no code of its own: its manager lifts each letter a step above the last.
CustomTextMotionMgr = CustomTextMotionMgr or {}
function CustomTextMotionMgr.OnEnable(c)
    CommonMeshModify.SetCallback(c.gameObject, function(vh) Move(vh, function(ch) return ch * 4 end) end)
end

local function Component(path, type)
    local screen = Engine.GameObject.Find("DemoTextEffects")
    local t = screen and screen.transform:Find(path)
    return t and t.gameObject:GetComponent(type)
end

function TextEffects.Show(Say)
    Say("text effects: the screen of each effect")
    local screen
    Steps.WaitUntil("the text effects screen", function()
        screen = Engine.GameObject.Find("DemoTextEffects")
        return screen
    end, 5)

    -- A wave through the callback of CommonMeshModify.
    local wave = Component("Wave/Sample", CommonMeshModify)
    wave:SetCallback(function(vh) Move(vh, function(ch) return 14 * math.sin(ch * 0.8) end) end)

    -- Typed one by one: the emoji are refused, the rest is kept.
    local field = Component("Input/Field", PlimInputField)
    field:ActivateInputField()
    for _, ch in ipairs({ "H", "i", "\u{1F600}", "\u{2705}", "!" }) do field:AppendText(ch) end
    Say("text effects: the input field kept \"%s\" of H i U+1F600 U+2705 !", field.text)

    Steps.WaitUntil("the text effects picture", function() return Engine.Object.IsNil(screen) end, 10)
    Say("text effects: pictured")
end

return TextEffects
