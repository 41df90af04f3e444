/*
 * Turns the byte stream of one SocketLayer into length-prefixed frames. RecvBytes appends what has
 * arrived to a fixed buffer, and TryRecv cuts one frame from its front and passes the body to
 * CProto::Deliver; ReceiveAll repeats both until the socket has nothing more. During a handshake
 * the DoCheck methods return the answer frame to the caller instead of delivering it. The unread
 * bytes are the recvLen bytes from start_, and an oversized frame blocks reading until a connect,
 * reconnect or close clears the buffer.
 */
#include "net/ProtoLayer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/CProto.h"
#include "base/MsgType.h"

namespace kz9 {

using Client::CProto;

ProtoLayer::ProtoLayer(int bufferSize, std::vector<std::uint8_t> heartPack)
    : _bufferSize(bufferSize), _heartPack(std::move(heartPack)) {
    if (bufferSize < 1 || bufferSize > (1 << 24))
        throw std::invalid_argument("ProtoLayer buffer size must be 1 to 16777216 bytes, got " +
                                    std::to_string(bufferSize));
    client.SocketNameType = SocketNameType;
    // A bufferSize of 1024 gives 65536 bytes here, which is also the largest frame, header
    // included, that can be received.
    recvBuf_.assign(static_cast<std::size_t>(bufferSize) * 64, 0);
    _bufferCache.assign(static_cast<std::size_t>(bufferSize), 0);
}

std::vector<std::uint8_t> ProtoLayer::RecvBufCopy() const {
    std::vector<std::uint8_t> out(recvBuf_.size(), 0);
    auto b = Buffered();
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Both copies must agree: this one goes to Deliver, the client's appears in its logs and failure
// records.
void ProtoLayer::SetType(std::uint8_t socketNameType) {
    SocketNameType = socketNameType;
    client.SocketNameType = socketNameType;
}

// The only place that lifts overflowed_, so reading resumes only through the callers of this
// method.
void ProtoLayer::ClearBuffer() {
    recvLen = 0;
    start_ = 0;
    overflowed_ = false;
}

void ProtoLayer::DoConnect(std::span<const std::uint8_t> connectBytes) {
    // Leftover bytes of an earlier connection would otherwise be taken for the handshake answer.
    ClearBuffer();
    client.SendBytes(connectBytes);
}

void ProtoLayer::DoReconnect(std::span<const std::uint8_t> connectBytes) {
    ClearBuffer();
    client.SendBytes(connectBytes);
}

std::span<const std::uint8_t> ProtoLayer::Buffered() const {
    return {recvBuf_.data() + start_, static_cast<std::size_t>(recvLen)};
}

// Advances an offset instead of moving data. The caller must not pass more than recvLen.
void ProtoLayer::Consume(std::size_t bytes) {
    start_ += bytes;
    recvLen -= static_cast<int>(bytes);
    if (recvLen == 0) start_ = 0;
}

// A length of 0 leaves no kind byte: such frames are removed without a delivery.
void ProtoLayer::DropEmptyFrames() {
    const int head = CProto::PackHeadSize;
    if (head < 1 || head > 4) return;
    while (recvLen >= head) {
        const std::uint8_t* p = recvBuf_.data() + start_;
        bool empty = true;
        for (int i = 0; i < head; ++i) empty = empty && p[i] == 0;
        if (!empty) return;
        Consume(static_cast<std::size_t>(head));
    }
}

// A frame that cannot fit the buffer would never complete: the connection is broken.
bool ProtoLayer::FirstFrameTooLarge() {
    const int head = CProto::PackHeadSize;
    if (overflowed_) return true;
    if (head < 1 || head > 4 || recvLen < head) return false;
    const std::uint8_t* p = recvBuf_.data() + start_;
    std::uint64_t length = 0;
    // The length is big-endian: header bytes 00 00 01 2C give 300. Using 64 bits keeps the sum
    // with the header size from wrapping even for a four-byte FF FF FF FF.
    for (int i = 0; i < head; ++i) length = (length << 8) | p[i];
    if (head + length <= recvBuf_.size()) return false;
    overflowed_ = true;
    recvLen = 0;
    start_ = 0;
    client.IsSockeException = true;
    SocketLayer::SendAPM("Receive3==Message:a frame of " + std::to_string(head + length) +
                             " bytes does not fit the receive buffer of " + std::to_string(recvBuf_.size()) +
                             " bytes; connection type " + std::to_string(SocketNameType) +
                             " treated as broken Stack:   at kz9::ProtoLayer::RecvBytes",
                         MsgType::SocketReceiveException, false);
    return true;
}

int ProtoLayer::RecvBytes() {
    if (overflowed_) return 0;
    if (start_ > 0) {
        // The ranges may overlap, hence memmove. Moving the rest to the front makes the whole free
        // space contiguous for the read.
        std::memmove(recvBuf_.data(), recvBuf_.data() + start_, static_cast<std::size_t>(recvLen));
        start_ = 0;
    }
    const std::size_t room = recvBuf_.size() - static_cast<std::size_t>(recvLen);
    const std::size_t want = std::min(static_cast<std::size_t>(_bufferSize), room);
    if (want == 0) return 0;
    int n = client.Receive(recvBuf_.data() + recvLen, want);
    if (n > 0) {
        std::memcpy(_bufferCache.data(), recvBuf_.data() + recvLen, static_cast<std::size_t>(n));
        recvLen += n;
    }
    // Checked after each read, so a hopeless length is flagged as soon as its header is in, before
    // the buffer fills up.
    FirstFrameTooLarge();
    return n;
}

int ProtoLayer::TryRecv() {
    if (recvLen <= 0 || overflowed_) return CProto::PType_None;
    DropEmptyFrames();
    if (FirstFrameTooLarge()) return CProto::PType_None;
    const int length = CProto::UnWrapperBytes(recvBuf_.data() + start_, recvBuf_.size() - start_, recvLen);
    if (length < 0) return CProto::PType_None;
    std::string_view body(reinterpret_cast<const char*>(recvBuf_.data() + start_ + CProto::PackHeadSize),
                          static_cast<std::size_t>(length));
    // The buffer is consistent before the scripts run: they may read, close or reconnect re-entrantly.
    Consume(static_cast<std::size_t>(CProto::PackHeadSize + length));
    // Consume moved only the offsets, so body still points at the frame's bytes when delivery
    // begins.
    return CProto::Deliver(body, SocketNameType);
}

void ProtoLayer::ReceiveAll() {
    int n;
    do {
        n = RecvBytes();
        // Runs even when the read gave nothing, so frames left behind by a handshake check are
        // delivered too. The count rises after delivery, so a script handling a frame still sees
        // the previous RecvPackId.
        for (int kind = TryRecv(); kind != CProto::PType_None; kind = TryRecv())
            if (kind != CProto::PType_Pong && kind != CProto::PType_Ping) ++RecvPackId;
    } while (n > 0);
}

// Makes one read and takes at most one frame, without delivering or counting it. Frames that
// arrived behind the answer stay buffered for ReceiveAll.
int ProtoLayer::CheckBack(std::vector<std::uint8_t>& pack, bool resetRecvId) {
    pack.clear();
    RecvBytes();
    DropEmptyFrames();
    const bool tooLarge = FirstFrameTooLarge();
    const int length =
        tooLarge ? -1 : CProto::UnWrapperBytes(recvBuf_.data() + start_, recvBuf_.size() - start_, recvLen);
    // Happens on each poll, also while the answer is still outstanding.
    if (resetRecvId) RecvPackId = 0;
    if (length < 0) return 0;
    const std::size_t frame = static_cast<std::size_t>(CProto::PackHeadSize + length);
    pack.assign(recvBuf_.data() + start_, recvBuf_.data() + start_ + frame);
    Consume(frame);
    return 2;
}

int ProtoLayer::DoCheckConnectBack(std::vector<std::uint8_t>& recConnectPack) {
    return CheckBack(recConnectPack, true);
}

int ProtoLayer::DoCheckReconnectBack(std::vector<std::uint8_t>& recConnectPack) {
    return CheckBack(recConnectPack, false);
}

int ProtoLayer::SendBytes(std::span<const std::uint8_t> bytes) {
    // Counts calls, not deliveries: the number rises even when the client is not connected and
    // drops the bytes.
    ++SendPackID;  // an empty frame counts too; only none (the scripts' nil) sends nothing
    client.SendBytesAsync(bytes);
    return SendPackID;
}

void ProtoLayer::SendHeartbeat() { client.SendBytesAsync(_heartPack); }

void ProtoLayer::Close(bool resetConnect) {
    client.Close();
    ClearBuffer();
    // Without the reset, both counters carry on into the next connection.
    if (resetConnect) {
        SendPackID = 0;
        RecvPackId = 0;
    }
}

}  // namespace kz9
