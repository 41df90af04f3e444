/*
 * Fetches a URL over HTTP with libcurl, or from local storage, and holds the outcome for the
 * caller to look at later. Send prepares an easy handle for a network URL and gives the request to
 * the process-wide WebRequestPump; its Pump, run by the Player's poller or PumpAll, moves the data
 * while callbacks fill the body and headers. EndTransfer or ReadLocal then judges the result,
 * Complete decodes it if the kind asks for that, and Finish records it and frees the handle.
 * SendBlocking does the same without the pump. A request is sent at most once.
 */
#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <stdexcept>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Picture.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/web/BodyMemory.h"
#include "engine/web/PackageReader.h"

namespace kz9::engine {
namespace {
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for negative values other than EOF,
               // and a plain char above 0x7F can be one.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads two bytes at a time and joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600. An unpaired surrogate becomes U+FFFD, and an odd last byte is dropped.
std::string FromUtf16(const std::uint8_t* p, std::size_t n, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t(p[i]) << 8 | p[i + 1]) : (std::uint32_t(p[i + 1]) << 8 | p[i]);
    };
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            std::uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

// curl's global state is set up once, before the first handle.
void EnsureCurl() {
    // The static keeps the first outcome, so after a failed set-up each later call throws as well
    // and does not try again.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ok) throw std::runtime_error("libcurl could not be initialised");
}
}  // namespace

const char* ToString(RequestFailure f) {
    switch (f) {
        case RequestFailure::None: return "none";
        case RequestFailure::Network: return "network error";
        case RequestFailure::NameResolution: return "name resolution failure";
        case RequestFailure::Timeout: return "time-out";
        case RequestFailure::Http: return "HTTP error";
        case RequestFailure::DataProcessing: return "data processing error";
        case RequestFailure::Aborted: return "aborted";
    }
    return "unknown";
}

// One multi handle for the process. The frame loop's poller pumps it; a Player going away drops its
// poller (and with it the registration guard), so the next Send registers with the new Player.
class WebRequestPump {
public:
    static WebRequestPump& Instance() {
        static WebRequestPump pump;
        return pump;
    }
    ~WebRequestPump() {
        AbortAll();
        if (multi_) curl_multi_cleanup(multi_);
    }

    void Start(const std::shared_ptr<WebRequest>& rq) {
        // Without a current Player nothing is registered, and the caller has to drive the request
        // with PumpAll.
        EnsurePoller();
        if (IsLocalUrl(rq->url_)) {
            // Only queued here; the read happens in the next Pump, so Send returns before a local
            // request is done, as it does for a network one.
            local_.push_back(rq);
            return;
        }
        if (!multi_) {
            EnsureCurl();
            multi_ = curl_multi_init();
            if (!multi_) throw std::runtime_error("libcurl multi handle could not be made");
        }
        CURL* e = static_cast<CURL*>(rq->easy_);
        if (CURLMcode mc = curl_multi_add_handle(multi_, e); mc != CURLM_OK) {
            rq->Finish(RequestFailure::Network, curl_multi_strerror(mc));
            return;
        }
        running_[e] = rq;
    }

    // Taking the handle out of the multi handle must come before Finish frees it. Dropping the
    // entry may release the last reference, so the caller has to hold its own.
    void Remove(WebRequest& rq) {
        CURL* e = static_cast<CURL*>(rq.easy_);
        if (e && running_.count(e)) {
            curl_multi_remove_handle(multi_, e);
            running_.erase(e);
        }
        std::erase_if(local_, [&](auto& p) { return p.get() == &rq; });
    }

    void Pump(int waitMs) {
        // Local package reads complete in the pump, like any transfer.
        auto local = std::exchange(local_, {});
        // Read and decoded in full here, so a large local file costs its whole time in one pump.
        // The list was taken out first, leaving local_ empty for new requests.
        for (auto& rq : local) rq->ReadLocal();
        if (!multi_ || running_.empty()) return;
        if (waitMs > 0) curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
        int still = 0;
        curl_multi_perform(multi_, &still);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
            if (m->msg != CURLMSG_DONE) continue;
            CURL* e = m->easy_handle;
            auto it = running_.find(e);
            if (it == running_.end()) continue;
            auto rq = it->second;  // keeps it alive through the completion
            running_.erase(it);
            curl_multi_remove_handle(multi_, e);
            rq->EndTransfer(m->data.result);
        }
    }

    std::size_t Active() const { return running_.size() + local_.size(); }

    // The connection cache lives in the multi handle; a new one is made by the next Start.
    void CloseIdle() {
        if (multi_ && running_.empty()) {
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
        }
    }

    void AbortAll() {
        // Works on copies, because Abort calls Remove, which erases from the very containers being
        // walked.
        auto running = running_;
        for (auto& [_, rq] : running) rq->Abort();
        auto local = local_;
        for (auto& rq : local) rq->Abort();
    }

