/*
 * Sends telemetry records as form-encoded HTTP posts from a single background thread. Run turns
 * the fields into a body, copies them and the host settings into a Job on the calling thread, and
 * queues it, so later changes to the shared instance do not affect a queued record. On the worker,
 * Execute posts the body; if the host name can't be resolved, it asks a name-resolution service
 * over HTTP for an address and re-sends through that address as a proxy. The record's callback
 * runs on the worker thread, after success and failure alike.
 */
#include "telemetry/AppPerMonitoring.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"
#include "base/FirstUtilState.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/TelemetryClock.h"

namespace kz9 {

AppPerMonitoring AppPerMonitoring::Inst;

// Shared by the queued task, which keeps it alive until Execute has returned; the worker reads it
// without a lock because nobody changes it after queuing.
struct AppPerMonitoring::Job {
    AppPerMonitoring self;  // the fields as they were when the record was started
    std::string body;
    std::string apmHost;
    std::string apmDnsIp;
};

namespace {

// The single worker: posts run one after another in the order started.
class Worker {
public:
    static Worker& Get() {
        static Worker w;
        return w;
    }
    ~Worker() {
        // The flag comes first so that a running transfer gives up and join does not wait for its
        // timeout. `stopping_` is set under the mutex so that Loop can't miss the wake-up between
        // testing its condition and going to sleep. Tasks still queued are dropped.
        stopFlag_ = true;  // a transfer in progress ends at its next progress call
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            // The thread starts with the first task, so a run that sends no record has none. The
            // mutex keeps two callers from both starting it.
            if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
            tasks_.push_back(std::move(task));
            ++pending_;
        }
        wake_.notify_all();
    }
    // Returns true as soon as nothing is queued or running, and false if that does not happen
    // within the limit.
    bool WaitIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, limit, [this] { return pending_ == 0; });
    }
    int Pending() {
        std::lock_guard lock(mutex_);
        return pending_;
    }
    static bool Stopping() { return stopFlag_.load(); }

