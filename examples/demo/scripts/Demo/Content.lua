-- Brings the content up to the server's version with the start-up driver's own operations: each
-- file of the version's list is downloaded, checked against its CRC-32 and staged, then all are
-- committed together and the content version is written last.
local Steps = require "Demo.Steps"
local Content = {}

local LoadType = UpdateWork.LoadType

local function Fetch(url, loadType)
    local uw = UpdateWork.Instance
    local request = uw:GetWebRequest(url, loadType, false, true, 60)
    request:SendWebRequest()
    Steps.WaitUntil(url, function() return request.isDone end, 60)
    return request
end

-- The text of a small file of the versioned content, or nil.
function Content.FetchText(url)
    local uw = UpdateWork.Instance
    return uw:GetWebData(Fetch(url, LoadType.Text), LoadType.TextOrNull, false, 0)
end

-- True once the committed content is the server's version: other scripts wait for it before they
-- open its archives.
Content.ready = false

-- Returns the number of files downloaded.
function Content.Update(say)
    local uw = UpdateWork.Instance
    local version = FirstUtil.ServerVersion
    if FirstUtil.OutVersion == version then
        say("content %s is up to date", version)
        Content.ready = true
        return 0
    end
    local list = Content.FetchText(uw:ChangePath("files.txt", version, false))
        or Content.FetchText(uw:ChangePath("files.txt", version, true))
    if not list or list == "" then error("the file list of content " .. version .. " is missing") end
    local staged = {}
    for line in list:gmatch("[^\r\n]+") do
        local name, crc, size = line:match("^([^;]+);([^;]+);(%d+)$")
        if not name then error("bad file list line: " .. line) end
        uw.InfoTips = "Downloading " .. name
        local result = -1
        for _, backup in ipairs({ false, true }) do
            local request = Fetch(uw:ChangePath(name, version, backup), LoadType.OriginBytes)
            result = uw:WriteHttpAsset(request, name, crc, function(msg) say("no room for %s: %s", name, msg) end,
                true, nil, true)
            if result ~= 1 then break end
            say("%s not downloaded from the main host; trying the backup host", name)
        end
        if result ~= 0 then error(("storing %s failed with result %d"):format(name, result)) end
        say("downloaded %s (%s bytes, crc %s), staged", name, size, crc)
        staged[#staged + 1] = name
    end
    if not uw:CopyOutTmpFile(staged) then error("committing the staged files failed") end
    uw:WriteOutText("version.txt", version)
    FirstUtil.OutVersion = version
    say("content %s committed (%d files)", version, #staged)
    Content.ready = true
    return #staged
end

-- Opens a committed archive of the platform folder and returns the text of one of its assets.
function Content.ReadText(archiveName, assetName)
    local archive = Engine.AssetBundle.LoadFromFile(FirstUtil.TargetPath .. archiveName)
    if not archive then error("cannot open " .. archiveName) end
    local asset = archive:LoadText(assetName)
    archive:Unload(false)
    if not asset then error(archiveName .. " has no " .. assetName) end
    return asset.text
end

return Content
