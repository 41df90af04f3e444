/*
 * Fixed integer codes that can be used without an instance. Scripts and telemetry posts both use
 * the numbers, so renumbering one changes what both of them carry.
 */
#pragma once
// Telemetry record types: the `code` of a post. Scripts see them as MsgType.<Name>.
namespace kz9 {

struct MsgType {
    static constexpr int None = 0;  // never queued
    static constexpr int LoadLocalFileFail = 1001;
    static constexpr int DownLoadNetFileFail = 1002;
    static constexpr int WriteFileError = 1003;
    static constexpr int CrcError = 1004;
    static constexpr int HandleFileException = 1005;
    static constexpr int EnterGameLog = 1006;
    static constexpr int Hijack = 1007;
    static constexpr int QvInitFail = 2001;
    static constexpr int AssetNotExist = 3001;
    // The names ending in 2 have values of their own, which keeps them apart from their namesakes
    // in the 1000 range. The two ranges do not run in parallel: WriteFileError is 1003 and
    // WriteFileError2 is 3005, so adding 2000 does not convert one into the other.
    static constexpr int LoadLocalFileFail2 = 3002;
    static constexpr int DownLoadNetFileFail2 = 3003;
    static constexpr int CrcError2 = 3004;
    static constexpr int WriteFileError2 = 3005;
    static constexpr int DownNetResFail = 3006;
    static constexpr int SocketConnectException = 4001;
    static constexpr int SocketReceiveException = 4002;
    static constexpr int SocketSendException = 4003;
    static constexpr int SocketCloseException = 4004;
    static constexpr int GetHostAddresses = 4005;
    static constexpr int SystemError = 5001;
    static constexpr int SystemAssert = 5002;
    static constexpr int SystemException = 5003;
    static constexpr int ApmDnsFail = 7001;
    static constexpr int TestMsg = 7002;
    static constexpr int PacketLog = 7005;
    static constexpr int EnterBgp = 9991;
    static constexpr int ConnectBgpFail = 9992;
    static constexpr int BakHostServerList = 9993;
    static constexpr int BakHostKeyFile = 9994;
    static constexpr int MainHostServerList = 9995;
    static constexpr int MainHostKeyFile = 9996;
};

}  // namespace kz9
