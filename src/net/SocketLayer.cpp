/*
 * Drives one TCP connection on behalf of the main thread. Connect resolves the host and starts an
 * asynchronous connect, whose completion on the I/O thread sets the connectback flags for the
 * caller to poll. Sends are posted to that thread and leave through a queue in Conn, while Receive
 * reads the descriptor directly without waiting. Shared holds the flags and identifies the current
 * Conn, so completions of a closed or replaced connection can be told apart and ignored. Connect,
 * Receive and the sends turn exceptions into flags and SendAPM records.
 */
#include "net/SocketLayer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>
#include <system_error>

#include "engine/console/Console.h"
#include "net/NetIo.h"
#include "base/Log.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace kz9 {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

void DefaultRecordSink(const std::string& text, int type, bool isRepeat) {
    FirstRecordMsg::Error(text, type, isRepeat);
}
// Atomic because records are sent from both the main thread and the I/O thread while SetRecordSink
// may replace the function.
std::atomic<SocketLayer::RecordFn> gRecordSink{&DefaultRecordSink};

// The debug log on the main thread; Log is not made for other threads, so the I/O thread's one line
// goes to the console, which is.
void Debug(const std::string& text) { Log::Debug(text); }
void DebugFromIoThread(const std::string& text) { engine::Console::Info(text); }

// C++ errors carry no stack trace; the record names the place instead.
std::string At(const char* where) { return std::string("   at kz9::SocketLayer::") + where; }

// The error's own text, without the source location that boost's what() appends.
std::string Message(const std::exception& e) {
    if (auto* b = dynamic_cast<const boost::system::system_error*>(&e)) return b->code().message();
    if (auto* s = dynamic_cast<const std::system_error*>(&e)) return s->code().message();
    return e.what();
}

// For example, "Receive1==", "Connection reset by peer" and "104   at kz9::SocketLayer::Receive"
// give "Receive1==Message:Connection reset by peer Stack:104   at kz9::SocketLayer::Receive".
std::string Record(const std::string& prefix, const std::string& message, const std::string& stack) {
    return prefix + "Message:" + message + " Stack:" + stack;
}

// Owns its bytes, because asio only refers to a buffer and needs it unchanged until the write
// completes.
struct SendItem {
    std::vector<std::uint8_t> data;
    std::shared_ptr<std::promise<error_code>> done;  // set for blocking sends
};

}  // namespace

// Owned jointly by the SocketLayer and its pending completions, so a completion that runs after
// the SocketLayer is gone still finds valid flags.
struct SocketLayer::Shared {
    std::atomic<bool> sockException{false};
    std::atomic<bool> connectback{false};
    std::atomic<bool> connectbackResult{false};
    // The current attempt's socket. A completion checks it and writes the flags under `lock`, and
    // Connect/Close change it under the same lock, so a late completion of an earlier attempt can
    // never mark a newer one as finished.
    std::mutex lock;
    // Only compared, never dereferenced. A completion holds its own Conn while comparing, so that
    // address cannot have been reused by a newer connection.
    const Conn* current = nullptr;
    // The answer can be outdated once the lock is released; ConnectCallback therefore compares
    // again under the lock before it writes the flags.
    bool IsCurrent(const Conn* c) {
        std::lock_guard g(lock);
        return current == c;
    }
    void SetCurrent(const Conn* c) {
        std::lock_guard g(lock);
        current = c;
    }
};

struct SocketLayer::Conn {
    // Constructing the socket with a protocol opens it at once and throws on failure. This gives a
    // valid descriptor, on which options can be set before connecting.
    Conn(asio::io_context& io, const tcp& protocol) : sock(io, protocol), fd(sock.native_handle()),
                                                      family(protocol == tcp::v6() ? 6 : 4) {}
    tcp::socket sock;  // touched by the I/O thread only after the connect began
    int fd;            // the main thread's reads and polls go straight to the descriptor
    int family;
    std::atomic<bool> connected{false};
    // I/O thread only.
    std::deque<SendItem> queue;  // the front is in flight while writing
    // True from the start of a write until the queue runs empty or fails. While it is set, the
    // front item must not be removed except by the write's completion.
    bool writing = false;
    // Tells the completion of a write in flight to fail the remaining items instead of sending
    // them.
    bool closing = false;
};

