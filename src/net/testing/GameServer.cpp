/*
 * Runs a framed TCP server on one background thread that drives an asio io_context. Each accepted
 * connection becomes a Session whose read loop gathers bytes, cuts them into frames and passes
 * these to OnFrame; answers go through Shape into the session's queue, which WriteNext empties one
 * piece at a time. The public methods post their work to the same thread, so sessions and split
 * settings need no lock. What callers read directly crosses threads through atomics, or through a
 * mutex for the received bodies.
 */
#include "net/testing/GameServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/console/Console.h"

namespace kz9::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr std::uint8_t kConnect = 2, kPing = 5, kPong = 6;

// The bytes of one write, with the pause to wait before they are sent.
struct Piece {
    std::vector<std::uint8_t> bytes;
    int delayMs = 0;
};

}  // namespace

struct GameServer::Impl {
    // Kept alive by the owner's set and by the shared_ptr each pending handler captures, so a
    // dropped session outlives its cancelled reads, writes and timer.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl& o, tcp::socket s) : owner(o), sock(std::move(s)), timer(sock.get_executor()) {}
        Impl& owner;
        tcp::socket sock;
        asio::steady_timer timer;
        std::vector<std::uint8_t> in;
        // One buffer is enough because the next read starts only from the previous read's handler.
        std::uint8_t chunk[16384];
        // The front piece stays here until its write completes, since asio refers to its bytes
        // without copying them; push_back on a deque leaves existing elements in place.
        std::deque<Piece> out;
        // Stays true through timer waits as well as writes, so Queue cannot start a second write
        // that would interleave with the first.
        bool writing = false;
        bool closed = false;