private:
    void EnsurePoller() {
        Player* p = Player::CurrentOrNull();
        if (!p || registered_ == p) return;
        // Lives as long as the poller that captures it, so when the Player drops its pollers,
        // registered_ is cleared. It compares first, so that an old Player's guard cannot wipe out
        // the registration of a newer one.
        struct Guard {
            WebRequestPump* pump;
            Player* player;
            ~Guard() {
                if (pump->registered_ == player) pump->registered_ = nullptr;
            }
        };
        auto guard = std::make_shared<Guard>(Guard{this, p});
        p->AddPoller([this, guard] { Pump(0); });
        // Set only now: the temporary Guard used to fill the shared one has been destroyed by this
        // point, and its destructor would have cleared the value.
        registered_ = p;
    }

    CURLM* multi_ = nullptr;
    std::map<CURL*, std::shared_ptr<WebRequest>> running_;
    std::vector<std::shared_ptr<WebRequest>> local_;
    Player* registered_ = nullptr;
};

KZ9_STATIC_RESET(WebRequests) { WebRequestPump::Instance().AbortAll(); }

// ---- curl callbacks ----
namespace {
size_t OnBody(char* p, size_t size, size_t n, void* user) {
    auto* body = static_cast<std::vector<std::uint8_t>*>(user);
    body->insert(body->end(), reinterpret_cast<std::uint8_t*>(p), reinterpret_cast<std::uint8_t*>(p) + size * n);
    return size * n;
}
}  // namespace

// curl calls this once per complete header line, status lines included; a line without a colon,
// such as the blank one at the end, is accepted and ignored. Returning a different size than the
// one given would end the transfer with an error.
struct WebRequestHeaderSink {
    static size_t OnHeader(char* p, size_t size, size_t n, void* user) {
        auto* rq = static_cast<WebRequest*>(user);
        std::string_view line(p, size * n);
        if (line.starts_with("HTTP/")) {
            // A new answer (after a redirect or an interim 1xx) replaces the previous headers.
            rq->responseHeaders_.clear();
            rq->statusLine_ = Trim(line);
            return size * n;
        }
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name = Trim(line.substr(0, colon));
            std::string value = Trim(line.substr(colon + 1));
            if (SameName(name, "Content-Length")) {
                // Body kept whole in memory: reserve it once (bounded against a lying server).
                unsigned long long len = std::strtoull(value.c_str(), nullptr, 10);
                // Only a hint of the size: with compression the length counts the packed bytes,
                // and body_ can grow past it. The cap is 1 GiB, and the page advice does nothing
                // below 8 MiB.
                rq->body_.reserve(static_cast<std::size_t>(std::min<unsigned long long>(len, 1ull << 30)));
                PreferHugePages(rq->body_.data(), rq->body_.capacity());
            }
            rq->responseHeaders_.push_back({std::move(name), std::move(value)});
        }
        return size * n;
    }
};

// ---- WebRequest ----
WebRequest::WebRequest(std::string url, DownloadKind kind) : url_(std::move(url)), kind_(kind) {}

WebRequest::~WebRequest() {
    if (headerList_) curl_slist_free_all(headerList_);
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    delete[] errorBuffer_;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, DownloadKind kind) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), kind));
}

std::string WebRequest::EncodeForm(const HeaderList& fields) {
    EnsureCurl();
    std::string out;
    for (auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        for (const std::string* s : {&k, &v}) {
            // Escapes so that separators in the data are not taken for real ones: {"a", "x y"},
            // {"b", "1&2"} gives "a=x%20y&b=1%262". curl_easy_escape takes length 0 as a request
            // to measure the text, which for an empty string is 0 again.
            char* esc = curl_easy_escape(nullptr, s->data(), static_cast<int>(s->size()));
            if (!esc) throw std::bad_alloc();
            out += esc;
            curl_free(esc);
            if (s == &k) out += '=';
        }
    }
    return out;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto rq = Get(std::move(url));
    rq->method_ = "POST";
    rq->postBody_ = std::move(body);
    rq->SetRequestHeader("Content-Type", std::move(contentType));
    return rq;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const HeaderList& fields) {
    return Post(std::move(url), EncodeForm(fields), "application/x-www-form-urlencoded");
}

