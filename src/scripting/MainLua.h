#pragma once
// The Lua host: owns the Lua state, serves `require` from the script table, runs the first chunk,
// passes the frame, pause, quit and low-memory moments to the script globals, and delivers server
// and Android messages to them. Add it to a scene object once LuaDic holds "First.FirstLua".
//
// C++ callers:
//   MainLua::LuaDic[name] = textAsset;                    // before or after the host exists
//   if (auto host = MainLua::Instance()) host->ListenerToc(body, socketType);
//   MainLua::Instance()->GetEnv()->GetFunction("Foo.Bar")  // see engine/lua/LuaState.h
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaState.h"
#include "scripting/SingletonBehaviour.h"

namespace kz9::engine {
class TextAsset;
}

namespace kz9 {

class MainLua : public SingletonBehaviour<MainLua> {
public:
    static constexpr int TickCount = 100;
    // The script table: module name -> script bytes. The loader removes each entry once served.
    static inline std::map<std::string, std::shared_ptr<engine::TextAsset>> LuaDic;
    // Set by scripts; click listeners call it with their sound and object name before a click.
    static inline std::function<void(const std::string& sound, const std::string& objectName)> UIClickSound;

    MainLua();
    ~MainLua() override;
    std::string TypeName() const override { return "MainLua"; }

    // The Lua state; null before creation and after destruction (or when creation was refused).
    engine::LuaState* GetEnv() const { return _luaEnv.get(); }

    // `require` from LuaDic by the exact name; the entry is removed. Throws std::out_of_range
    // naming the module when it is not there.
    std::string LuaLoader(std::string& luaFile);

    // One server message for the script globals ListenerToc / ListenerAllToc (looked up again
    // while absent; a message without a receiver is dropped). Script errors throw LuaError.
    void ListenerToc(std::span<const std::uint8_t> bytes, int socketType);
    void ListenerAllToc(std::span<const std::uint8_t> bytes, int socketType);
    // The debug command slot: the script global "SendClientCmd" when the scripts define it.
    void SendClientCmd(const std::string& cmd, const std::string& param1, const std::string& param2,
                       const std::string& param3, int type);
    void ChangeLowMemoryListener(bool isAdd);
    void LowMemoryListener();
    void AndroidCallBack(const std::string& param);
    // Drops the script entry points and stops this host's routines (quit steps 2 and 3).
    void ClearDelegate();
    void EditorListener(const std::string& /*key*/) {}

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    int stepCount() const { return _stepCount; }
    static void ResetStatics();

private:
    void QuitSteps();
    void DeliverLazy(engine::LuaFunction& slot, const char* global, std::span<const std::uint8_t> bytes, int type);

    std::unique_ptr<engine::LuaState> _luaEnv;
    engine::LuaFunction _updateD, _lateUpdateD, _onAppQuitD, _onAppPauseD, _listenerToc, _listenerAllToc,
        _sendClientCmd, _lowMemoryWarning, _editorListener, _androidCallBack;
    int _stepCount = 0;
    std::vector<int> lowMemoryTokens_;
};

}  // namespace kz9