namespace {

using Conn = SocketLayer::Conn;
using Shared = SocketLayer::Shared;

// Zero-wait readability poll: 1 readable, 0 not, -1 error.
int PollReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, 0);
    if (r < 0) return -1;
    // Hang-up and error count as readable, because a read would then return at once and reveal the
    // state.
    return (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) ? 1 : 0;
}

// Returns -1 on failure, which keeps an error distinct from 0, "nothing to read".
int Available(int fd) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) return -1;
    return n;
}

// A readable socket with no bytes means end of stream. If the peer closed but 10 bytes are still
// unread, Available gives 10 and the connection counts as open until they are read.
bool PeerClosed(int fd) { return PollReadable(fd) == 1 && Available(fd) == 0; }

// Values copied when the attempt starts, so the completion on the I/O thread need not read
// SocketLayer fields that the main thread may be changing.
struct ConnectContext {
    std::string host;
    int port;
    bool isbgp;
    std::uint8_t type;
};

void MarkConnectFailed(Shared& s) {
    // The result is written before connectback, so a caller that sees connectback set finds the
    // result of this attempt.
    s.connectbackResult = false;
    s.connectback = true;
}

void ReportConnectFailure(const ConnectContext& c, const std::string& message, const std::string& stack,
                          const char* prefix = "") {
    SocketLayer::SendAPM(Record(prefix, message, stack), MsgType::SocketConnectException, false);
    // Such a connection gets a second record of its own type, carrying host and port, in addition
    // to the general one.
    if (c.isbgp)
        SocketLayer::SendAPM(std::string(prefix) + "Host:" + c.host + " port:" + std::to_string(c.port) +
                                 " msg:" + stack,
                             MsgType::ConnectBgpFail, false);
}

void ConnectCallback(const std::shared_ptr<Shared>& s, const std::shared_ptr<Conn>& conn,
                     const ConnectContext& c, const error_code& ec) {
    if (!s->IsCurrent(conn.get())) return;  // closed or replaced since
    // Close changes the current connection before it closes the socket, so the abort it causes
    // already ends at the check above. An abort that gets here is recorded but leaves the flags
    // alone.
    if (ec == asio::error::operation_aborted) {
        ReportConnectFailure(c, ec.message(), At("ConnectCallback"), "ObjectDisposedException");
        return;
    }
    bool ok = false;
    std::string failure;
    try {
        if (ec) throw boost::system::system_error(ec);
        std::ostringstream remote;
        // remote_endpoint() throws if the peer has already gone again, which turns an apparently
        // successful connect into a failed one.
        remote << conn->sock.remote_endpoint();
        DebugFromIoThread("Socket sucessfully connected to\xEF\xBC\x9A" + remote.str() + ",type:" + std::to_string(c.type));
        ok = true;
    } catch (const std::exception& e) {
        failure = ec ? ec.message() : Message(e);
    }
    if (!ok) ReportConnectFailure(c, failure, At("ConnectCallback"));
    {
        // Logging and recording are finished before the lock is taken, so the main thread never
        // waits on them in Connect or Close.
        std::lock_guard g(s->lock);
        if (s->current != conn.get()) return;  // a new attempt began meanwhile: this one is void
        if (ok) {
            // Set before connectback, so a caller that reacts to the flag can send right away.
            conn->connected = true;
            s->connectbackResult = true;
            s->connectback = true;
        } else {
            MarkConnectFailed(*s);
        }
    }
}

void WriteNext(const std::shared_ptr<Shared>& s, const std::shared_ptr<Conn>& conn);

// Answers each waiting promise, so that a blocking SendBytes wakes up with the error. Must run
// only when no write is in flight, since clearing the queue frees the buffers.
void FailQueue(Conn& conn, const error_code& ec) {
    for (auto& item : conn.queue)
        if (item.done) item.done->set_value(ec);
    conn.queue.clear();
    conn.writing = false;
}

