#pragma once
// Posts one telemetry record as an HTTP form post on a worker thread (one post at a time, in the
// order started). When the telemetry host does not resolve, it asks the HTTP name-resolution
// service for an address, re-sends the record through that address as HTTP proxy, then posts a
// follow-up record (type f_code) with the resolution details.
//
// String values are percent-encoded in the body, so a text holding "&" or "=" cannot change the
// fields the service sees.
#include <chrono>
#include <functional>
#include <string>

namespace kz9 {

// How a post or query ended.
struct PostResult {
    bool ok = false;
    std::string status;   // "Success", "NameResolutionFailure", "Timeout", "ConnectFailure", ...
    std::string message;  // the transport's or the server's error text
    long httpStatus = 0;
    std::string body;     // the answer (name-resolution queries keep it)
};

class AppPerMonitoring {
public:
    static AppPerMonitoring Inst;

    int server_id = 0;
    std::string uid;
    long long log_time = 0;  // seconds since 1970-01-01 UTC; set by the first PostUri, then kept
    int code = 0;
    std::string code_msg;
    std::string did, device, device_name, game_version, os, os_version, Mno, Nm, channel, geo;
    int f_code = 0;
    std::string apiUrl;
    int timeout = 5000;  // milliseconds
    int proxyPort = 80;  // port of a resolved address used as proxy
    // Called once when a post ends, from the worker; FirstRecordMsg::APMBack unless replaced.
    std::function<void()> onBack;

    // Builds the body now, then posts it on the worker.
    void Run();
    // The body: "&server_id=..&uid=..&log_time=..&code=..&code_msg=..&did=..." (fixed order).
    std::string PostUri();

    // Worker side; callable directly (they block). `proxy` is "" for a direct connection (never the
    // system proxy) or "host:port".
    PostResult Commit(const std::string& body, const std::string& proxy) const;
    // The first address of the name-resolution service's answer, or "0".
    std::string DnsRetryGet(const std::string& hostName) const;
    // The follow-up record: `sendmsg` with its type and text replaced by f_code and err_msg, posted
    // through `retip` as proxy.
    void PostApmFail(const std::string& sendmsg, const std::string& retip, const std::string& err_msg) const;

    // Waits until every started post has ended; false when `limit` passed first.
    static bool WaitIdle(std::chrono::milliseconds limit);
    // Posts started and not yet ended.
    static int Pending();
    // Fresh fields and settings (tests).
    static void ResetStatics();

    // Form encoding of a value (RFC 3986 unreserved characters kept, the rest as %XX).
    static std::string Encode(const std::string& value);
    // The IPv4 test used on the service's answer (unanchored).
    static bool HasIPv4(const std::string& text);

private:
    struct Job;
    static void Execute(const Job& job);
    // A started post reads the name-resolution base captured with it, not FirstUtil's current one.
    bool snapshot_ = false;
    std::string dnsBase_;
};

}  // namespace kz9
