// Requests and their evaluation: GetWebRequest makes one, GetWebData turns a finished one into a
// result, the store operations check a body's CRC-32 and write it. Every evaluation releases the
// request, also on failure.
#include <string>
#include <utility>

#include "engine/assets/AssetArchive.h"
#include "engine/graphics/Texture.h"
#include "engine/web/WebRequest.h"
#include "scripting/MainLua.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"
#include "startup/UpdateWork.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

using engine::WebRequest;

// The store path's test for a usable response. A request that has not finished counts as not
// downloaded, just like one with a network or HTTP error, so StoreBody answers 1 for each of
// these.
bool Downloaded(const WebRequest& r) { return r.IsDone() && !r.isNetworkError() && !r.isHttpError(); }

std::string AsText(const UpdateWork::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The key line of GetErrorInfo for the key-file and server-list types.
const char* KeyLineOf(int msgType) {
    // Types outside these four give null, which tells GetWebData to write its one-line message
    // instead of the multi-line report.
    switch (msgType) {
        case MsgType::BakHostServerList: return "BakHostServerList Download Error:";
        case MsgType::BakHostKeyFile: return "BakHost Download Error:";
        case MsgType::MainHostServerList: return "MainHostServerList Download Error:";
        case MsgType::MainHostKeyFile: return "MainHost Download Error:";
        default: return nullptr;
    }
}

// Puts every text asset of an unmasked script archive into the Lua host's script table.
bool RegisterScripts(UpdateWork::Bytes bytes) {
    // The mask is removed in place, so the function takes its own buffer by value and then moves
    // it into the archive.
    FirstUtil::_MaskData(bytes);
    std::string error;
    auto archive = engine::AssetArchive::OpenUnmasked(std::move(bytes), &error);
    if (!archive) {
        Log::Error("lua_first: " + error);
        return false;
    }
    // A script of the same name already in the table is replaced, and an asset whose text does not
    // load is skipped. The true returned below therefore means that the archive opened, not that
    // each script was registered.
    for (const auto& info : archive->List(engine::AssetKind::Text))
        if (auto text = archive->LoadText(info.name)) MainLua::LuaDic[info.name] = text;
    archive->Unload(false);
    return true;
}

}  // namespace

UpdateWork::TexturePtr UpdateWork::DecodeTexture(const Bytes& bytes, const std::string& name) {
    auto texture = std::make_shared<engine::Texture2D>();
    // The name is set only on a picture that decoded. GetWebData passes the request's URL as the
    // name, LoadHttpAssetRoutine the path it fetched.
    if (!texture->LoadImage(bytes.data(), bytes.size())) return nullptr;
    texture->set_name(name);
    return texture;
}

UpdateWork::RequestPtr UpdateWork::GetWebRequest(const std::string& path, LoadType loadType, bool isXor,
                                                 bool isWriteLog, int timeout) {
    if (isWriteLog) WriteLog("Begin download file:" + path);
    // Archive kind is used only for an archive that is not XORed, which GetWebData later reads
    // through archive(). A XORed one has to arrive as plain bytes, because it can be opened only
    // after SimpleXor has restored them. Pass the same loadType and isXor to both methods.
    engine::DownloadKind kind = engine::DownloadKind::Plain;
    // Pictures are decoded once, into a texture, when the request is evaluated.
    if (loadType == LoadType::AssetArchive && !isXor) kind = engine::DownloadKind::Archive;
    auto request = WebRequest::Get(path, kind);
    request->set_timeout(timeout);
    // The request is returned unsent, so the caller can still add headers before calling Send, as
    // CdnFilterRoutine does.
    return request;
}

