#pragma once
// One server connection's framing: accumulates what the socket delivers, cuts whole frames and hands
// each to the scripts (see Client::CProto), counts frames both ways. Main thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/SocketLayer.h"

namespace kz9 {

class ProtoLayer {
public:
    // bufferSize: bytes per read (1 .. 16 MiB); the accumulation buffer holds 64 reads.
    ProtoLayer(int bufferSize, std::vector<std::uint8_t> heartPack);

    int _bufferSize = 1024;
    SocketLayer client;
    int recvLen = 0;      // bytes buffered and not yet cut
    int SendPackID = 0;   // frames sent through SendBytes
    int RecvPackId = 0;   // frames cut, heartbeat kinds excluded
    std::uint8_t SocketNameType = 0;

    void SetType(std::uint8_t socketNameType);
    // Empty the receive buffer and write the handshake frame synchronously.
    void DoConnect(std::span<const std::uint8_t> connectBytes);
    void DoReconnect(std::span<const std::uint8_t> connectBytes);
    // 2 and the whole answer frame (header included) once one is buffered, else 0 and pack empty.
    // DoCheckConnectBack also restarts RecvPackId.
    int DoCheckConnectBack(std::vector<std::uint8_t>& recConnectPack);
    int DoCheckReconnectBack(std::vector<std::uint8_t>& recConnectPack);
    // Drains the socket and delivers every whole frame, in arrival order, before returning.
    void ReceiveAll();
    int RecvBytes();  // one read appended to the buffer; the byte count
    int TryRecv();    // cuts and delivers one frame: its kind, or PType_None
    // Sends one whole frame asynchronously (an empty one too, which puts nothing on the wire);
    // the new SendPackID. Scripts passing nil get 0 and nothing is sent or counted.
    int SendBytes(std::span<const std::uint8_t> bytes);
    void SendHeartbeat();
    void Close(bool resetConnect);
    static void Destroy() {}

    std::span<const std::uint8_t> Buffered() const;  // the bytes not yet cut
    std::size_t Capacity() const { return recvBuf_.size(); }
    // What scripts read as recvBuf: the buffer's size with the bytes not yet cut from index 0.
    std::vector<std::uint8_t> RecvBufCopy() const;
    const std::vector<std::uint8_t>& HeartPack() const { return _heartPack; }
    // The latest read's bytes at the start (scripts: _bufferCache).
    const std::vector<std::uint8_t>& BufferCache() const { return _bufferCache; }

private:
    int CheckBack(std::vector<std::uint8_t>& pack, bool resetRecvId);
    void ClearBuffer();
    void DropEmptyFrames();
    bool FirstFrameTooLarge();
    void Consume(std::size_t bytes);

    std::vector<std::uint8_t> recvBuf_;
    std::size_t start_ = 0;   // frames are cut by offset; the rest moves to the front once per read
    bool overflowed_ = false; // a frame larger than the buffer arrived; reads stop until cleared
    std::vector<std::uint8_t> _heartPack;
    std::vector<std::uint8_t> _bufferCache;
};

}  // namespace kz9
