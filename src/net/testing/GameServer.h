#pragma once
// A small game server for tests and the demo, on loopback TCP: it answers the connect and reconnect
// handshakes (kind 2; a payload starting with "reconnect" gets "reconnected", any other "connected"),
// answers a heartbeat (kind 5) with a pong (kind 6, same payload), echoes every other frame, and takes
// commands, from C++ (for every connection) or in a frame of kind KindControl whose payload is the
// command text (close, reset, badlength and burst then act on the sender's connection only):
//   split <offset>...   cut each later outbound frame at these byte offsets (written apart)
//   split random [seed] cut each later outbound frame at one to three random offsets
//   split off           whole frames again
//   delay <ms>          pause between the pieces of a cut frame (default 2)
//   close | reset       close every connection (FIN) or reset it (RST)
//   badlength           send a frame header claiming 65535 bytes followed by ten bytes
//   burst <n> <size>    send n frames of kind 3 with size-byte bodies, numbered from 0 (4-byte
//                       big-endian count after the kind byte when size >= 5), in one write
// Frames: 2-byte big-endian body length, body whose first byte is the kind.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kz9::net {

class GameServer {
public:
    static constexpr int KindControl = 200;

    // Binds at once (port 0 picks a free one); throws std::runtime_error when it cannot.
    explicit GameServer(const std::string& bindAddress = "127.0.0.1", int port = 0);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int Port() const { return port_; }
    const std::string& Address() const { return address_; }

    // Commands for every connection (asynchronous; they run on the server's thread in call order).
    void Command(const std::string& text);  // the control texts above; unknown ones are logged
    void SplitAt(std::vector<std::size_t> offsets);
    void SplitRandom(std::uint32_t seed);
    void SplitOff();
    void SetPieceDelay(int ms);
    void SendFrame(std::uint8_t kind, std::string_view payload);  // shaped like answers
    void SendRaw(std::vector<std::uint8_t> bytes);                // exactly these bytes, one write
    void CloseAll();
    void ResetAll();
    void SendBadLength();
    void Burst(int count, int bodySize);

    // Observations (any thread).
    int Connections() const { return connections_.load(); }
    int Accepted() const { return accepted_.load(); }
    // Bytes written to clients so far (after each write completes).
    std::uint64_t BytesSent() const { return bytesSent_.load(); }
    std::vector<std::string> ReceivedBodies() const;  // every frame body received, in order

    static std::vector<std::uint8_t> Frame(std::uint8_t kind, std::string_view payload);
    static std::vector<std::uint8_t> FrameOfBody(std::string_view body);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string address_;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> accepted_{0};
    std::atomic<std::uint64_t> bytesSent_{0};
    mutable std::mutex receivedMutex_;
    std::vector<std::string> received_;
    friend struct Impl;
};

}  // namespace kz9::net
