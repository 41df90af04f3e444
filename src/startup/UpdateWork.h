#pragma once
// The start-up driver: reads the packaged and downloaded version and define files, builds the
// loading screen, asks the content server for the update root and version, brings "lua_first.ab" up
// to date and hands over to the Lua host. It stays alive afterwards as the scripts' download service.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/NullableString.h"
#include "engine/core/Routine.h"
#include "scripting/SingletonBehaviour.h"

namespace kz9::engine {
class Camera;
class RectTransform;
class Texture;
class AssetArchive;
class WebRequest;
}  // namespace kz9::engine

namespace kz9 {

class FirstLoadingView;

class UpdateWork : public SingletonBehaviour<UpdateWork> {
public:
    // How a request's body becomes a result (script-visible, 32-bit).
    enum class LoadType : std::int32_t {
        Text = 0,
        TextOrNull = 1,
        Texture = 2,
        AssetArchive = 3,
        Lua = 4,
        Byte = 5,
        OriginBytes = 6,
    };

    using Bytes = std::vector<std::uint8_t>;
    using RequestPtr = std::shared_ptr<engine::WebRequest>;
    using TexturePtr = std::shared_ptr<engine::Texture>;
    using ArchivePtr = std::shared_ptr<engine::AssetArchive>;
    // The evaluated body: none, text, flag (Lua), bytes, picture or opened archive.
    using WebData = std::variant<std::monostate, std::string, bool, Bytes, TexturePtr, ArchivePtr>;
    using DiskFullCallback = std::function<void(const std::string& message)>;
    using ArchiveCallback = std::function<void(const ArchivePtr& archive)>;
    using AssetCallback = std::function<void(const WebData& result, const std::string& path)>;
    using CdnCallback = std::function<void(int status, const std::string& text,
                                           const std::optional<std::string>& entityTag)>;
    using LocalCdnCallback = std::function<void(int status, const std::string& text)>;

    static constexpr const char* ABExtension = ".ab";

    // Where the start-up stopped for good (the loading screen shows its alert or progress line
    // either way). A host without a person in front of it ends the run with this.
    enum class StopStep {
        CheckFile,         // check.txt not fetched after its attempts, or a web page
        VersionFile,       // the server's version.txt likewise
        FirstDownload,     // lua_first.ab not downloaded (result 1)
        FirstChecksum,     // lua_first.ab does not match firstVersion (result 2)
        FirstStore,        // lua_first.ab could not be stored (result 3)
        FirstOpen,         // the first script archive could not be opened
        FirstSignature,    // signed content: version.txt.sig missing or not the publisher's (result 2)
    };
    struct Stop {
        StopStep step;
        std::string file;    // "check.txt", "version.txt", "lua_first.ab"
        std::string url;     // the last URL tried
        std::string reason;  // in plain words: "HTTP 404 Not Found", "a web page instead of the file"
        bool retryOffered;   // the alert's confirm button runs LoadAgain
    };
    // Told of every stop; empty = nobody listens. Set by the host before the first frame.
    std::function<void(const Stop&)> onStopped;

    UpdateWork();
    ~UpdateWork() override;
    std::string TypeName() const override { return "UpdateWork"; }

    // ---- scene references and fields ----
    std::shared_ptr<engine::Camera> UICamera;
    std::shared_ptr<engine::RectTransform> UIParent;

    std::string _updateUrl;
    bool _updateOk = false;
    std::optional<std::string> _keyTxtResult;
    engine::NullableString tempGrayUpdateUrl;
    engine::NullableString tempGrayUpdateServerListUrl;
    bool _listnerInput = true;
    bool _isCmd = false;
    std::shared_ptr<FirstLoadingView> _loadingView;
    float _processPercent = 0;
    std::string _loadRootPath;
    std::string _loadRootMain;
    std::string _loadRootMainBak;

    // ---- properties ----
    std::shared_ptr<FirstLoadingView> GetFirstLoadingView() const { return _loadingView; }
    void SetFirstLoadingView(std::shared_ptr<FirstLoadingView> view) { _loadingView = std::move(view); }
    float GetProcessPercent() const { return _processPercent; }
    void SetProcessPercent(float percent);
    void SetInfoTips(const std::string& text);

    // ---- life moments ----
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // ---- start-up sequence ----
    void StartInitInfos();
    engine::Routine InitInfos();
    engine::Routine WorkerUI();
    engine::Routine WorkerFunction();
    engine::Routine LoadKeyTxt(std::string path, bool isRoot);
    const std::optional<std::string>& GetKeyTxtResult() const { return _keyTxtResult; }
    void SetKeyTxtNull() { _keyTxtResult.reset(); }
    bool CheckTxtFile(const std::string& fileName, int checkSize);
    void SetCmdUpdateUrl();
    void LoadAgain();
    engine::Routine InitLua();
    engine::Routine LoadFirstLua();
    void CheckComplete();
    void InitCurrLang();

