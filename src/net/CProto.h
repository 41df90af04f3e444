#pragma once
// Frame kinds and header size of the game server's wire protocol (scripts see Client.CProto), and
// the cutting and delivery of one inbound frame. A frame is a big-endian body length of PackHeadSize
// bytes, then the body, whose first byte is the kind.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kz9::Client {

struct CProto {
    static inline int PType_None = -1;
    static inline int PType_Connect = 2;
    static inline int PType_Buff = 3;
    static inline int PType_Json = 4;
    static inline int PType_Ping = 5;
    static inline int PType_Pong = 6;
    static inline int PackHeadSize = 2;
    // Further kinds the scripts want delivered through ListenerAllToc.
    static inline std::vector<int> ListenTypes;

    // Body length of the frame at the start of buffer when all of it lies within the first recvLen
    // bytes, else -1 (also for a header size outside 1..4).
    static int UnWrapperBytes(const std::uint8_t* buffer, std::size_t bufferLength, int recvLen);
    static int UnWrapperBytes(const std::vector<std::uint8_t>& buffer, int recvLen) {
        return UnWrapperBytes(buffer.data(), buffer.size(), recvLen);
    }
    // Cuts the first whole frame out of buffer (the rest moves to the front, recvLen shrinks),
    // delivers it and returns its kind; PType_None when no whole frame is there. Frames of length 0
    // carry no kind: they are removed and skipped.
    static int BytesToProto(std::vector<std::uint8_t>& buffer, std::uint8_t socketType, int& recvLen);

    // Hands one body (kind byte first, not empty) to the Lua host (MainLua) by its kind and returns
    // the kind: PType_Buff and PType_Pong go to ListenerToc, kinds in ListenTypes to ListenerAllToc,
    // the rest is dropped. Script errors propagate.
    static int Deliver(std::string_view body, int socketType);

    static bool IsListened(int kind);
    static void ResetStatics();
};

}  // namespace kz9::Client