        void Read() {
            sock.async_read_some(asio::buffer(chunk), [self = shared_from_this()](const error_code& ec, std::size_t n) {
                if (self->closed) return;
                if (ec) return self->Drop();
                self->in.insert(self->in.end(), self->chunk, self->chunk + n);
                self->Cut();
                // A control frame handled inside Cut may have closed this session.
                if (!self->closed) self->Read();
            });
        }
        // Takes complete frames off the front of `in` and leaves a partial one for the next read.
        // With 00 03 05 61 62 00 buffered, len is 3, the body is 05 61 62, pos becomes 5 and the
        // last 00 waits for more bytes. A frame that closes the session ends the loop, so frames
        // behind it are ignored.
        void Cut() {
            std::size_t pos = 0;
            while (!closed && in.size() - pos >= 2) {
                std::size_t len = (std::size_t(in[pos]) << 8) | in[pos + 1];
                // The loop condition guarantees the two header bytes, so this subtraction cannot
                // wrap below zero.
                if (in.size() - pos - 2 < len) break;
                std::string body(in.begin() + long(pos) + 2, in.begin() + long(pos + 2 + len));
                pos += 2 + len;
                owner.OnFrame(*this, body);
            }
            in.erase(in.begin(), in.begin() + long(std::min(pos, in.size())));
        }
        void Queue(std::vector<Piece> pieces) {
            if (closed) return;
            for (auto& p : pieces) out.push_back(std::move(p));
            if (!writing) WriteNext();
        }
        void WriteNext() {
            if (closed || out.empty()) {
                writing = false;
                return;
            }
            writing = true;
            if (out.front().delayMs > 0) {
                timer.expires_after(std::chrono::milliseconds(out.front().delayMs));
                // Cleared so that the call made when the timer fires writes the piece instead of
                // waiting again.
                out.front().delayMs = 0;
                timer.async_wait([self = shared_from_this()](const error_code& ec) {
                    if (ec || self->closed) return;
                    self->WriteNext();
                });
                return;
            }
            asio::async_write(sock, asio::buffer(out.front().bytes),
                              [self = shared_from_this()](const error_code& ec, std::size_t n) {
                                  if (self->closed) return;
                                  if (ec) return self->Drop();
                                  self->owner.self.bytesSent_ += n;
                                  self->out.pop_front();
                                  self->WriteNext();
                              });
        }
        // Linger with zero time-out makes the close in Drop send RST, so it must be set
        // beforehand; shutdown sends FIN instead. Pieces still waiting in `out` are not sent in
        // either case.
        void Close(bool reset) {
            if (closed) return;
            error_code ec;
            if (reset)
                sock.set_option(asio::socket_base::linger(true, 0), ec);
            else
                sock.shutdown(tcp::socket::shutdown_both, ec);
            Drop();
        }
        // Runs its body once per session, which keeps connections_ balanced with Accept. Erasing
        // from the set may release the set's last reference, so the caller must hold its own:
        // handlers do through `self`, loops through their copy of the set.
        void Drop() {
            if (closed) return;
            closed = true;
            error_code ec;
            timer.cancel();
            sock.close(ec);  // pending writes still own their buffers in `out`
            owner.sessions.erase(shared_from_this());
            --owner.self.connections_;
        }
    };

    // Sets up on the caller's thread and starts the server thread last, so a failure throws before
    // there is a thread to join. Each step is skipped after an error, which keeps the first one
    // for the message.
    Impl(GameServer& s, const std::string& address, int port)
        : self(s), work(asio::make_work_guard(io)), acceptor(io) {
        error_code ec;
        auto addr = asio::ip::make_address(address, ec);
        if (ec) throw std::runtime_error("game server: bad bind address \"" + address + "\"");
        tcp::endpoint ep(addr, static_cast<unsigned short>(port));
        acceptor.open(ep.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(ep, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            throw std::runtime_error("game server: cannot listen on " + address + " port " + std::to_string(port) +
                                     ": " + ec.message());
        // Asks the socket, because port 0 lets the system choose.
        boundPort = acceptor.local_endpoint().port();
        Accept();
        thread = std::thread([this] { io.run(); });
    }
    // Closing is posted because the acceptor and sessions belong to the server thread. Releasing
    // `work` lets io.run() return once nothing is outstanding, and join waits for that.
    ~Impl() {
        asio::post(io, [this] {
            error_code ec;
            acceptor.close(ec);
            // Drop erases from `sessions`, so the loop walks a copy.
            auto all = sessions;
            for (auto& s : all) s->Drop();
            work.reset();
        });
        thread.join();
    }

    void Accept() {
        acceptor.async_accept([this](const error_code& ec, tcp::socket sock) {
            if (ec) return;  // closed
            error_code ignored;
            // Without this, Nagle's algorithm could hold back small pieces and merge them, undoing
            // the cuts.
            sock.set_option(tcp::no_delay(true), ignored);
            auto session = std::make_shared<Session>(*this, std::move(sock));
            sessions.insert(session);
            ++self.accepted_;
            ++self.connections_;
            session->Read();
            Accept();
        });
    }

    // Offsets count from the length header, so 1 cuts between its two bytes. For a 10-byte frame,
    // offsets 3, 7, 3 and 12 sort and reduce to 3, 7, 12; 12 lies past the end and is skipped,
    // leaving pieces of 3, 4 and 3 bytes. The first has no delay, the others pieceDelayMs.
    std::vector<Piece> Shape(std::vector<std::uint8_t> frame) {
        std::vector<std::size_t> cuts;
        if (randomSplit && frame.size() > 1) {
            // Cuts from 1 to size - 1 leave bytes on both sides. Draws may coincide, so one to
            // three of them give two to four pieces.
            std::uniform_int_distribution<std::size_t> count(1, 3), at(1, frame.size() - 1);
            for (std::size_t i = count(rng); i > 0; --i) cuts.push_back(at(rng));
        } else {
            cuts = splitPoints;
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<Piece> pieces;
        std::size_t from = 0;
        for (std::size_t c : cuts) {
            if (c <= from || c >= frame.size()) continue;
            pieces.push_back({{frame.begin() + long(from), frame.begin() + long(c)}, pieces.empty() ? 0 : pieceDelayMs});
            from = c;
        }
        pieces.push_back({{frame.begin() + long(from), frame.end()}, pieces.empty() ? 0 : pieceDelayMs});
        return pieces;
    }

    // A null `to` means every connection. The bytes go as a single piece, so split settings don't
    // apply.
    void Send(Session* to, const std::vector<std::uint8_t>& bytes) {
        if (to) return to->Queue({{bytes, 0}});
        ToAll(bytes, false);
    }

    void ToAll(const std::vector<std::uint8_t>& bytes, bool shaped) {
        // Shape runs per session, so random cuts differ between connections. Queue only starts
        // asynchronous work and never drops a session, so the set is stable during the loop.
        for (auto& s : sessions) s->Queue(shaped ? Shape(bytes) : std::vector<Piece>{{bytes, 0}});
    }

    void OnFrame(Session& s, const std::string& body) {
        {
            std::lock_guard lock(self.receivedMutex_);
            self.received_.push_back(body);
        }
        // An empty body has no kind byte; it is recorded but gets no answer.
        if (body.empty()) return;
        const auto kind = static_cast<std::uint8_t>(body[0]);
        std::string_view payload = std::string_view(body).substr(1);
        if (kind == KindControl) return RunCommand(std::string(payload), &s);
        if (kind == kConnect)
            return s.Queue(Shape(Frame(kConnect, payload.starts_with("reconnect") ? "reconnected" : "connected")));
        if (kind == kPing) return s.Queue(Shape(Frame(kPong, payload)));
        s.Queue(Shape(FrameOfBody(body)));
    }

    // Commands in a frame act on the connection that sent them; those from C++ on every connection.
    void RunCommand(const std::string& text, Session* from = nullptr) {
        std::istringstream in(text);
        std::string verb;
        in >> verb;
        if (verb == "split") {
            std::string first;
            in >> first;
            randomSplit = false;
            splitPoints.clear();
            if (first == "random") {
                // A bare "split random" leaves nothing to extract, so the seed stays 1.
                std::uint32_t seed = 1;
                in >> seed;
                randomSplit = true;
                rng.seed(seed);
            } else if (first != "off" && !first.empty()) {
                // The first offset has already been read from `in`, so it is put back in front of
                // the rest; reading stops at the first word that isn't a number.
                std::istringstream all(first + " " + std::string(std::istreambuf_iterator<char>(in), {}));
                std::size_t p;
                while (all >> p) splitPoints.push_back(p);
            }
        } else if (verb == "delay") {
            in >> pieceDelayMs;
        } else if (verb == "close" || verb == "reset") {
            if (from) return from->Close(verb == "reset");
            auto all = sessions;
            for (auto& s : all) s->Close(verb == "reset");
        } else if (verb == "badlength") {
            std::vector<std::uint8_t> bad{0xFF, 0xFF};
            bad.resize(12, 0x03);
            Send(from, bad);
        } else if (verb == "burst") {
            int count = 0, size = 16;
            in >> count >> size;
            // At least one byte for the kind, at most what the two-byte length can express.
            size = std::clamp(size, 1, 65535);
            std::vector<std::uint8_t> bytes;
            bytes.reserve(std::size_t(std::max(count, 0)) * std::size_t(size + 2));
            // With size 5, frame 258 is 00 05 03 00 00 01 02: length, kind, then the count. Larger
            // bodies are filled up with 0x5A.
            for (int i = 0; i < count; ++i) {
                bytes.push_back(std::uint8_t(size >> 8));
                bytes.push_back(std::uint8_t(size));
                std::size_t at = bytes.size();
                bytes.resize(at + std::size_t(size), 0x5A);
                bytes[at] = 3;
                if (size >= 5)
                    for (int b = 0; b < 4; ++b) bytes[at + 1 + std::size_t(b)] = std::uint8_t(std::uint32_t(i) >> (24 - 8 * b));
            }
            Send(from, bytes);
        } else {
            engine::Console::Warning("game server: unknown command \"" + text + "\"");
        }
    }

    GameServer& self;
    // Declared before `work`, `acceptor` and `sessions`, which depend on it: it is built before
    // them and destroyed after them.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    tcp::acceptor acceptor;
    std::thread thread;
    int boundPort = 0;
    std::set<std::shared_ptr<Session>> sessions;  // server thread only
    std::vector<std::size_t> splitPoints;
    bool randomSplit = false;
    std::mt19937 rng{1};
    // Copied into pieces as they are shaped, so a change doesn't affect those already queued.
    int pieceDelayMs = 2;
};

GameServer::GameServer(const std::string& bindAddress, int port) : address_(bindAddress) {
    // Created in the body, once the counters and mutex exist, because the server thread may use
    // them immediately.
    impl_ = std::make_unique<Impl>(*this, bindAddress, port);
    port_ = impl_->boundPort;
}

// Joins the server thread while the counters and received_ still exist; they are declared after
// impl_ and would otherwise be destroyed first.
GameServer::~GameServer() { impl_.reset(); }

void GameServer::Command(const std::string& text) {
    asio::post(impl_->io, [this, text] { impl_->RunCommand(text); });
}

void GameServer::SplitAt(std::vector<std::size_t> offsets) {
    std::string text = "split";
    for (auto o : offsets) text += " " + std::to_string(o);
    // {3, 7} becomes "split 3 7".
    Command(offsets.empty() ? "split off" : text);
}
void GameServer::SplitRandom(std::uint32_t seed) { Command("split random " + std::to_string(seed)); }
void GameServer::SplitOff() { Command("split off"); }
void GameServer::SetPieceDelay(int ms) { Command("delay " + std::to_string(ms)); }
void GameServer::CloseAll() { Command("close"); }
void GameServer::ResetAll() { Command("reset"); }
void GameServer::SendBadLength() { Command("badlength"); }
void GameServer::Burst(int count, int bodySize) {
    Command("burst " + std::to_string(count) + " " + std::to_string(bodySize));
}

void GameServer::SendFrame(std::uint8_t kind, std::string_view payload) {
    // The frame is built on the caller's thread, so the length_error for a payload over 65534
    // bytes reaches the caller.
    asio::post(impl_->io, [this, f = Frame(kind, payload)] { impl_->ToAll(f, true); });
}

void GameServer::SendRaw(std::vector<std::uint8_t> bytes) {
    asio::post(impl_->io, [this, b = std::move(bytes)] { impl_->ToAll(b, false); });
}

std::vector<std::string> GameServer::ReceivedBodies() const {
    std::lock_guard lock(receivedMutex_);
    return received_;
}

// High length byte first: a 300-byte body starts with 01 2C.
std::vector<std::uint8_t> GameServer::FrameOfBody(std::string_view body) {
    if (body.size() > 65535) throw std::length_error("frame body over 65535 bytes");
    std::vector<std::uint8_t> f{std::uint8_t(body.size() >> 8), std::uint8_t(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::vector<std::uint8_t> GameServer::Frame(std::uint8_t kind, std::string_view payload) {
    std::string body(1, char(kind));
    body += payload;
    return FrameOfBody(body);
}

}  // namespace kz9::net