void SendCallback(const std::shared_ptr<Shared>& s, const std::shared_ptr<Conn>& conn, const error_code& ec) {
    SendItem item = std::move(conn->queue.front());  // the write is over: its buffer may go
    conn->queue.pop_front();
    // The finished write reports its own outcome first, even if the connection is being closed.
    if (item.done) item.done->set_value(ec);
    if (conn->closing) return FailQueue(*conn, asio::error::operation_aborted);
    if (ec) {
        // A write failing on a socket that was replaced is no failure of the current connection.
        if (s->IsCurrent(conn.get()) && ec != asio::error::operation_aborted) {
            conn->connected = false;
            // A blocking send receives the error through its promise and records it itself;
            // recording it here too would report one failure twice.
            if (!item.done)
                SocketLayer::SendAPM(Record("SendCallback1==", ec.message(),
                                            std::to_string(ec.value()) + At("SendCallback")),
                                     MsgType::SocketSendException, false);
            s->sockException = true;
        }
        // The failed write may have put part of a frame on the wire, so anything sent after it
        // would be misread by the peer. The waiting frames fail with it.
        return FailQueue(*conn, ec);
    }
    if (conn->queue.empty())
        conn->writing = false;
    else
        WriteNext(s, conn);
}

void WriteNext(const std::shared_ptr<Shared>& s, const std::shared_ptr<Conn>& conn) {
    conn->writing = true;
    // A reference into the deque stays valid while Enqueue appends behind it, so the buffer handed
    // to asio does not move during the write.
    const auto& data = conn->queue.front().data;
    try {
        // The captured s and conn keep the flags, the socket and the queue alive until the
        // completion has run.
        asio::async_write(conn->sock, asio::buffer(data),
                          [s, conn](const error_code& ec, std::size_t) { SendCallback(s, conn, ec); });
    } catch (const std::exception& e) {
        SocketLayer::SendAPM(Record("SendCallback2==", Message(e), At("SendCallback")),
                             MsgType::SocketSendException, false);
        s->sockException = true;
        FailQueue(*conn, asio::error::fault);
    }
}

// On the I/O thread: all writes of one socket go out from one queue, so frames never interleave.
void Enqueue(const std::shared_ptr<Shared>& s, const std::shared_ptr<Conn>& conn, SendItem item) {
    if (!s->IsCurrent(conn.get())) {
        // The connection was closed or replaced between posting and running. The promise still
        // needs an answer, or a blocking sender would go on waiting.
        if (item.done) item.done->set_value(asio::error::operation_aborted);
        return;
    }
    conn->queue.push_back(std::move(item));
    // If frame B arrives while A is being written, it only joins the queue; SendCallback removes A
    // and then starts B.
    if (!conn->writing) WriteNext(s, conn);
}

// Runs on the I/O thread, which alone may touch the socket and queue by now. The order is
// shutdown, close, then release of queued sends.
void CloseSteps(const std::shared_ptr<Conn>& conn) {
    auto record = [](const char* prefix, const std::string& message) {
        SocketLayer::SendAPM(Record(prefix, message, At("Close")), MsgType::SocketCloseException, false);
    };
    // Each step has its own guard so that one failure does not stop the next.
    try {
        error_code ec;
        // A peer that already went away leaves nothing to shut down.
        if (conn->connected) conn->sock.shutdown(tcp::socket::shutdown_both, ec);
        if (ec && ec != asio::error::not_connected) record("Shutdown==", ec.message());
    } catch (const std::exception& e) {
        record("Shutdown==", e.what());
    }
    conn->connected = false;  // disconnected, not for reuse
    try {
        error_code ec;
        // Closing cancels a pending connect or write, whose completion then arrives with
        // operation_aborted.
        conn->sock.close(ec);
        if (ec) record("Close==", ec.message());
    } catch (const std::exception& e) {
        record("Close==", e.what());
    }
    try {
        // A write in flight still owns its buffer; its completion empties the queue.
        conn->closing = true;
        // With a write in flight the queue must stay, because asio still reads from the front
        // item; SendCallback sees closing and clears the rest.
        if (!conn->writing) FailQueue(*conn, asio::error::operation_aborted);
    } catch (const std::exception& e) {
        record("Dispose==", e.what());
    }
}

}  // namespace

