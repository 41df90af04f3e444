// Frames as cut from a byte stream: the first byte picks the header size (1..4, the range the cutter
// accepts), the rest is what the socket delivered. Every cut frame must lie inside what arrived.
#include <vector>

#include "FuzzTarget.h"
#include "net/CProto.h"

using kz9::Client::CProto;

KZ9_FUZZ_TARGET(frames) {
    if (size == 0) return;
    CProto::PackHeadSize = 1 + data[0] % 4;
    std::vector<std::uint8_t> buffer(data + 1, data + size);
    int recvLen = static_cast<int>(buffer.size());
    for (int guard = 0; guard <= static_cast<int>(size); ++guard) {
        const int before = recvLen;
        const int length = CProto::UnWrapperBytes(buffer, recvLen);
        if (length >= 0 && CProto::PackHeadSize + length > recvLen) kz9::fuzz::Fail("a frame reaches past the data");
        if (CProto::BytesToProto(buffer, 0, recvLen) == CProto::PType_None && recvLen == before) return;
        if (recvLen < 0 || recvLen >= before) kz9::fuzz::Fail("cutting a frame did not shrink the buffer");
    }
}