// The caller gets nothing back; the pump's reference keeps the request alive until it finishes,
// and the outcome is dropped.
void WebRequest::SendForm(std::string url, const HeaderList& fields) { PostForm(std::move(url), fields)->Send(); }

std::shared_ptr<WebRequest> WebRequest::Fetch(std::string url) {
    auto rq = Get(std::move(url));
    rq->Send();
    return rq;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    for (auto& [k, v] : requestHeaders_)
        if (SameName(k, name)) {
            v = std::move(value);
            return;
        }
    requestHeaders_.push_back({std::move(name), std::move(value)});
}

void WebRequest::set_timeout(double seconds) { timeout_ = seconds < 0 ? 0 : seconds; }

bool WebRequest::PrepareTransfer() {
    EnsureCurl();
    CURL* e = curl_easy_init();
    if (!e) {
        Finish(RequestFailure::Network, "cannot create a transfer");
        return false;
    }
    easy_ = e;
    errorBuffer_ = new char[CURL_ERROR_SIZE]();
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this, curl may use signals for time-outs in name look-ups, which does not go with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // any encoding curl can undo
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 1024L * 1024);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    // curl keeps pointers to body_, this object, errorBuffer_ and, below, postBody_ and
    // headerList_, without copying them. None of them may be moved or freed before the transfer
    // ends.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebRequestHeaderSink::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    // Rounded to whole milliseconds: 2.5 s gives 2500. When left at 0, curl's own default applies,
    // which is no limit.
    if (timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000 + 0.5));
    // "" = a direct connection, whatever the environment says.
    if (proxy_) curl_easy_setopt(e, CURLOPT_PROXY, proxy_->c_str());
    if (method_ == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, postBody_.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
        // The body goes at once, without the expect-continue round trip.
        headerList_ = curl_slist_append(headerList_, "Expect:");
    }
    for (auto& [k, v] : requestHeaders_) {
        // In curl's header list "Name:" with nothing after it removes a header; the "Name;" form
        // is what sends one with an empty value.
        std::string h = v.empty() ? k + ";" : k + ": " + v;
        headerList_ = curl_slist_append(headerList_, h.c_str());
    }
    if (headerList_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);
    return true;
}

void WebRequest::Send() {
    if (sent_ || disposed_) return;
    // Set before anything can fail, so a request is used once; after a failure a new object is
    // needed to try again.
    sent_ = true;
    auto self = shared_from_this();
    if (!IsLocalUrl(url_) && !PrepareTransfer()) return;
    WebRequestPump::Instance().Start(self);
}

// Runs the whole transfer on the calling thread and never enters the pump, so ActiveCount and
// AbortAll do not see it.
void WebRequest::SendBlocking() {
    if (sent_ || disposed_) return;
    sent_ = true;
    if (IsLocalUrl(url_)) {
        ReadLocal();
        return;
    }
    if (!PrepareTransfer()) return;
    EndTransfer(curl_easy_perform(static_cast<CURL*>(easy_)));
}

void WebRequest::EndTransfer(int result) {
    const auto code = static_cast<CURLcode>(result);
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
    status_ = status;
    std::string detail = errorBuffer_ && errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OK: Complete(); return;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            Finish(RequestFailure::NameResolution, "Cannot resolve destination host", detail);
            return;
        case CURLE_OPERATION_TIMEDOUT: Finish(RequestFailure::Timeout, "Request timeout", detail); return;
        case CURLE_COULDNT_CONNECT:
            Finish(RequestFailure::Network, "Cannot connect to destination host", detail);
            return;
        default: Finish(RequestFailure::Network, detail, detail); return;
    }
}

void WebRequest::ReadLocal() {
    std::string why;
    if (auto bytes = ReadLocalUrl(url_, &why)) {
        body_ = std::move(*bytes);
        status_ = 200;
        Complete();
    } else {
        Finish(RequestFailure::Network, "Cannot read file: " + url_, why);
    }
}

