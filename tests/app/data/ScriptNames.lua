-- Reads every script-visible name of the built host types the way the game's scripts do: static
-- members from the type table, instance members from an object. Prints each name that is missing
-- and ends with exit code 1 when any is, 0 when none is.
-- Run: kz9 script tests/app/data/ScriptNames.lua
local holder = Engine.GameObject('Probe')
holder:SetActive(false)  -- components added here do not wake (no start-up, no network)
local function component(t) return function() return holder:AddComponent(t) end end

-- type name, how to get an object (nil: static members only), names
local surface = {
    {'AppPerMonitoring', function() return AppPerMonitoring.Inst end,
        {},
        {'Mno', 'Nm', 'channel', 'code', 'device', 'device_name', 'did', 'game_version', 'geo', 'os', 'os_version'}},
    {'Client.CProto', nil,
        {'BytesToProto', 'ListenTypes', 'PType_Buff', 'PType_Connect', 'PType_Json', 'PType_None', 'PType_Ping', 'PType_Pong', 'PackHeadSize', 'UnWrapperBytes'},
        {}},
    {'CommonVar', nil,
        {'IsQuitApp'},
        {}},
    {'CryptoUtil', nil,
        {'AESDecrypte', 'AESEncrypte', 'BytesToHexString', 'HexStringToBytes', 'MD5Hash', 'MD5Str', 'SecretKey'},
        {}},
    {'FirstLoadingView', component(FirstLoadingView),
        {},
        {'CloseAlertBox', 'EscAction', 'SetCmdBtn', 'SetLoadInfo', 'SetLoadPercent', 'SetOutVersion', 'SetUiVisble', 'ShowAlert', 'ShowNetErrorAlert'}},
    {'FirstRecordMsg', nil,
        {'APMBack', 'Error', 'Init', 'IsNewAccount', 'IsNewDevice', 'IsNewRole', 'Mno', 'Nm', 'Record', 'Record1', 'Record2', 'Record_Url', 'SetRecordUrl', 'SetTestApmUrl', 'Tick', 'channel', 'device', 'device_name', 'did', 'game_version', 'geo', 'longRoleId', 'os', 'os_version', 'recordDic', 'roleId', 'roleName', 'selectServerId', 'suid'},
        {}},
    {'FirstResource', nil,
        {'CheckDic', 'FirstResReplaceDic', 'HotUpdateSizeDic', 'PackageKey', 'ResourceKey', 'ServerListDic', 'SpcCheckDic', 'UpdateUrlDic'},
        {}},
    {'FirstUtil', nil,
        {'ActionType', 'AddStepLog', 'ApkId', 'ApkUrl', 'AppendLine', 'BUILD_ANDROID', 'BUILD_EDITOR', 'BUILD_IOS', 'BUILD_STANDALONE', 'BakHost', 'BgLoading', 'CRC32', 'CRC32file', 'CRC32string', 'CheckLang', 'CheckTxt', 'CheckYCCtr', 'CreateDirectory', 'CreateFileDirectory', 'CtrPara1', 'CtrPara2', 'CurrLang', 'CurrLangDic', 'DefaultLang', 'ExitApp', 'FontAb', 'GAME_SCREEN_HEIGHT', 'GAME_SCREEN_WIDTH', 'GameDefineDic', 'GetFirstLangPath', 'GetPackagedPath', 'GetPackagedPathABLoad', 'GetPackagedPathABLoadReplace', 'GetPackagedPathNoTarget', 'GetPackagedPathNoTargetReplace', 'GetPackagedPathReplace', 'GetTargetPath', 'HotUpdateSize', 'IosParam', 'IsBakHost', 'IsInitPack', 'IsMultLang', 'IsPcIn', 'IsShenHe', 'IsShowLog', 'IsTestMode', 'LangKey', 'Langs', 'LoadRootPath', 'LoadRootPathBakHost', 'LoadingNum', 'LocalFirstVersion', 'LocalGameDefine', 'LoginBgTag', 'MakeCRC32Table', 'NoCheck', 'OutDir', 'OutFilePrefix', 'OutFirstVersion', 'OutTmpPath', 'OutVersion', 'PackState', 'PackType', 'PackVersion', 'PackageName', 'Platform', 'PriorityList', 'ReadAllLines', 'ReadAllText', 'ReleaseAndExit', 'SDKName', 'ScreenH', 'ScreenKey', 'ScreenW', 'SendStepLogList', 'ServerFirstVersion', 'ServerVersion', 'ServerlistUrl', 'SetCurrLangFile', 'SetLang', 'SimpleStringXor', 'SimpleXor', 'SpcType', 'StepLogList', 'TargetPath', 'UIDKey', 'UpdateUrl', 'UseIn', 'UseInTag', 'WriteAllBytes', 'WriteLog', 'WriteMsg', 'WriteOutText', 'XorKey', '_MaskData', 'apmDnsIp', 'apmHost', 'eventUrl'},
        {}},
    {'FmodUtil', nil,
        {'LoadBank', 'Play', 'PlayOneShot', 'PlayOneShot1', 'SetVolume', 'StopEvent', 'UnloadBank'},
        {}},
    {'GoEventListener', component(GoEventListener),
        {'Get', 'GetOne'},
        {'AddCallback', 'RemoveCallback', 'onDestroy'}},
    {'Log', nil,
        {'DEBUG', 'Debug', 'ERROR', 'EXCEPTION', 'Error', 'ErrorDebug', 'Exception', 'INFO', 'IsDevelopmentBuild', 'LOG_DIR', 'LOG_FILE_COUNT', 'LOG_FILE_MAXSIZE', 'LogLevel', 'RECORD', 'Record', 'RecordLevel', 'TRACE', 'WARN', 'Warn', 'logFileDate'},
        {}},
    {'LongPressHandler', component(LongPressHandler),
        {'Get'},
        {'IsEmpty', 'RemoveAllHandler', 'Sound', '_isUp', 'onLongPressClick'}},
    {'LuaBehaviour', component(LuaBehaviour),
        {},
        {'CallOnWillRenderObject', 'CheckData', 'ClearWillRenderObjectAction', 'CsData', 'OnValidate', 'TryCall'}},
    {'MainLua', function() return MainLua.Instance end,
        {'Active', 'Exists', 'GetEnv', 'Instance', 'LuaDic', 'TickCount', 'UIClickSound'},
        {'CachedTransform', 'ChangeLowMemoryListener', 'EditorListener', 'ListenerAllToc', 'ListenerToc', 'SendClientCmd'}},
    {'MsgType', nil,
        {'ApmDnsFail', 'AssetNotExist', 'BakHostKeyFile', 'BakHostServerList', 'ConnectBgpFail', 'CrcError', 'CrcError2', 'DownLoadNetFileFail', 'DownLoadNetFileFail2', 'DownNetResFail', 'EnterBgp', 'EnterGameLog', 'GetHostAddresses', 'HandleFileException', 'Hijack', 'LoadLocalFileFail', 'LoadLocalFileFail2', 'MainHostKeyFile', 'MainHostServerList', 'None', 'PacketLog', 'QvInitFail', 'SocketCloseException', 'SocketConnectException', 'SocketReceiveException', 'SocketSendException', 'SystemAssert', 'SystemError', 'SystemException', 'TestMsg', 'WriteFileError', 'WriteFileError2'},
        {}},
    {'NewerEventId', nil,
        {'InitFirstLua', 'StartGame', 'StartHotUpdate'},
        {}},
    {'NewerEventMgr', nil,
        {'FindRegionName', 'Send', 'account_name', 'channel', 'device', 'device_name', 'did', 'game', 'game_version', 'key', 'mno', 'nm', 'os', 'os_version', 'platform', 'role_id', 'screen', 'server', 'user_ip', 'version'},
        {}},
    {'ProtoLayer', function() return ProtoLayer(64, '') end,
        {'Destroy'},
        {'Close', 'DoCheckConnectBack', 'DoCheckReconnectBack', 'DoConnect', 'DoReconnect', 'ReceiveAll', 'RecvBytes', 'RecvPackId', 'SendBytes', 'SendHeartbeat', 'SendPackID', 'SetType', 'SocketNameType', 'TryRecv', '_bufferCache', '_bufferSize', '_heartPack', 'client', 'recvBuf', 'recvLen'}},
    {'SocketLayer', function() return SocketLayer() end,
        {'IsSendApm', 'MakeEndPoint', 'ResolveAddress', 'ResolveAddress1', 'SendAPM'},
        {'CheckConnectTimeout', 'Close', 'Connect', 'Connected', 'ConnectedSimple', 'IsSockeException', 'Receive', 'ReceiveTimeout', 'SendBytes', 'SendBytesAsync', 'SocketNameType', '_isbgp', 'client', 'connectback', 'connectbackResult', 'isSupportNagle', 'serverHost', 'serverPort'}},
    {'UIAction', function() return UIAction() end,
        {},
        {'Clone', 'GetFArg', 'GetSArg', 'Init', 'SetFArg', 'SetSArg', 'action_type', 'bind_obj', 'curve', 'f_arg1', 'f_arg6', 'last_exec_time', 'last_time', 's_arg11', 's_arg14', 'start_time'}},
    {'UIClickHandler', component(UIClickHandler),
        {'Get'},
        {'AddClickEvent', 'ClickCallback', 'RemoveAllHandler', 'RemoveClickEvent', 'Sound', '_fixTime', '_isClick', '_isDoubleClick', '_lastClickTime', 'onDoublePointerClick', 'onPointerClick'}},
    {'UIEventListener', component(UIEventListener),
        {'Get'},
        {'AddClickEvent', 'AddEventRaw', 'AddPressEvent', 'RemoveAllEventRaw', 'RemoveClickEvent', 'RemoveEventRaw', 'RemovePressEvent', 'Sound', 'onClick', 'onDrag', 'onDrop', 'onHover', 'onPress'}},
    {'UILifeEventListener', component(UILifeEventListener),
        {'Get'},
        {'onAwake', 'onDestroy', 'onDisable', 'onEnable', 'onStart'}},
    {'UpdateWork', component(UpdateWork),
        {'Active', 'Exists', 'GetAbPath', 'GetWebData', 'Instance'},
        {'CachedTransform', 'ChangePath', 'CheckTxtFile', 'CopyOutTmpFile', 'DeleteDir', 'DeleteFile', 'DeleteRootFile', 'GetCDNFilterString', 'GetLocalCDNFilterString', 'GetPathNoTarget', 'GetWebRequest', 'LoadAgain', 'LoadFirstLua', 'LoadHttpAssetByWWW', 'LoadKeyTxt', 'RemoveDir', 'ResetInitPack', 'SetCmdUpdateUrl', 'StartInitInfos', 'UICamera', 'UIParent', 'WriteHttpAsset', 'WriteHttpOutAsset', 'WriteOutFile', 'WriteOutText', 'WriteTmpFile', 'tempGrayUpdateServerListUrl', 'tempGrayUpdateUrl'}},
    {'UpdateWork.LoadType', nil,
        {'AssetArchive', 'Byte', 'Lua', 'OriginBytes', 'Text', 'TextOrNull', 'Texture'},
        {}},
    -- Grass, wind and the volume light.
    {'WindBlows', component(WindBlows),
        {'SupportsComputeShaders'},
        {'CheckVisible', 'DistortionFreqX', 'DistortionFreqZ', 'DistortionIntensity', 'GrassLayer', 'HideAll', 'Init', 'Materials', 'Meshes', 'PatchX', 'RefreshNatureProperties', 'SetIndirectMaterials', 'SetIsUseIndirect', 'SizeX', 'SizeZ', 'TileDatas', 'ViewDistance', 'WaveIntensity', 'WaveLength', 'WindDirAngle', 'WindSpeed'}},
    {'WindLeaf', component(WindLeaf), {}, {'CsData'}},
    {'PushGrass', component(PushGrass), {}, {'pushRadius', 'pushStrength', 'useForCharacter'}},
    {'CustomPigmentMap', component(CustomPigmentMap), {}, {'UpdateShader', 'pigmentMap', 'terrainsCorner', 'terrainsLength', 'terrainsWidth'}},
    {'Batch', component(Batch), {'GetNum'}, {'AllTile', 'DrawPatch', 'DrawSizeGizmos', 'Init', 'SizeX', 'SizeZ', 'TileSizeX', 'TileSizeZ', 'Tiles', '_numX', '_numZ', '_sizeY'}},
    {'BatchTile', function() return BatchTile() end, {}, {'dcs', 'pos'}},
    {'BatchDC', function() return BatchDC() end, {}, {'gos'}},
    {'VolumeLight', component(VolumeLight),
        {'LoadTexture3D', 'luaFuncName'},
        {'Angle', 'CreateMesh', 'InnerRate', 'IsShowGizmos', 'Length', 'LightColor', 'LoadIfNeeded', 'NoiseEnable', 'NoiseIntensity', 'NoiseScale', 'NoiseVelocity', 'Others', 'Prop', 'RemoveCommandBuffers', '_noiseTex'}},
}

