#include "scripting/AndroidActionHandler.h"

#include "scripting/MainLua.h"
#include "base/Log.h"

namespace kz9 {

void AndroidActionHandler::AndroidBackLua(const std::string& param) {
    Log::Debug("AndroidBackLua:" + param);
    // Before the hand-off there is no Lua host yet: the message has no receiver and is dropped.
    if (auto host = MainLua::Instance()) host->AndroidCallBack(param);
}

bool AndroidActionHandler::ReceiveMessage(const std::string& method, const std::string& arg) {
    if (method != "AndroidBackLua") return false;
    AndroidBackLua(arg);
    return true;
}

}  // namespace kz9