private:
    void Loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // Tested before the queue, so stopping wins over waiting tasks.
                if (stopping_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs without the lock, so Post and Pending are not held up by a slow transfer.
            task();
            {
                std::lock_guard lock(mutex_);
                // Lowered only after the task has returned: a count of 0 means finished, not
                // merely taken from the queue.
                --pending_;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> tasks_;
    int pending_ = 0;
    bool stopping_ = false;
    // Static and atomic, so the curl callback and LogFailure can read it without the mutex and
    // without the Worker object.
    static inline std::atomic<bool> stopFlag_{false};
    std::thread thread_;
};

void EnsureCurl() {
    // curl_global_init should run once before other curl use; call_once also makes a second caller
    // wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    // A null target discards the data but still reports it as taken, because curl treats a smaller
    // count as a write error. Without this callback curl would print the response to standard
    // output.
    if (user) static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

int AbortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // StatusName calls "RequestCanceled".
    return Worker::Stopping() ? 1 : 0;
}

// These names are more than log text: Execute compares the status with "NameResolutionFailure" to
// decide on the proxy re-send, so that string must match in both places.
std::string StatusName(CURLcode rc) {
    switch (rc) {
    case CURLE_OK: return "Success";
    case CURLE_COULDNT_RESOLVE_HOST: return "NameResolutionFailure";
    case CURLE_COULDNT_RESOLVE_PROXY: return "ProxyNameResolutionFailure";
    case CURLE_OPERATION_TIMEDOUT: return "Timeout";
    case CURLE_COULDNT_CONNECT: return "ConnectFailure";
    case CURLE_SEND_ERROR: return "SendFailure";
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return "ReceiveFailure";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return "SecureChannelFailure";
    case CURLE_ABORTED_BY_CALLBACK: return "RequestCanceled";
    default: return "UnknownError";
    }
}

struct Request {
    std::string url;
    // Borrowed, not owned: the string must outlive the call to Perform.
    const std::string* postBody = nullptr;  // null: GET
    std::string proxy;                      // "" direct
    int timeoutMs = 5000;
    bool keepBody = false;
};

PostResult Perform(const Request& rq) {
    EnsureCurl();
    PostResult out;
    CURL* h = curl_easy_init();
    if (!h) {
        out.status = "UnknownError";
        out.message = "curl_easy_init failed";
        return out;
    }
    // Starts zeroed, so an empty first character later means that curl wrote no detail and the
    // general text for the code is used instead.
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(h, CURLOPT_URL, rq.url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    // Keeps curl from using signals for its timeouts, which would be unsuitable on a worker
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // This limit covers the whole transfer, including the connection phase, which gets the same
    // value below.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(rq.timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(rq.timeoutMs));
    if (rq.proxy.empty()) {
        // A direct connection: neither the proxy variables of the environment nor any other.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    } else {
        std::string proxy = "http://" + rq.proxy;
        // curl copies string options like this one, so the local `proxy` may go out of scope
        // before the transfer.
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        // An empty list overrides a no_proxy variable of the environment, which could otherwise
        // send this request past the proxy.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    }
    if (rq.postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // Unlike the string options, the post data is not copied; curl reads it from the caller's
        // string during the transfer. The size is given explicitly, so the data is not measured up
        // to a zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, rq.postBody->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.postBody->size()));
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Expect:");  // the body goes at once
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, rq.keepBody ? &out.body : nullptr);
    // curl calls the progress function only when NOPROGRESS is 0; without this line the transfer
    // could not be stopped early.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopping);

    CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.httpStatus);
    if (rc != CURLE_OK) {
        out.status = StatusName(rc);
        out.message = error[0] ? error : curl_easy_strerror(rc);
    } else if (out.httpStatus >= 400) {
        // curl reports success once a response has arrived, even a 404, so error statuses are
        // sorted out here.
        out.status = "ProtocolError";
        out.message = "HTTP " + std::to_string(out.httpStatus);
    } else {
        out.ok = true;
        out.status = "Success";
    }
    // curl does not copy the header list, so it is freed only after the transfer. For a GET it is
    // null, which curl accepts.
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return out;
}

void LogFailure(const char* what, const std::string& url, const PostResult& r) {
    if (Worker::Stopping()) return;  // the process is ending; the console may be gone
    engine::Console::Exception(std::string("AppPerMonitoring: ") + what + " " + url + " failed: " + r.status +
                               ": " + r.message);
}

// The value of `key` in an encoded body ("&key=value&..."), or nullopt.
bool FindField(const std::string& body, const std::string& key, std::size_t& valueBegin, std::size_t& valueEnd) {
    // The "&" and "=" make the match exact: "code" does not hit "code_msg". In
    // "&uid=7&code=12&x=1" the marker "&code=" is at 6, so the value runs from 12 up to, not
    // including, 14.
    std::string marker = "&" + key + "=";
    auto p = body.find(marker);
    if (p == std::string::npos) return false;
    valueBegin = p + marker.size();
    valueEnd = body.find('&', valueBegin);
    if (valueEnd == std::string::npos) valueEnd = body.size();
    return true;
}

std::string Format3(const std::string& a, const std::string& b, const std::string& c) {
    return "ip:'" + a + "',status:'" + b + "',msg:'" + c + "'";
}

}  // namespace

std::string AppPerMonitoring::Encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Works byte by byte: a space becomes "%20" and "é" in UTF-8 becomes "%C3%A9". The unsigned
    // type keeps `c >> 4` within 0 to 15 for bytes above 0x7F.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool AppPerMonitoring::HasIPv4(const std::string& text) {
    static const std::regex ipv4(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))");
    return std::regex_search(text, ipv4);
}

std::string AppPerMonitoring::PostUri() {
    // A time that is not positive is filled in and kept in the field, so the copy that Run makes
    // afterwards carries the same time as the body.
    if (log_time <= 0) log_time = TelemetryClock::UnixSeconds();
    std::string b;
    auto add = [&b](const char* key, const std::string& value) {
        b += key;
        b += Encode(value);
    };
    // The body begins with "&", so the first field has the same form as the others and FindField
    // can rely on it. Numbers need no encoding.
    b += "&server_id=" + std::to_string(server_id);
    add("&uid=", uid);
    b += "&log_time=" + std::to_string(log_time);
    b += "&code=" + std::to_string(code);
    add("&code_msg=", code_msg);
    add("&did=", did);
    add("&device=", device);
    add("&device_name=", device_name);
    add("&game_version=", game_version);
    add("&os=", os);
    add("&os_version=", os_version);
    add("&Mno=", Mno);
    add("&Nm=", Nm);
    add("&channel=", channel);
    add("&geo=", geo);
    return b;
}

void AppPerMonitoring::Run() {
    auto job = std::make_shared<Job>();
    // Built before the copy below, because PostUri may still set log_time.
    job->body = PostUri();
    job->self = *this;
    // Taken now, on the calling thread, so that the worker does not depend on later values of
    // these shared settings.
    job->apmHost = FirstUtilState::apmHost;
    job->apmDnsIp = FirstUtilState::apmDnsIp;
    // With a default in place Execute can call onBack without testing it; calling an empty
    // std::function would throw.
    if (!job->self.onBack) job->self.onBack = &FirstRecordMsg::APMBack;
    Worker::Get().Post([job] { Execute(*job); });
}