void WebRequest::Finish(RequestFailure failure, std::string error, std::string detail) {
    failure_ = failure;
    error_ = std::move(error);
    errorDetail_ = std::move(detail);
    done_ = true;
    // The handle must be out of the multi handle by now, so Pump and Abort both remove it before
    // they get here.
    if (easy_) {
        curl_easy_cleanup(static_cast<CURL*>(easy_));
        easy_ = nullptr;
    }
    if (headerList_) {
        curl_slist_free_all(headerList_);
        headerList_ = nullptr;
    }
}

void WebRequest::Complete() {
    if (status_ >= 400) {
        // The body is kept, so text() can still show what the server said about the error.
        Finish(RequestFailure::Http, statusLine_.empty() ? "HTTP " + std::to_string(status_) : statusLine_);
        return;
    }
    std::string why;
    if (kind_ == DownloadKind::Picture) {
        // Decoding runs before done_ is set, so a caller that sees isDone without an error finds
        // the picture ready.
        picture_ = Picture::Decode(body_, url_, &why);
        if (!picture_) {
            Finish(RequestFailure::DataProcessing, "Failed to decode picture", why);
            return;
        }
    } else if (kind_ == DownloadKind::Archive) {
        archive_ = AssetArchive::OpenMemory(body_, 0, &why);
        if (!archive_) {
            Finish(RequestFailure::DataProcessing, "Failed to open archive", why);
            return;
        }
    }
    Finish(RequestFailure::None, {});
}

void WebRequest::Abort() {
    if (!sent_ || done_) return;
    // Remove can drop the pump's reference, which may be the last one; this copy keeps the object
    // alive for Finish.
    auto keep = shared_from_this();
    WebRequestPump::Instance().Remove(*this);
    Finish(RequestFailure::Aborted, "Request aborted");
}

void WebRequest::Dispose() {
    if (disposed_) return;
    // Aborts first, so the pump and curl no longer write to the body that is cleared next. The
    // status, error and URL can still be read afterwards.
    if (sent_ && !done_) Abort();
    disposed_ = true;
    body_ = {};
    picture_.reset();
    archive_.reset();
    responseHeaders_ = {};
}

bool WebRequest::isNetworkError() const {
    // An abort counts as a network error too, while an HTTP status of 400 or more and a decoding
    // failure do not.
    return failure_ == RequestFailure::Network || failure_ == RequestFailure::NameResolution ||
           failure_ == RequestFailure::Timeout || failure_ == RequestFailure::Aborted;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    for (auto& [k, v] : responseHeaders_)
        if (SameName(k, name)) return v;
    return std::nullopt;
}

std::string WebRequest::text() const {
    const auto* p = body_.data();
    std::size_t n = body_.size();
    // A byte order mark wins over the Content-Type and is left out of the result.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return std::string(p + 3, p + n);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16(p + 2, n - 2, true);
    std::string charset;
    if (auto ct = GetResponseHeader("Content-Type")) {
        std::string lower = *ct;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto pos = lower.find("charset="); pos != std::string::npos) {
            // From text/html; charset="ISO-8859-1"; a=b the steps here leave iso-8859-1:
            // lower-cased, cut at the ';', quotes and outer spaces gone.
            charset = lower.substr(pos + 8);
            charset = charset.substr(0, charset.find(';'));
            std::erase(charset, '"');
            charset = Trim(charset);
        }
    }
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii") {
        std::string out;
        out.reserve(n);
        // Each byte is taken as its own code point, so 0xE9 becomes the UTF-8 pair C3 A9.
        for (std::size_t i = 0; i < n; ++i) AppendUtf8(out, p[i]);
        return out;
    }
    return std::string(p, p + n);
}

std::shared_ptr<Picture> WebRequest::picture() {
    // Decodes on first use for requests of another kind and keeps the result. A failed attempt is
    // not remembered, so each call tries again.
    if (!picture_ && done_ && !body_.empty()) picture_ = Picture::Decode(body_, url_);
    return picture_;
}

std::shared_ptr<AssetArchive> WebRequest::archive() {
    if (!archive_ && done_ && !body_.empty()) archive_ = AssetArchive::OpenMemory(body_);
    return archive_;
}

void WebRequest::PumpAll(int waitMs) { WebRequestPump::Instance().Pump(waitMs); }
std::size_t WebRequest::ActiveCount() { return WebRequestPump::Instance().Active(); }
void WebRequest::AbortAll() { WebRequestPump::Instance().AbortAll(); }
void WebRequest::CloseIdleConnections() { WebRequestPump::Instance().CloseIdle(); }

}  // namespace kz9::engine
