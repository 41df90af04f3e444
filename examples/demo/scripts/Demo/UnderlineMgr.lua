-- The manager of the Underline component: at every rebuild of its text's mesh it adds one solid
-- quad per line, from the line's first character to its last visible one (trailing spaces and the
-- line break left out), just below the baseline, in the colour of the line's first glyph. Solid:
-- the atlas rect stays empty, which the font atlas keeps white.
UnderlineMgr = UnderlineMgr or {}

local SPACE, TAB, NEWLINE = 32, 9, 10

-- The segments of a laid-out text: { {x0 =, x1 =, y =, first =}, ... } in line order.
function UnderlineMgr.Segments(gen, fontSize)
    local chars = {}
    for _, cp in utf8.codes(gen.displayText) do chars[#chars + 1] = cp end
    local lines, infos = gen.lines, gen.characters
    local visible = gen.characterCountVisible
    local out = {}
    for l = 0, lines.Count - 1 do
        local first = lines[l].startCharIdx
        local stop = (l + 1 < lines.Count) and lines[l + 1].startCharIdx or visible
        if stop > visible then stop = visible end
        local last = stop - 1
        while last >= first and (chars[last + 1] == SPACE or chars[last + 1] == TAB or chars[last + 1] == NEWLINE) do
            last = last - 1
        end
        if last >= first then
            local a, b = infos[first], infos[last]
            out[#out + 1] = { x0 = a.cursorPos.x, x1 = b.cursorPos.x + b.charWidth,
                              y = a.cursorPos.y - fontSize * 0.1, first = first }
        end
    end
    return out
end

function UnderlineMgr.ModifyMesh(u, vh)
    if not u.isActiveAndEnabled then return end
    local text = u.graphic
    if not text or not text.cachedTextGenerator then return end
    local size = text.fontSize
    local thick = math.max(1, size * 0.08)
    local glyphs = vh.currentVertCount
    for _, s in ipairs(UnderlineMgr.Segments(text.cachedTextGenerator, size)) do
        local colour = (4 * s.first < glyphs) and vh:GetColor(4 * s.first) or Engine.Color32(255, 255, 255, 255)
        local i = vh.currentVertCount
        local uv = Engine.Vector2(0, 0)
        vh:AddVert(Engine.Vector3(s.x0, s.y, 0), colour, uv)
        vh:AddVert(Engine.Vector3(s.x1, s.y, 0), colour, uv)
        vh:AddVert(Engine.Vector3(s.x1, s.y - thick, 0), colour, uv)
        vh:AddVert(Engine.Vector3(s.x0, s.y - thick, 0), colour, uv)
        vh:AddTriangle(i, i + 1, i + 2)
        vh:AddTriangle(i + 2, i + 3, i)
    end
end

return UnderlineMgr
