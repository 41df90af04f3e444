// Script exports of the request layer: scripts send the requests the start-up driver makes for them
// (UpdateWork.GetWebRequest) and wait for them frame by frame.
#include "engine/lua/LuaExport.h"
#include "engine/web/WebRequest.h"

namespace kz9::engine {

// Scripts create a request with Get, set headers and timeout, then call SendWebRequest, which
// returns without waiting for the answer, and look at isDone each frame. The order matters:
// headers and timeout are read when the transfer is prepared, so setting them after SendWebRequest
// does not affect it. This block offers no way to make a POST.
KZ9_LUA_EXPORTS(Web) {
    x.Class<WebRequest>("Engine.WebRequest")
        .StaticMethod("Get", [](const std::string& url) { return WebRequest::Get(url); })
        .Method("SendWebRequest", &WebRequest::Send)
        .Method("Abort", &WebRequest::Abort)
        .Method("Dispose", &WebRequest::Dispose)
        .Method("SetRequestHeader", [](WebRequest& r, const std::string& name, const std::string& value) {
            r.SetRequestHeader(name, value);
        })
        .Method("GetResponseHeader", [](const WebRequest& r, const std::string& name) {
            // The result is an optional, empty when the last answer carried no such header; the
            // name's case does not matter.
            return r.GetResponseHeader(name);
        })
        .Property("isDone", [](const WebRequest& r) { return r.IsDone(); })
        .Property("url", [](const WebRequest& r) { return r.url(); })
        .Property("responseCode", [](const WebRequest& r) { return r.responseCode(); })
        .Property("error", [](const WebRequest& r) { return r.error(); })
        .Property("isNetworkError", [](const WebRequest& r) { return r.isNetworkError(); })
        .Property("isHttpError", [](const WebRequest& r) { return r.isHttpError(); })
        .Property("downloadedBytes", [](const WebRequest& r) { return r.downloadedBytes(); })
        .Property("text", [](const WebRequest& r) { return r.text(); })
        .Property("data", [](const WebRequest& r) { return r.data(); })
        .Property("timeout", [](const WebRequest& r) { return r.timeout(); },
                  [](WebRequest& r, double seconds) { r.set_timeout(seconds); });
}

}  // namespace kz9::engine