    // ---- file formats and the download folder ----
    void InitLocalGameDefine(const std::string& text);
    void InitLang(const std::string& text);
    void InitOutDir();
    void ResetPackData();
    void ResetInitPack();
    void InitCheck(const std::string& text);
    void SetCheckData();
    void InitServerVersion(const std::string& text);
    void WriteOutText(const std::string& path, const std::string& text);
    void DeleteRootFile(const std::string& path);
    void DeleteFile(const std::string& path);
    void RemoveDir(const std::string& path);
    bool DeleteDir(const std::string& path);
    void SendFileException(const std::exception& e, const std::string& path, int msgType);
    void WriteLog(const std::string& msg, const std::vector<std::string>& args = {});

    // ---- URLs ----
    std::string GetUrl(const std::string& fileName, bool isRoot, bool isBakHost) const;
    std::string ChangePath(const std::string& fileName, const std::string& version, bool isBakHost) const;
    void InitBakHost();
    void InitLoadRootPathBakHost();
    std::string GetPathNoTarget(const std::string& fileName, bool& isLocal) const;
    std::string GetPackagedPathNoTarget(const std::string& fileName) const;
    static std::string GetAbPath(const std::string& fileName, bool& isLocal, bool isPlatform);
    // Seconds since 1 January 1601 UTC, the cache-buster of time-stamped URLs.
    static std::string TimeStamp();

    // ---- requests ----
    RequestPtr GetWebRequest(const std::string& path, LoadType loadType, bool isXor, bool isWriteLog,
                             int timeout);
    // Evaluates a finished request and releases it.
    WebData GetWebData(RequestPtr request, LoadType loadType, bool isXor, int msgType);
    std::string GetErrorInfo(const RequestPtr& request, const std::string& keyInfo) const;
    // A texture of PNG or JPEG bytes; null when they are not a picture.
    static TexturePtr DecodeTexture(const Bytes& bytes, const std::string& name);

    // ---- storing downloads: 0 stored, 1 not downloaded, 2 checksum mismatch, 3 not stored ----
    int WriteHttpAsset(RequestPtr request, const std::string& path, const std::string& needCRC,
                       const DiskFullCallback& diskFullCallback, bool isTmp,
                       const ArchiveCallback& callback, bool isPlatform);
    int WriteHttpOutAsset(RequestPtr request, const std::string& path, const std::string& needCRC,
                          const DiskFullCallback& diskFullCallback, const ArchiveCallback& callback);
    bool WriteOutFile(const std::string& path, const Bytes& bytes, const DiskFullCallback& diskFullCallback,
                      bool isPlatform);
    bool WriteTmpFile(const std::string& path, const Bytes& bytes, const DiskFullCallback& diskFullCallback);
    bool CopyOutTmpFile(const std::vector<std::string>& fileList);

    // ---- fetches that run their own routine ----
    void LoadHttpAssetByWWW(const std::string& path, int loadType, AssetCallback callback);
    void GetCDNFilterString(const std::string& url, CdnCallback callback, const std::string& savePath,
                            const std::string& eTag);
    void GetLocalCDNFilterString(const std::string& savePath, const LocalCdnCallback& callback);

private:
    bool WriteUnder(const std::string& root, const std::string& path, const Bytes& bytes,
                    const DiskFullCallback& diskFullCallback, const char* operation);
    void DeleteUnder(const std::string& root, const std::string& path, const char* operation);
    void FitScreen();
    void RemoveLeftoverTempFiles();
    void ReportStop(StopStep step, std::string file, std::string url, std::string reason, bool retryOffered);
    // The last key-file attempt of LoadKeyTxt: its URL and why it failed ("" when it succeeded).
    std::string _keyTxtUrl;
    std::string _keyTxtFailure;
    bool _keyTxtFromBackup = false;
    std::string _keyTxtBytes;  // the body as served
    // Signed content (startup.contentPublicKey set): the version file's bytes, the signature file
    // fetched from the host that served them, and why it is unusable ("" when it is usable).
    engine::Routine LoadSignature(bool isBakHost);
    bool SignatureRequired() const;
    std::string CheckSignature(const Bytes& archive) const;
    std::string _versionText;
    std::string _signatureText;
    std::string _signatureUrl;
    std::string _signatureFailure;
    std::string _saidNoBackupFor;  // the update root the missing backup host was told for
    void BuildLoadingView(const ArchivePtr& archive);
    engine::Routine LoadHttpAssetRoutine(std::string path, int loadType, AssetCallback callback);
    engine::Routine CdnFilterRoutine(std::string url, CdnCallback callback, std::string savePath,
                                     std::string eTag);
    // Reads one local file (packaged or downloaded) as text; "" and a record on failure.
    // `ifMissing`: the file is optional, and this says what stands in for it when it is absent.
    engine::Routine ReadLocalText(std::string url, bool isXor, std::string* out, const char* ifMissing = nullptr);
    bool ToldMissing(const engine::WebRequest& request, const char* fallback);
    std::set<std::string> _toldMissing;
    int StoreBody(RequestPtr request, const std::string& path, const std::string& needCRC,
                  const DiskFullCallback& diskFullCallback, bool isTmp, const ArchiveCallback& callback,
                  bool isPlatform, bool outAsset);
};

}  // namespace kz9