// Both lookups are static, so replacing one affects all connections. By default they are the same
// function, so a name that fails is looked up twice and can leave two records.
SocketLayer::HostLookup SocketLayer::GetHostEntry = &SocketLayer::SystemLookup;
SocketLayer::HostLookup SocketLayer::GetHostAddresses = &SocketLayer::SystemLookup;

SocketLayer::SocketLayer() : SocketLayer(std::make_shared<Shared>()) {}

// The references bind to atomics inside shared before it is moved into shared_. This needs shared_
// to be declared after them, as members are initialised in declaration order.
SocketLayer::SocketLayer(std::shared_ptr<Shared> shared)
    : IsSockeException(shared->sockException),
      connectback(shared->connectback),
      connectbackResult(shared->connectbackResult),
      shared_(std::move(shared)) {}

// Does not wait: the posted close holds the Conn and finishes after this object is gone.
SocketLayer::~SocketLayer() { Close(); }

bool SocketLayer::HasClient() const { return client_ != nullptr; }

int SocketLayer::ClientFamily() const { return client_ ? client_->family : 0; }

// Reads only the stored flag, so a close by the peer that no call has noticed yet still shows as
// connected.
bool SocketLayer::ConnectedSimple() const { return client_ && client_->connected.load(); }

// Also asks the system about the descriptor, which costs up to two calls but notices a close by
// the peer. The first test guards the access to client_.
bool SocketLayer::Connected() const { return ConnectedSimple() && !PeerClosed(client_->fd); }

void SocketLayer::FailConnect(const std::string& message, const std::string& stack) {
    ReportConnectFailure({serverHost, serverPort, _isbgp, SocketNameType}, message, stack);
    MarkConnectFailed(*shared_);
}

