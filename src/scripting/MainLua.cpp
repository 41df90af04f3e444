/*
 * Owns the Lua state and carries engine moments, incoming messages and commands into script
 * functions. Awake creates the state, runs the first script and then looks up the frame, pause,
 * quit and Android functions; the others are looked up on first use. Quitting and destruction both
 * go through QuitSteps, which must run before the state is disposed because it still calls into
 * it.
 */
#include "scripting/MainLua.h"

#include <stdexcept>

#include "engine/assets/Asset.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/lua/LuaCall.h"
#include "base/CommonVar.h"

namespace kz9 {

KZ9_STATIC_RESET(MainLua) { MainLua::ResetStatics(); }

void MainLua::ResetStatics() {
    LuaDic.clear();
    UIClickSound = nullptr;
    // Left true, the flag would keep every later LuaBehaviour::TryCall from reaching its manager.
    CommonVar::IsQuitApp = false;
}

MainLua::MainLua() = default;
MainLua::~MainLua() = default;

void MainLua::Awake() {
    SingletonBehaviour::Awake();  // a second host stops here with the two-instances error
    _luaEnv = std::make_unique<engine::LuaState>();
    // Needed before the first require, which finds its text through this loader. The bare `this`
    // holds because the host owns the state and disposes of it in OnDestroy.
    _luaEnv->AddLoader([this](std::string& name) -> std::optional<std::string> { return LuaLoader(name); });
    try {
        _luaEnv->DoString("require 'First.FirstLua'", "chunk");
    } catch (const std::exception& e) {
        // Reported as the engine would; the host stays enabled so the frame counter and the
        // clean-up keep running, while the entry points stay empty.
        if (auto* p = engine::Player::CurrentOrNull()) p->ReportException(e, "MainLua.Awake");
        else throw;
        return;
    }
    // Looked up only after the first script has run, since that is what defines these globals.
    _updateD = _luaEnv->GetFunction("Update");
    _lateUpdateD = _luaEnv->GetFunction("LateUpdate");
    _onAppPauseD = _luaEnv->GetFunction("OnApplicationPause");
    _onAppQuitD = _luaEnv->GetFunction("OnApplicationQuit");
    _androidCallBack = _luaEnv->GetFunction("AndroidCallBack");
}

std::string MainLua::LuaLoader(std::string& luaFile) {
    auto it = LuaDic.find(luaFile);
    if (it == LuaDic.end()) throw std::out_of_range("the script table has no entry '" + luaFile + "'");
    // Each entry serves once: its text is handed over and the table lets go of the asset. Lua's
    // require remembers loaded modules, so a repeat normally does not come here; one forced by
    // clearing package.loaded would throw above. A null asset gives an empty chunk.
    auto asset = std::move(it->second);
    LuaDic.erase(it);
    if (!asset) return {};
    const auto& b = asset->bytes();
    return std::string(b.begin(), b.end());
}

void MainLua::Update() {
    if (_updateD) {
        const auto& t = engine::Player::Current().time();
        _updateD.Call(static_cast<float>(t.time), static_cast<float>(t.realtimeSinceStartup),
                      static_cast<float>(t.deltaTime));
    }
    // Counts frames even when no Update function was found. With a TickCount of 3, the third,
    // sixth and ninth calls would tick the state.
    if (++_stepCount >= TickCount) {
        if (_luaEnv) _luaEnv->Tick();
        _stepCount = 0;
    }
}

void MainLua::LateUpdate() {
    if (_lateUpdateD) _lateUpdateD.Call();
}

void MainLua::OnApplicationPause(bool paused) {
    if (_onAppPauseD) _onAppPauseD.Call(paused);
}

void MainLua::OnApplicationQuit() {
    if (_luaEnv) QuitSteps();
}

void MainLua::OnDestroy() {
    SingletonBehaviour::OnDestroy();
    if (!_luaEnv) return;  // a refused second host made no state and touches nothing shared
    if (auto* p = engine::Player::CurrentOrNull())
        for (int token : lowMemoryTokens_) p->RemoveLowMemoryHandler(token);
    lowMemoryTokens_.clear();
    // The script's quit function may throw; the state is disposed of either way, and the exception
    // then goes on to the caller.
    try {
        QuitSteps();
    } catch (...) {
        _luaEnv->Dispose();
        _luaEnv.reset();
        throw;
    }
    _luaEnv->Dispose();
    _luaEnv.reset();
}

void MainLua::QuitSteps() {
    // Set first, so components disabled or destroyed by the quit function no longer call their
    // managers.
    CommonVar::IsQuitApp = true;
    ClearDelegate();
    if (_onAppQuitD) {
        // The slot is emptied before the call, so OnApplicationQuit followed by OnDestroy runs the
        // function once, even if it throws.
        engine::LuaFunction quit = std::move(_onAppQuitD);
        _onAppQuitD.Reset();
        quit.Call();
    }
}

void MainLua::ClearDelegate() {
    // _onAppQuitD is left out on purpose of order: QuitSteps still has to call it after this.
    for (auto* slot : {&_updateD, &_lateUpdateD, &_androidCallBack, &_onAppPauseD, &_listenerToc,
                       &_listenerAllToc, &_sendClientCmd, &_lowMemoryWarning, &_editorListener})
        slot->Reset();
    StopAllRoutines();
}

void MainLua::DeliverLazy(engine::LuaFunction& slot, const char* global, std::span<const std::uint8_t> bytes,
                          int type) {
    // A miss is not remembered, so a function the scripts define later is found on the next
    // message.
    if (!slot && _luaEnv) slot = _luaEnv->GetFunction(global);
    if (!slot) return;
    slot.Call(bytes, type);
}

void MainLua::ListenerToc(std::span<const std::uint8_t> bytes, int socketType) {
    DeliverLazy(_listenerToc, "ListenerToc", bytes, socketType);
}

void MainLua::ListenerAllToc(std::span<const std::uint8_t> bytes, int socketType) {
    DeliverLazy(_listenerAllToc, "ListenerAllToc", bytes, socketType);
}

void MainLua::SendClientCmd(const std::string& cmd, const std::string& param1, const std::string& param2,
                            const std::string& param3, int type) {
    if (!_sendClientCmd && _luaEnv) _sendClientCmd = _luaEnv->GetFunction("SendClientCmd");
    if (_sendClientCmd) _sendClientCmd.Call(cmd, param1, param2, param3, type);
}

void MainLua::ChangeLowMemoryListener(bool isAdd) {
    auto& player = engine::Player::Current();
    if (isAdd) {
        // The handler holds a weak pointer, so a registered listener does not keep the host alive.
        std::weak_ptr<MainLua> self = std::static_pointer_cast<MainLua>(shared_from_this());
        lowMemoryTokens_.push_back(player.AddLowMemoryHandler([self] {
            if (auto host = self.lock()) host->LowMemoryListener();
        }));
    } else if (!lowMemoryTokens_.empty()) {
        // Adds and removes pair up, newest first: after two adds and one remove, one handler is
        // left. A remove with none registered does nothing.
        player.RemoveLowMemoryHandler(lowMemoryTokens_.back());
        lowMemoryTokens_.pop_back();
    }
}

void MainLua::LowMemoryListener() {
    if (!_lowMemoryWarning && _luaEnv) _lowMemoryWarning = _luaEnv->GetFunction("LowMemoryWarning");
    if (_lowMemoryWarning) _lowMemoryWarning.Call();
}

void MainLua::AndroidCallBack(const std::string& param) {
    // Not looked up again here: if the first script left this global undefined, messages are
    // dropped.
    if (_androidCallBack) _androidCallBack.Call(param);
}

}  // namespace kz9
