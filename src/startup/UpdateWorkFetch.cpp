// Fetches that run their own routine: the scripts' simple fetch and the encrypted CDN filter list,
// fetched conditionally with its entity tag and cached still encrypted.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/web/WebRequest.h"
#include "net/CryptoUtil.h"
#include "startup/FileOps.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"
#include "startup/UpdateWork.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

using Bytes = UpdateWork::Bytes;

// The list is AES-CBC encrypted with the key and IV derived from the shared secret.
std::string DecryptCdnList(const Bytes& encrypted) {
    const auto keyIv = CryptoUtil::FilterKeyIv();
    // The view covers the caller's buffer without copying it, and the explicit size keeps zero
    // bytes inside the ciphertext from ending it early.
    return CryptoUtil::AESDecrypte(std::string_view(reinterpret_cast<const char*>(encrypted.data()), encrypted.size()),
                                   keyIv.key, keyIv.iv);
}

}  // namespace

void UpdateWork::LoadHttpAssetByWWW(const std::string& path, int loadType, AssetCallback callback) {
    StartRoutine(LoadHttpAssetRoutine(path, loadType, std::move(callback)));
}

// The parameters are values because the routine outlives the call that started it; references
// would dangle after the first suspension.
engine::Routine UpdateWork::LoadHttpAssetRoutine(std::string path, int loadType, AssetCallback callback) {
    auto request = engine::WebRequest::Fetch(path);  // sent now, no time-out
    co_await request;
    // A failure still reaches the callback, with an empty result and the same path, so the caller
    // is not left waiting.
    if (request->isNetworkError() || request->isHttpError() || !request->error().empty()) {
        const std::string text = "Error Path:" + path + "||Error Msg:" + request->error();
        Log::Error(text);
        FirstRecordMsg::Error(text, MsgType::DownNetResFail, true);
        request->Dispose();
        if (callback) callback(WebData{}, path);
        co_return;
    }
    // This operation's own numbering: 1 text, 2 bytes, 3 picture, 4 packed asset archive.
    WebData result;
    // These numbers do not match LoadType: 2 means bytes here but Texture there. An unknown
    // number, or a picture or archive that does not open, gives an empty result to the callback
    // without an error record.
    switch (loadType) {
        case 1: result = request->text(); break;
        case 2: result = request->TakeData(); break;
        case 3:
            if (auto tex = DecodeTexture(request->data(), path)) result = tex;
            break;
        case 4:
            if (auto ab = engine::AssetArchive::OpenMemory(request->TakeData())) result = ab;
            break;
        default: break;
    }
    request->Dispose();
    if (callback) callback(result, path);
}

void UpdateWork::GetCDNFilterString(const std::string& url, CdnCallback callback, const std::string& savePath,
                                    const std::string& eTag) {
    StartRoutine(CdnFilterRoutine(url, std::move(callback), savePath, eTag));
}

engine::Routine UpdateWork::CdnFilterRoutine(std::string url, CdnCallback callback, std::string savePath,
                                             std::string eTag) {
    // The body is requested without XOR, so it arrives still encrypted. The request is sent only
    // after the entity tag has been added.
    auto request = GetWebRequest(url, LoadType::OriginBytes, false, true, 60);
    if (!eTag.empty()) request->SetRequestHeader("If-None-Match", eTag);
    request->Send();
    co_await request;
    // Tested before GetWebData because a 304 carries no body and would otherwise look like a
    // failure. Status 2 tells the caller that its copy is current, to be read with
    // GetLocalCDNFilterString.
    if (request->responseCode() == 304) {
        request->Dispose();
        if (callback) callback(2, "", std::nullopt);
        co_return;
    }
    // The header must be read now, since GetWebData takes over the request and disposes it.
    std::optional<std::string> tag = request->GetResponseHeader("ETag");
    auto data = GetWebData(std::move(request), LoadType::OriginBytes, false, 0);
    auto* body = std::get_if<Bytes>(&data);
    if (!body) {
        if (callback) callback(0, "", std::nullopt);
        co_return;
    }
    // A list that cannot be decrypted ends the routine here, before the callback.
    const std::string text = DecryptCdnList(*body);
    if (callback) callback(1, text, tag);
    // The encrypted bytes are stored, which is what GetLocalCDNFilterString expects. The callback
    // has already run by now, so during it savePath does not yet hold the new list. An empty
    // savePath means no caching.
    if (!savePath.empty()) {
        FileOps::EnsureParentFolder(savePath);
        FirstUtil::WriteAllBytes(savePath, *body);
    }
}

void UpdateWork::GetLocalCDNFilterString(const std::string& savePath, const LocalCdnCallback& callback) {
    std::error_code ec;
    std::optional<std::string> file;
    // The error code overload keeps a missing path from throwing; that case, a folder or an
    // unreadable file all give status 0.
    if (std::filesystem::is_regular_file(savePath, ec)) file = FirstUtil::ReadAllText(savePath);
    if (!file) {
        if (callback) callback(0, "");
        return;
    }
    const std::string text = DecryptCdnList(Bytes(file->begin(), file->end()));
    if (callback) callback(1, text);
}

}  // namespace kz9