void SocketLayer::Connect(const std::string& host, int port, bool isbgp) {
    try {
        // Detaches the previous attempt first, so its late completion can no longer touch the
        // flags of this one.
        Close();
        Debug("Connect Socket host:" + host + ", port:" + std::to_string(port) +
              ",type:" + std::to_string(SocketNameType));
        serverHost = host;
        serverPort = port;
        _isbgp = isbgp;
        int family = 6;
        // Name resolution is synchronous: a slow lookup holds up the calling thread until it
        // returns.
        auto ep = MakeEndPoint(host, port, family);
        if (!ep) {
            // MakeEndPoint has already recorded the failed lookup, so only the flags are set here.
            MarkConnectFailed(*shared_);
            return;
        }
        if (isbgp) SendAPM("1", MsgType::EnterBgp, false);
        // Checked before the cast to unsigned short below, where 65536 would silently become port
        // 0.
        if (port < 0 || port > 65535)
            throw std::out_of_range("port " + std::to_string(port) + " is outside 0..65535");
        // The socket must be opened for the address family that was resolved, or the connect would
        // fail.
        auto conn = std::make_shared<Conn>(net::IoContext(), family == 4 ? tcp::v4() : tcp::v6());
        const int timeoutMs = std::max(ReceiveTimeout, 0);  // 0: no time-out
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(conn->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(conn->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Without Nagle's algorithm small frames go out at once instead of waiting for earlier
        // data to be acknowledged.
        if (!isSupportNagle) conn->sock.set_option(tcp::no_delay(true));
        client_ = conn;
        // Must come before async_connect: the completion can run on the other thread immediately
        // and would ignore itself if it were not yet current.
        shared_->SetCurrent(conn.get());
        Debug("Socket BeginConnect\xE5\x87\x86\xE5\xA4\x87\xE8\xBF\x9E\xE6\x8E\xA5,type:" +
              std::to_string(SocketNameType));
        tcp::endpoint endpoint(asio::ip::make_address(ep->address), static_cast<unsigned short>(port));
        conn->sock.async_connect(endpoint, [s = shared_, conn, c = ConnectContext{host, port, isbgp, SocketNameType}](
                                               const error_code& ec) { ConnectCallback(s, conn, c, ec); });
        Debug("Socket BeginConnect\xE5\xBC\x80\xE5\xA7\x8B\xE8\xBF\x9E\xE6\x8E\xA5");
    } catch (const std::exception& e) {
        FailConnect(Message(e), At("Connect"));
    }
}

// Returns 0 for nothing waiting, a closed peer and an error alike; the caller tells them apart by
// IsSockeException, which stays unset when there is merely nothing to read.
int SocketLayer::Receive(std::uint8_t* buffer, std::size_t size) {
    try {
        if (!client_ || !client_->connected || size == 0) return 0;
        const int fd = client_->fd;
        // A zero-wait read stands for the readability poll: nothing waiting gives EAGAIN, and a
        // readable socket with nothing to read gives 0, the peer's close (no record).
        ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            // Leaves the connected flag as it is; Connected() detects the close by polling.
            IsSockeException = true;
            return 0;
        }
        // Saved at once, because the poll and ioctl below may overwrite errno.
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
        // A pending socket error: readable with nothing available still counts as the peer's close.
        if (PollReadable(fd) == 1 && Available(fd) == 0) {
            IsSockeException = true;
            return 0;
        }
        throw std::system_error(err, std::generic_category());
    } catch (const std::system_error& e) {
        // Later calls now return at the first check, so a broken socket is recorded once rather
        // than on each poll.
        if (client_) client_->connected = false;
        SendAPM(Record("Receive1==", e.code().message(), std::to_string(e.code().value()) + At("Receive")),
                MsgType::SocketReceiveException, false);
        IsSockeException = true;
    } catch (const std::exception& e) {
        SendAPM(Record("Receive2==", Message(e), At("Receive")), MsgType::SocketReceiveException, false);
        IsSockeException = true;
    }
    return 0;
}

void SocketLayer::SendBytesAsync(std::span<const std::uint8_t> buffer) {
    if (!Connected()) return;
    try {
        // The bytes are copied, since the caller's span may be gone before the I/O thread gets to
        // them. A failure there shows up only in the flag and the record, not to this caller.
        asio::post(net::IoContext(), [s = shared_, conn = client_,
                                      data = std::vector<std::uint8_t>(buffer.begin(), buffer.end())]() mutable {
            Enqueue(s, conn, SendItem{std::move(data), nullptr});
        });
    } catch (const std::exception& e) {
        ReportSendError("SendBytesAsync", e);
    }
}

// Blocks the caller until the write is finished, fails or times out. It must not be called on the
// I/O thread, which has to perform the write being waited for.
void SocketLayer::SendBytes(std::span<const std::uint8_t> buffer) {
    if (!Connected()) return;
    try {
        auto done = std::make_shared<std::promise<error_code>>();
        auto result = done->get_future();
        asio::post(net::IoContext(), [s = shared_, conn = client_, done,
                                      data = std::vector<std::uint8_t>(buffer.begin(), buffer.end())]() mutable {
            Enqueue(s, conn, SendItem{std::move(data), std::move(done)});
        });
        // A time-out of 0 or less means none: wait for the write to finish.
        error_code ec = asio::error::timed_out;
        if (ReceiveTimeout <= 0) result.wait();
        if (ReceiveTimeout <= 0 ||
            result.wait_for(std::chrono::milliseconds(ReceiveTimeout)) == std::future_status::ready)
            ec = result.get();
        if (ec) throw boost::system::system_error(ec);
    } catch (const std::exception& e) {
        ReportSendError("SendBytes", e);
    }
}

// A socket error gives "<place>1==" with its code before the stack, any other error "<place>2==".
void SocketLayer::ReportSendError(const char* place, const std::exception& e) {
    int code = 0;
    if (auto* b = dynamic_cast<const boost::system::system_error*>(&e)) code = b->code().value();
    if (auto* c = dynamic_cast<const std::system_error*>(&e)) code = c->code().value();
    const std::string prefix = std::string(place) + (code ? "1==" : "2==");
    SendAPM(Record(prefix, Message(e), (code ? std::to_string(code) : std::string()) + At(place)),
            MsgType::SocketSendException, false);
    // Set for a time-out as well, so a slow blocking send marks the connection as broken.
    IsSockeException = true;
}

void SocketLayer::Close() {
    // Makes repeated calls harmless, including the one from the destructor after an explicit
    // Close.
    if (!client_) return;
    Debug("Socket Close,type:" + std::to_string(SocketNameType));
    // client_ is emptied before the close is posted, so the main thread can no longer read from a
    // descriptor that the I/O thread is closing. The three flags keep their values.
    std::shared_ptr<Conn> conn = std::move(client_);
    client_.reset();
    shared_->SetCurrent(nullptr);
    try {
        asio::post(net::IoContext(), [conn] { CloseSteps(conn); });
    } catch (const std::exception& e) {
        SendAPM(Record("Close==", e.what(), At("Close")), MsgType::SocketCloseException, false);
    }
}

std::optional<SocketLayer::EndPoint> SocketLayer::MakeEndPoint(const std::string& hostStr, int port, int& family) {
    auto address = ResolveAddress(hostStr);
    if (!address) {
        SendAPM("\xE5\x9F\x9F\xE5\x90\x8D\xE8\xA7\xA3\xE6\x9E\x90\xE4\xB8\x8D\xE5\x87\xBAIP", MsgType::GetHostAddresses,
                false);
        family = 6;
        return std::nullopt;
    }
    // Derived from the address text, so a replaced lookup must return numeric addresses;
    // make_address throws on anything else.
    family = asio::ip::make_address(*address).is_v4() ? 4 : 6;
    return EndPoint{*address, port, family};
}

std::optional<std::string> SocketLayer::ResolveAddress(const std::string& hostStr) {
    error_code ec;
    // A numeric address needs no lookup and comes back in normal form, for example
    // "0:0:0:0:0:0:0:1" as "::1".
    auto literal = asio::ip::make_address(hostStr, ec);
    if (!ec) return literal.to_string();
    return ResolveAddress1(hostStr);
}

// Takes the first address of the first lookup that yields one. An exception is recorded and an
// empty list is passed over silently; either way the second lookup gets its turn.
std::optional<std::string> SocketLayer::ResolveAddress1(const std::string& hostStr) {
    auto record = [&](const char* what, const std::exception& e) {
        SendAPM(std::string(what) + "==hostStr:" + hostStr + " Message:" + e.what() + " Stack:" + At("ResolveAddress1"),
                MsgType::GetHostAddresses, false);
    };
    try {
        auto list = GetHostEntry(hostStr);
        if (!list.empty()) return list.front();
    } catch (const std::exception& e) {
        record("GetHostEntry", e);
    }
    try {
        auto list = GetHostAddresses(hostStr);
        if (!list.empty()) return list.front();
    } catch (const std::exception& e) {
        record("GetHostAddresses", e);
    }
    return std::nullopt;
}

std::vector<std::string> SocketLayer::SystemLookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
        // For EAI_SYSTEM the actual reason is in errno; the other codes have their own texts.
        std::string text = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        throw std::runtime_error(text + " (" + host + ")");
    }
    std::vector<std::string> out;
    for (addrinfo* a = res; a; a = a->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        const void* src = a->ai_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                                                  : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && ::inet_ntop(a->ai_family, src, buf, sizeof buf)) {
            // Drops repeated addresses but keeps the resolver's order, which matters because
            // callers use the first one.
            if (std::find(out.begin(), out.end(), buf) == out.end()) out.emplace_back(buf);
        }
    }
    ::freeaddrinfo(res);
    return out;
}

// Called from both threads, so a sink must cope with calls from the I/O thread. Switching
// IsSendApm off silences the records only; the status flags are still set.
void SocketLayer::SendAPM(const std::string& recordMsg, int msgType, bool isRepeat) {
    if (!IsSendApm) return;
    gRecordSink.load()(recordMsg, msgType, isRepeat);
}

// Passing null restores the default, so SendAPM always has a function to call.
void SocketLayer::SetRecordSink(RecordFn sink) { gRecordSink = sink ? sink : &DefaultRecordSink; }

}  // namespace kz9
