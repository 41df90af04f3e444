#pragma once
// Asynchronous requests on libcurl's multi interface, driven from the frame loop: the first Send
// registers a poller with the current Player (no extra thread); without a Player, PumpAll drives
// them. URLs: http and https (certificate checks on, redirects only to http/https), file:// with an
// absolute path, and jar:file://<package>!/<entry>, an entry of a zip package. Local URLs are read
// in-process by the pump (paths as written, spaces allowed) and complete like any transfer.
//
//   auto rq = WebRequest::Get(url);            // unsent
//   rq->set_timeout(60);
//   rq->SetRequestHeader("If-None-Match", tag);
//   rq->Send();
//   co_await rq;                               // inside a routine: resumes the frame after it is done
//   if (rq->succeeded()) use(rq->text());
//   rq->Dispose();                             // release body and transfer once evaluated
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct curl_slist;

namespace kz9::engine {

class AssetArchive;
class Picture;

// What the body becomes when the request completes.
enum class DownloadKind {
    Plain,    // bytes kept in memory; text() decodes them
    Picture,  // decoded to a Picture on completion; a decode failure fails the request
    Archive,  // opened as an AssetArchive on completion; a bad archive fails the request
};

enum class RequestFailure {
    None,
    Network,         // connection refused or dropped, unreadable local file, bad URL, TLS failure...
    NameResolution,  // the host name does not resolve
    Timeout,         // the time-out passed before the transfer ended
    Http,            // the server answered with a status of 400 or more
    DataProcessing,  // the body could not be decoded as the asked kind
    Aborted,         // Abort() or Dispose() before the end
};
const char* ToString(RequestFailure f);

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(std::string url, DownloadKind kind = DownloadKind::Plain);
    // POST of a body as it stands, unsent.
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);
    // POST of URL-encoded UTF-8 fields (application/x-www-form-urlencoded), unsent.
    static std::shared_ptr<WebRequest> PostForm(std::string url, const HeaderList& fields);
    // The form post that nobody waits for: sent now, finished (and freed) by the pump.
    static void SendForm(std::string url, const HeaderList& fields);
    // The simple fetch: a plain GET without time-out, sent now.
    static std::shared_ptr<WebRequest> Fetch(std::string url);
    // "a=1&b=x%20y"
    static std::string EncodeForm(const HeaderList& fields);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // ---- before Send ----
    void SetRequestHeader(std::string name, std::string value);  // replaces a header of that name
    void set_timeout(double seconds);  // 0 = none
    double timeout() const { return timeout_; }
    // "host:port" or a proxy URL; "" forces a direct connection. Unset: the environment's proxy.
    void set_proxy(std::string proxy) { proxy_ = std::move(proxy); }
    // Starts the transfer. Sending twice or after Dispose does nothing.
    void Send();
    // Runs the whole transfer on the calling thread (a worker's post); no pump, no Player.
    void SendBlocking();
    // Ends a running transfer as Aborted (done). No effect once done.
    void Abort();
    // Aborts when running and frees the body, decoded results and transfer. Getters then report empty.
    void Dispose();

    // ---- state ----
    bool IsDone() const { return done_; }
    bool isSent() const { return sent_; }
    bool disposed() const { return disposed_; }
    const std::string& url() const { return url_; }
    DownloadKind kind() const { return kind_; }
    // Done without failure (no network error, no HTTP error, no error text).
    bool succeeded() const { return done_ && failure_ == RequestFailure::None; }
    RequestFailure failure() const { return failure_; }
    bool isNetworkError() const;  // Network, NameResolution, Timeout, Aborted
    bool isHttpError() const { return failure_ == RequestFailure::Http; }
    // The HTTP status of the final answer (200 for a local file read), 0 when there was none.
    long long responseCode() const { return status_; }
    const std::string& error() const { return error_; }           // "" on success
    const std::string& errorDetail() const { return errorDetail_; }  // the transport's own message
    // In the order they arrived (of the final answer after redirects).
    const HeaderList& responseHeaders() const { return responseHeaders_; }
    // First header of that name, case-insensitive.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    std::uint64_t downloadedBytes() const { return body_.size(); }

    // ---- body ----
    const std::vector<std::uint8_t>& data() const { return body_; }
    std::vector<std::uint8_t> TakeData() { return std::exchange(body_, {}); }
    // Text decoding: a byte-order mark (UTF-8, UTF-16) or the Content-Type charset (ISO-8859-1 and
    // US-ASCII are converted); UTF-8 otherwise.
    std::string text() const;
    // Picture requests: the decoded picture. Other kinds decode the body on demand (null if not one).
    std::shared_ptr<Picture> picture();
    // Archive requests: the opened archive. Other kinds open the body on demand (null if not one).
    std::shared_ptr<AssetArchive> archive();

    // ---- the pump ----
    // Advances every running request; waits up to waitMs for activity first (the frame loop passes 0).
    static void PumpAll(int waitMs = 0);
    static std::size_t ActiveCount();
    static void AbortAll();
    // Closes the kept-alive connections when no transfer is running (e.g. when the app pauses).
    static void CloseIdleConnections();

private:
    friend class WebRequestPump;
    friend struct WebRequestHeaderSink;
    WebRequest(std::string url, DownloadKind kind);
    void Finish(RequestFailure failure, std::string error, std::string detail = {});
    void Complete();  // transfer ended successfully at transport level: check status, decode
    bool PrepareTransfer();
    void EndTransfer(int curlCode);
    void ReadLocal();  // file:// and jar:file:// URLs, read in-process

    std::string url_;
    DownloadKind kind_;
    double timeout_ = 0;
    std::optional<std::string> proxy_;
    HeaderList requestHeaders_;
    std::string method_ = "GET";
    std::string postBody_;
    bool sent_ = false;
    bool done_ = false;
    bool disposed_ = false;
    RequestFailure failure_ = RequestFailure::None;
    long long status_ = 0;
    std::string statusLine_;
    std::string error_;
    std::string errorDetail_;
    HeaderList responseHeaders_;
    std::vector<std::uint8_t> body_;
    std::shared_ptr<Picture> picture_;
    std::shared_ptr<AssetArchive> archive_;
    void* easy_ = nullptr;  // CURL*
    ::curl_slist* headerList_ = nullptr;
    char* errorBuffer_ = nullptr;
};

}  // namespace kz9::engine
