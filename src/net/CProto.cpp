/*
 * Cuts length-prefixed frames off the front of a receive buffer and routes each body to the Lua
 * host by its first byte. BytesToProto consumes at most one non-empty frame per call, so draining
 * a buffer means repeating it until PType_None comes back. Header size and kind numbers are
 * shared, changeable statics.
 */
#include "net/CProto.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/StaticState.h"
#include "scripting/MainLua.h"

namespace kz9::Client {
namespace {
// The Lua host's receivers; without a host there are no scripts to deliver to.
void ToHost(std::string_view body, int socketType, bool all) {
    auto host = MainLua::Instance();
    if (!host) return;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    all ? host->ListenerAllToc(bytes, socketType) : host->ListenerToc(bytes, socketType);
}
}  // namespace

KZ9_STATIC_RESET(CProto) { CProto::ResetStatics(); }

void CProto::ResetStatics() {
    PType_None = -1;
    PType_Connect = 2;
    PType_Buff = 3;
    PType_Json = 4;
    PType_Ping = 5;
    PType_Pong = 6;
    PackHeadSize = 2;
    ListenTypes.clear();
}

int CProto::UnWrapperBytes(const std::uint8_t* buffer, std::size_t bufferLength, int recvLen) {
    const int head = PackHeadSize;
    if (!buffer || head < 1 || head > 4 || recvLen <= head || bufferLength < static_cast<std::size_t>(recvLen))
        return -1;
    std::uint32_t length = 0;
    // With a two-byte header, 01 02 gives 1 * 256 + 2 = 258, so 260 received bytes are needed.
    for (int i = 0; i < head; ++i) length = (length << 8) | buffer[i];
    // Summed in 64 bits because a four-byte length near the 32-bit limit would wrap and pass as
    // small.
    if (static_cast<std::uint64_t>(head) + length > static_cast<std::uint64_t>(recvLen)) return -1;
    return static_cast<int>(length);
}

int CProto::BytesToProto(std::vector<std::uint8_t>& buffer, std::uint8_t socketType, int& recvLen) {
    for (;;) {
        int length = UnWrapperBytes(buffer, recvLen);
        if (length < 0) return PType_None;
        const std::size_t frame = static_cast<std::size_t>(PackHeadSize + length);
        std::string body(reinterpret_cast<const char*>(buffer.data()) + PackHeadSize, static_cast<std::size_t>(length));
        // The frame is removed before delivery, so a throwing script cannot make it arrive twice.
        // With recvLen 10 and length 3, five bytes go and five move to the front; the vector keeps
        // its size.
        recvLen -= static_cast<int>(frame);
        std::memmove(buffer.data(), buffer.data() + frame, static_cast<std::size_t>(recvLen));
        if (length > 0) return Deliver(body, socketType);
    }
}

bool CProto::IsListened(int kind) {
    return std::find(ListenTypes.begin(), ListenTypes.end(), kind) != ListenTypes.end();
}

int CProto::Deliver(std::string_view body, int socketType) {
    const int kind = static_cast<std::uint8_t>(body[0]);
    // Tested before ListenTypes, so these two kinds reach ListenerToc alone even when also listed
    // there.
    if (kind == PType_Buff || kind == PType_Pong)
        ToHost(body, socketType, false);
    else if (IsListened(kind))
        ToHost(body, socketType, true);
    return kind;
}


}  // namespace kz9::Client