void AppPerMonitoring::Execute(const Job& job) {
    const AppPerMonitoring& self = job.self;
    PostResult r = self.Commit(job.body, "");
    if (r.ok) {
        self.onBack();
        return;
    }
    LogFailure("post to", self.apiUrl, r);
    // Only an unresolved name leads to the detour through a proxy. Timeouts, refused connections
    // and HTTP errors are logged and end with the callback.
    if (r.status == "NameResolutionFailure" && !job.apmHost.empty()) {
        AppPerMonitoring resolver = self;
        resolver.dnsBase_ = job.apmDnsIp;
        // Makes DnsRetryGet use the address copied into the job, even an empty one, instead of the
        // current FirstUtilState value.
        resolver.snapshot_ = true;
        std::string ip = resolver.DnsRetryGet(job.apmHost);
        if (ip != "0") {
            // The URL keeps its host name and only the connection goes to the found address, so
            // the name need not be resolved here.
            PostResult viaProxy = self.Commit(job.body, ip + ":" + std::to_string(self.proxyPort));
            if (!viaProxy.ok) LogFailure("re-send through proxy to", self.apiUrl, viaProxy);
            // Called whether or not the re-send worked, and before the follow-up record, so the
            // caller does not wait for that extra post.
            self.onBack();
            // The text describes the first, direct failure in `r`, not the outcome of the re-send.
            self.PostApmFail(job.body, ip, Format3(ip, r.status, r.message));
            return;
        }
    }
    // Reached after other failures, without an apmHost, or when no address was found, so the
    // callback still runs once.
    self.onBack();
}

PostResult AppPerMonitoring::Commit(const std::string& body, const std::string& proxy) const {
    Request rq;
    rq.url = apiUrl;
    rq.postBody = &body;
    rq.proxy = proxy;
    rq.timeoutMs = timeout;
    return Perform(rq);
}

// Returns an address or "0", which stands for every failure: no service configured, a host name
// under two characters, a failed query or an answer without an IPv4 address.
std::string AppPerMonitoring::DnsRetryGet(const std::string& hostName) const {
    const std::string& base = snapshot_ ? dnsBase_ : FirstUtilState::apmDnsIp;
    if (base.empty()) return "0";
    if (hostName.size() < 2) return "0";
    Request rq;
    // "d?dn=" is appended directly, so the base has to end with a slash.
    rq.url = base + "d?dn=" + Encode(hostName);
    rq.timeoutMs = timeout;
    rq.keepBody = true;
    PostResult r = Perform(rq);
    if (!r.ok) {
        LogFailure("name-resolution query", rq.url, r);
        return "0";
    }
    std::string first = r.body.substr(0, r.body.find(';'));
    auto b = first.find_first_not_of(" \t\r\n");
    auto e = first.find_last_not_of(" \t\r\n");
    // A blank answer has no first character to start from and becomes empty, which the address
    // test then turns into "0".
    first = b == std::string::npos ? std::string() : first.substr(b, e - b + 1);
    return HasIPv4(first) ? first : "0";
}

void AppPerMonitoring::PostApmFail(const std::string& sendmsg, const std::string& retip,
                                   const std::string& err_msg) const {
    // An f_code of 0 switches the follow-up record off.
    if (f_code == 0) return;
    // Values are encoded, so "&" only ever starts a field: the failed record's type and text are
    // exactly the values of its code and code_msg fields.
    std::string body = sendmsg;
    std::size_t b = 0, e = 0;
    if (FindField(body, "code", b, e)) body.replace(b, e - b, std::to_string(f_code));
    // Searched anew because the new code may differ in length from the old one and shift what
    // follows. The text is encoded so that an "&" in it can't start a field.
    if (FindField(body, "code_msg", b, e)) body.replace(b, e - b, Encode(err_msg));
    PostResult r = Commit(body, retip + ":" + std::to_string(proxyPort));
    if (!r.ok) LogFailure("follow-up record through proxy to", apiUrl, r);
}

bool AppPerMonitoring::WaitIdle(std::chrono::milliseconds limit) { return Worker::Get().WaitIdle(limit); }

int AppPerMonitoring::Pending() { return Worker::Get().Pending(); }

void AppPerMonitoring::ResetStatics() {
    TelemetryClock::Now = nullptr;
    // Back to the defaults first; the settings below then replace only the values that are
    // configured.
    Inst = AppPerMonitoring();
    if (engine::BuildSettings::Has("telemetry.timeoutMs"))
        Inst.timeout = static_cast<int>(engine::BuildSettings::GetInt("telemetry.timeoutMs"));
    if (engine::BuildSettings::Has("telemetry.proxyPort"))
        Inst.proxyPort = static_cast<int>(engine::BuildSettings::GetInt("telemetry.proxyPort"));
}

KZ9_STATIC_RESET(AppPerMonitoring) {
    // Gives records already queued up to 30 seconds to finish before the shared instance is
    // replaced.
    AppPerMonitoring::WaitIdle(std::chrono::seconds(30));
    AppPerMonitoring::ResetStatics();
}

}  // namespace kz9
