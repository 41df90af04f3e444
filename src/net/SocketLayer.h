#pragma once
// One TCP client connection to a game server. Connect and send complete on the shared I/O thread,
// which only writes the three status flags below and queues telemetry records; reads are zero-wait
// polls from the main thread. Every failure is caught here, recorded, and becomes a flag or a zero.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kz9 {

class SocketLayer {
public:
    SocketLayer();
    ~SocketLayer();  // closes
    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    // ---- state (main thread unless noted) ----
    std::string serverHost;
    int serverPort = 0;
    // Written by the I/O thread's completions, read and cleared by the owner.
    std::atomic<bool>& IsSockeException;
    std::atomic<bool>& connectback;
    std::atomic<bool>& connectbackResult;
    bool _isbgp = false;
    std::uint8_t SocketNameType = 0;
    int ReceiveTimeout = 5000;  // ms; receive and send time-out of a new socket
    bool isSupportNagle = false;
    static inline std::atomic<bool> IsSendApm{true};

    // What scripts see of the current socket (SocketLayer.client): a snapshot when read.
    struct Socket {
        bool Connected = false;
        int AddressFamily = 0;  // 4 or 6
    };

    bool Connected() const;        // socket connected and the peer has not closed
    bool ConnectedSimple() const;  // socket connected (no poll)
    bool HasClient() const;        // a socket exists (connecting or connected)
    int ClientFamily() const;      // 4 or 6 for the current socket, 0 without one

    // ---- operations ----
    void Connect(const std::string& host, int port, bool isbgp);
    void CheckConnectTimeout() {}  // the owner decides how long to wait for connectback
    // Reads what is waiting, at most `size` bytes; 0 when nothing was read.
    int Receive(std::uint8_t* buffer, std::size_t size);
    int Receive(std::vector<std::uint8_t>& buffer) { return Receive(buffer.data(), buffer.size()); }
    // Writes are queued on the I/O thread and go out whole and in call order.
    void SendBytesAsync(std::span<const std::uint8_t> buffer);
    // Blocks until the buffer is written, for at most ReceiveTimeout ms.
    void SendBytes(std::span<const std::uint8_t> buffer);
    void Close();

    // ---- name resolution ----
    struct EndPoint {
        std::string address;  // literal IPv4 or IPv6 text
        int port = 0;
        int family = 6;       // 4 or 6
    };
    // family is preset to 6 and becomes the address's own family on success.
    static std::optional<EndPoint> MakeEndPoint(const std::string& hostStr, int port, int& family);
    static std::optional<std::string> ResolveAddress(const std::string& hostStr);
    static std::optional<std::string> ResolveAddress1(const std::string& hostStr);
    // The system resolver's two look-ups (getaddrinfo); they throw std::runtime_error on failure.
    // Replaceable so tests can script the resolver's answers.
    using HostLookup = std::vector<std::string> (*)(const std::string& host);
    static HostLookup GetHostEntry;
    static HostLookup GetHostAddresses;
    static std::vector<std::string> SystemLookup(const std::string& host);

    // ---- telemetry ----
    static void SendAPM(const std::string& recordMsg, int msgType, bool isRepeat);
    // Where SendAPM's records go (FirstRecordMsg::Error by default); called from either thread.
    using RecordFn = void (*)(const std::string& text, int type, bool isRepeat);
    static void SetRecordSink(RecordFn sink);  // nullptr restores the default

    struct Conn;
    struct Shared;

private:
    explicit SocketLayer(std::shared_ptr<Shared> shared);
    void FailConnect(const std::string& message, const std::string& stack);
    void ReportSendError(const char* place, const std::exception& e);
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Conn> client_;
};

}  // namespace kz9