UpdateWork::WebData UpdateWork::GetWebData(RequestPtr request, LoadType loadType, bool isXor, int msgType) {
    WebData result;
    if (request && request->succeeded()) {
        std::optional<Bytes> xored;
        // Script archives are masked, never XORed: they always take the body as received.
        if (isXor && loadType != LoadType::Lua) {
            // The body leaves the request here, so the cases below read xored whenever it is set.
            xored = request->TakeData();
            FirstUtil::SimpleXor(*xored, FirstUtil::XorKey);
        }
        switch (loadType) {
            case LoadType::Text:
            case LoadType::TextOrNull: result = xored ? AsText(*xored) : request->text(); break;
            case LoadType::Texture:
                // A XORed picture is decoded from the restored bytes, not from the stored ones.
                if (auto tex = DecodeTexture(xored ? *xored : request->data(), request->url())) result = tex;
                break;
            case LoadType::AssetArchive:
                if (xored) {
                    if (auto ab = engine::AssetArchive::OpenMemory(std::move(*xored))) result = ab;
                } else if (auto ab = request->archive()) {
                    result = ab;
                }
                break;
            case LoadType::Lua: result = RegisterScripts(request->TakeData()); break;
            // Byte gives a result only for a XORed body. Without isXor the result stays empty and
            // takes the failure path below; OriginBytes is the type for a body wanted as received.
            case LoadType::Byte:
                if (xored) result = std::move(*xored);
                break;
            case LoadType::OriginBytes: result = request->TakeData(); break;
        }
        // Only an empty variant counts as failure. An empty text file is a success holding "", and
        // a script archive that did not open returns false from here, already logged by
        // RegisterScripts, without a second report.
        if (!std::holds_alternative<std::monostate>(result)) {
            request->Dispose();
            return result;
        }
    }
    // The fallback keeps each type's promise: Text still gives a string and Lua a boolean. With
    // TextOrNull the caller can tell a failed download (none) from an empty file ("").
    if (loadType == LoadType::Text) result = std::string();
    else if (loadType == LoadType::Lua) result = false;
    else result = std::monostate{};
    // A msgType of 0 or below keeps the failure silent; CdnFilterRoutine passes 0 because it
    // reports through its callback's status.
    if (msgType > 0) {
        std::string text;
        const std::string url = request ? request->url() : std::string();
        if (const char* keyLine = KeyLineOf(msgType))
            text = GetErrorInfo(request, keyLine);
        else
            text = url + " download error: " + (request ? request->error() : std::string("no request"));
        Log::ErrorDebug(text);
        FirstRecordMsg::Error(text, msgType, true);
    }
    if (request) request->Dispose();
    return result;
}

std::string UpdateWork::GetErrorInfo(const RequestPtr& request, const std::string& keyInfo) const {
    std::string out = keyInfo + "\n";
    // Without a request the report is just the key line and its line break.
    if (!request) return out;
    out += "url:" + request->url() + "\n";
    out += "errorInfo:" + request->error() + "\n";
    out += "responseCode:" + std::to_string(static_cast<long long>(request->responseCode())) + "\n";
    out += "ResponseHeaders:\n";
    for (const auto& [name, value] : request->responseHeaders()) out += name + ":" + value + "\n";
    return out;
}

int UpdateWork::StoreBody(RequestPtr request, const std::string& path, const std::string& needCRC,
                          const DiskFullCallback& diskFullCallback, bool isTmp, const ArchiveCallback& callback,
                          bool isPlatform, bool outAsset) {
    std::optional<Bytes> body;
    // The URL is copied first because the checksum message needs it after the request has been
    // disposed.
    const std::string url = request ? request->url() : std::string();
    if (!request || !Downloaded(*request)) {
        const std::string text = url + " download error: " + (request ? request->error() : std::string("no request"));
        WriteLog(text);
        FirstRecordMsg::Error(text, outAsset ? MsgType::DownLoadNetFileFail2 : MsgType::DownLoadNetFileFail, true);
    } else {
        body = request->TakeData();
    }
    if (request) request->Dispose();
    if (!body) return 1;

    const std::string crc = FirstUtil::CRC32string(*body);
    // The comparison is of strings, so needCRC must be written exactly as CRC32string writes it,
    // and an empty one does not switch the check off. A mismatch returns before the callback and
    // the write, so neither sees the bad body.
    if (crc != needCRC) {
        std::string text = path + " crc error! down:" + crc + "  need:" + needCRC;
        if (!outAsset) text += " len:" + std::to_string(body->size()) + " url:" + url;
        WriteLog(text);
        FirstRecordMsg::Error(text, MsgType::CrcError, true);
        return 2;
    }
    // The archive is made from the same bytes in memory, so it is usable even if the write fails.
    if (callback) callback(engine::AssetArchive::OpenMemory(*body));
    // The callback has already run, so a caller can hold a usable archive and still get 3.
    // outAsset decides first, then isTmp; isPlatform matters only when both are false.
    bool written;
    if (outAsset) written = WriteOutFile(path, *body, diskFullCallback, true);
    else if (isTmp) written = WriteTmpFile(path, *body, diskFullCallback);
    else written = WriteOutFile(path, *body, diskFullCallback, isPlatform);
    return written ? 0 : 3;
}

int UpdateWork::WriteHttpAsset(RequestPtr request, const std::string& path, const std::string& needCRC,
                               const DiskFullCallback& diskFullCallback, bool isTmp, const ArchiveCallback& callback,
                               bool isPlatform) {
    return StoreBody(std::move(request), path, needCRC, diskFullCallback, isTmp, callback, isPlatform, false);
}

int UpdateWork::WriteHttpOutAsset(RequestPtr request, const std::string& path, const std::string& needCRC,
                                  const DiskFullCallback& diskFullCallback, const ArchiveCallback& callback) {
    // Fixes the flags for an out asset: no temporary file, platform folder on. The last flag also
    // selects the DownLoadNetFileFail2 record and the shorter checksum message.
    return StoreBody(std::move(request), path, needCRC, diskFullCallback, false, callback, true, true);
}

}  // namespace kz9
