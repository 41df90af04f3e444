// LangUtil as the scripts see it, and the members of the scripts' host helpers (LuaCallHostUtil)
// that reach the start-up: the translation pass over a UI tree and the CDN filter downloads.
// LuaCallHostUtil's other members are the scripting folder's (scripting/util/LuaExports.cpp).
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaExport.h"
#include "scripting/util/LuaCallHostUtil.h"
#include "startup/LangUtil.h"
#include "startup/UpdateWork.h"

namespace kz9 {
namespace {

UpdateWork& Work() {
    auto w = UpdateWork::Instance();
    if (!w) throw std::logic_error("the downloader (UpdateWork) is not running");
    return *w;
}

}  // namespace

KZ9_LUA_EXPORTS(StartupHostUtil) {
    using engine::GameObject;
    x.Class<LuaCallHostUtil>("LuaCallHostUtil")
        .StaticMethod("HandleTemplateLangReplace", [](GameObject* g) { LangUtil::HandlerTemplate(g); })
        .StaticMethod("GetCDNFilterString", [](const std::string& url, UpdateWork::CdnCallback cb,
                                               const std::string& savePath, const std::string& eTag) {
            Work().GetCDNFilterString(url, std::move(cb), savePath, eTag);
        })
        .StaticMethod("GetLocalCDNFilterString", [](const std::string& savePath, UpdateWork::LocalCdnCallback cb) {
            Work().GetLocalCDNFilterString(savePath, cb);
        });

    x.Class<LangUtil>("LangUtil")
        .StaticField("IsHandler", &LangUtil::IsHandler)
        .StaticField("IsHandlerPic", &LangUtil::IsHandlerPic);
}

}  // namespace kz9