local function typeTable(name)
    local t = _G
    for part in name:gmatch('[^.]+') do t = t[part]; if t == nil then return nil end end
    return t
end

-- A name is missing when reading it raises the binding's "has no member" error (other errors, such
-- as a getter that needs a started object, still mean the name is there).
local function present(target, name)
    local ok, err = pcall(function() return target[name] end)
    return ok or not tostring(err):find('has no member', 1, true)
end

local missing, seen = {}, 0
for _, entry in ipairs(surface) do
    local name, make, statics, instance = entry[1], entry[2], entry[3], entry[4]
    local t = typeTable(name)
    if not t then
        missing[#missing + 1] = name
    else
        for _, m in ipairs(statics) do
            seen = seen + 1
            if not present(t, m) then missing[#missing + 1] = name .. '.' .. m end
        end
        if #instance > 0 then
            local obj = make()
            for _, m in ipairs(instance) do
                seen = seen + 1
                if obj == nil or not present(obj, m) then missing[#missing + 1] = name .. ':' .. m end
            end
        end
    end
end
Engine.Debug.Log('names read: ' .. seen)
if #missing > 0 then
    Engine.Debug.Log('missing: ' .. table.concat(missing, ' '))
    Engine.Application.Quit(1)
else
    Engine.Debug.Log('missing: none')
    Engine.Application.Quit(0)
end
