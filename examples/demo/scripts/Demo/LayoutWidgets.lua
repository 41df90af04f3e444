-- A small screen of the layout widgets, built by the scripts: rows of individual heights in an
-- auto-size grid, a multi-select dropdown opened on two options, and a fade-in played by the UI
-- animation player. It goes again once it has been shown, so the game screen stays the game's.
local Steps = require "Demo.Steps"

local LayoutWidgets = {}

local function Rect(go) return go:GetComponent(Engine.RectTransform) end

local function Node(name, parent, w, h, x, y)
    local go = DefaultUI.CreateUIElementRoot(name, Engine.Vector2(w, h))
    go.transform:SetParent(parent.transform, false)
    Rect(go).anchoredPosition = Engine.Vector2(x or 0, y or 0)
    return go
end

local function Box(name, parent, w, h, x, y, colour)
    local go = Node(name, parent, w, h, x, y)
    go:AddComponent(Engine.UI.Image).color = colour
    return go
end

local cellColours = {
    Engine.Color(0.9, 0.2, 0.2, 1), Engine.Color(0.2, 0.8, 0.3, 1), Engine.Color(0.25, 0.4, 0.95, 1),
    Engine.Color(0.95, 0.85, 0.2, 1), Engine.Color(0.85, 0.3, 0.85, 1),
}

local function Grid(root)
    local grid = Box("Grid", root, 460, 760, -260, 300, Engine.Color(0.15, 0.15, 0.18, 1))
    for i, c in ipairs(cellColours) do Box("Cell " .. i, grid, 10, 10, 0, 0, c) end
    local layout = grid:AddComponent(AutoSizeGridLayoutGroup)
    layout.cellSize = Engine.Vector2(200, 60)
    layout.spacing = Engine.Vector2(20, 20)
    layout.constraint = 1  -- a fixed column count
    layout.constraintCount = 2
    layout.CellValueArray = { 60, 120, 90, 30, 150 }
    layout:Rebuild()
    return layout
end

local function Dropdown(root)
    local dd = Box("Dropdown", root, 460, 80, 260, 600, Engine.Color(0.3, 0.3, 0.35, 1))
    local caption = DefaultUI.CreateText(dd, 40)
    local template = Box("Template", dd, 460, 400, 0, -260, Engine.Color(0.2, 0.2, 0.24, 1))
    local content = Node("Content", Node("Viewport", template, 460, 400), 460, 400)
    local item = Node("Item", content, 460, 80, 0, 160)
    local check = Box("Check", item, 40, 40, -180, 0, Engine.Color(0.3, 0.9, 0.4, 1))
    DefaultUI.CreateText(item, 36)
    item:AddComponent(Engine.UI.Toggle).graphic = check:GetComponent(Engine.UI.Image)
    template:SetActive(false)
    local pick = dd:AddComponent(MultiFuncDropdown)
    pick.template = Rect(template)
    pick.captionText = caption
    pick:AddOptions({ "Sword", "Shield", "Bow", "Staff" })
    pick:SelectIndexList("1_3")
    pick:Show()
    return pick
end

function LayoutWidgets.Show(say)
    local root = DefaultUI.CreateUIElementRoot("LayoutWidgets", Engine.Vector2(1080, 1920))
    root:AddComponent(Engine.Canvas).sortingOrder = 50
    local group = root:AddComponent(Engine.CanvasGroup)
    local layout = Grid(root)
    local pick = Dropdown(root)

    local anim = root:AddComponent(UIAnimationHelper)
    anim:AddPlayable()
    local fade = anim.playable_list[0]
    fade.name = "fade in"
    fade.last_time = 0.3
    local step = fade.action_list[fade:AddAction(4)]  -- the canvas group's alpha
    step.bind_obj = root
    step.last_time = 0.25
    step.f_arg1 = 0
    step.f_arg2 = 1
    local shown
    anim:StartPlayWithName("fade in", function() shown = true end)
    Steps.WaitUntil("the layout widgets' fade-in", function() return shown end, 5)
    say("layout widgets: rows %d long, options %s selected, alpha %.1f", math.floor(layout.AllLen + 0.5),
        pick:GetSelectIndexList(), group.alpha)
    Engine.Object.Destroy(root)
end

return LayoutWidgets
