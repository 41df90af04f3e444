// Script surface of the server connection: SocketLayer, ProtoLayer, Client.CProto and CryptoUtil.
// Byte arrays cross as Lua strings; out-parameters come back as extra results.
#include "engine/lua/LuaExport.h"
#include "net/CProto.h"
#include "net/ClientCmd.h"
#include "net/CryptoUtil.h"
#include "net/ProtoLayer.h"
#include "net/SocketLayer.h"

namespace kz9 {

using engine::Bytes;
using engine::LuaOut;

namespace {

// The three cross-thread flags are atomics: scripts read and write them as plain booleans.
template <std::atomic<bool>& (*Flag)(const SocketLayer&)>
void FlagProperty(engine::LuaClass<SocketLayer>& c, const char* name) {
    // The flag accessor is a template argument, so neither lambda captures anything. The getter
    // hands out a bool copied at that moment, which another thread may change right afterwards,
    // and the setter stores into the same atomic.
    c.Property(name, [](const SocketLayer& s) { return Flag(s).load(); },
               [](SocketLayer& s, bool v) { Flag(s) = v; });
}
// The flags are reference members bound to atomics outside the object, so even a const SocketLayer
// yields a writable atomic. That lets one accessor serve both the getter and the setter above.
std::atomic<bool>& SockException(const SocketLayer& s) { return s.IsSockeException; }
std::atomic<bool>& ConnectBack(const SocketLayer& s) { return s.connectback; }
std::atomic<bool>& ConnectBackResult(const SocketLayer& s) { return s.connectbackResult; }

// Copies by iterator over the full length, so zero bytes inside a hash or cipher text survive.
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// The quoted names are what scripts call, so renaming a C++ member must leave its string alone.
// Members whose signature already suits a script are bound directly; a lambda stands where
// results, nil or ranges need adapting.
KZ9_LUA_EXPORTS(Net) {
    auto socket = x.Class<SocketLayer>("SocketLayer");
    socket.Ctor<>()
        .Field("serverHost", &SocketLayer::serverHost)
        .Field("serverPort", &SocketLayer::serverPort)
        .Field("_isbgp", &SocketLayer::_isbgp)
        .Field("SocketNameType", &SocketLayer::SocketNameType)
        .Field("ReceiveTimeout", &SocketLayer::ReceiveTimeout)
        .Field("isSupportNagle", &SocketLayer::isSupportNagle)
        .StaticProperty("IsSendApm", [] { return SocketLayer::IsSendApm.load(); },
                        [](bool v) { SocketLayer::IsSendApm = v; })
        // The current socket, nil while closed.
        .Property("client", [](const SocketLayer& s) -> std::shared_ptr<SocketLayer::Socket> {
            // Testing for the client first keeps nil apart from a socket that exists but is not
            // connected.
            if (!s.HasClient()) return nullptr;
            // Builds a new snapshot at each read, so a script that keeps the object does not see
            // later changes. Connected comes from ConnectedSimple, which does not ask the system
            // whether the peer has closed.
            return std::make_shared<SocketLayer::Socket>(SocketLayer::Socket{s.ConnectedSimple(), s.ClientFamily()});
        })
        .Property("Connected", &SocketLayer::Connected)
        .Property("ConnectedSimple", &SocketLayer::ConnectedSimple)
        .Method("Connect", &SocketLayer::Connect)
        .Method("CheckConnectTimeout", &SocketLayer::CheckConnectTimeout)
        // local n, bytes = layer:Receive(1024)
        .Method("Receive",
                [](SocketLayer& s, int size, Bytes& out) {
                    // A negative size becomes 0, and Receive answers a size of 0 without touching
                    // the socket. For positive sizes the buffer must have its full length before
                    // the read, because Receive writes straight into it.
                    out.resize(static_cast<std::size_t>(std::max(size, 0)));
                    int n = s.Receive(out.data(), out.size());
                    // Receive returns 0 on errors too, so n lies between 0 and the requested size.
                    // If 10 bytes arrive for a size of 1024, the script gets 10 and a 10-byte
                    // string rather than 1014 trailing zeros.
                    out.resize(static_cast<std::size_t>(n));
                    return n;
                })
        .Method("SendBytesAsync", &SocketLayer::SendBytesAsync)
        .Method("SendBytes", &SocketLayer::SendBytes)
        .Method("Close", &SocketLayer::Close)
        // local address, family = SocketLayer.MakeEndPoint(host, port)  (address nil when unresolved)
        .StaticMethod("MakeEndPoint",
                      [](const std::string& host, int port, LuaOut<int> family) -> std::optional<std::string> {
                          int f = 6;
                          auto ep = SocketLayer::MakeEndPoint(host, port, f);
                          *family = f;
                          if (!ep) return std::nullopt;
                          // The port is left out of the results, since the caller passed it in
                          // unchanged.
                          return ep->address;
                      })
        .StaticMethod("ResolveAddress", &SocketLayer::ResolveAddress)
        .StaticMethod("ResolveAddress1", &SocketLayer::ResolveAddress1)
        .StaticMethod("SendAPM", &SocketLayer::SendAPM);
    FlagProperty<&SockException>(socket, "IsSockeException");
    FlagProperty<&ConnectBack>(socket, "connectback");
    FlagProperty<&ConnectBackResult>(socket, "connectbackResult");

    x.Class<SocketLayer::Socket>("SocketLayer.Socket")
        .Property("Connected", [](const SocketLayer::Socket& c) { return c.Connected; })
        .Property("AddressFamily", [](const SocketLayer::Socket& c) { return c.AddressFamily; });

    // SocketNameType is a plain field here: assigning it leaves the client's own copy as it was,
    // while SetType changes both. The two pack counters are writable as well, so a script can set
    // the numbering itself.
    x.Class<ProtoLayer>("ProtoLayer")
        .Ctor<int, Bytes>()
        .Field("_bufferSize", &ProtoLayer::_bufferSize)
        .Field("client", &ProtoLayer::client)
        // Read-only: the buffer's bookkeeping must not be set from outside.
        .Property("recvLen", [](const ProtoLayer& p) { return p.recvLen; })
        .Field("SendPackID", &ProtoLayer::SendPackID)
        .Field("RecvPackId", &ProtoLayer::RecvPackId)
        .Field("SocketNameType", &ProtoLayer::SocketNameType)
        .Method("SetType", &ProtoLayer::SetType)
        .Method("DoConnect", &ProtoLayer::DoConnect)
        .Method("DoReconnect", &ProtoLayer::DoReconnect)
        // local r, pack = proto:DoCheckConnectBack()  (pack nil until the answer is there)
        .Method("DoCheckConnectBack",
                [](ProtoLayer& p, LuaOut<std::optional<Bytes>> pack) {
                    Bytes b;
                    int r = p.DoCheckConnectBack(b);
                    // The pack is handed over only when r is 2. Otherwise it stays nil, which a
                    // script can test directly, whereas an empty string counts as true in Lua.
                    if (r) *pack = std::move(b);
                    return r;
                })
        .Method("DoCheckReconnectBack",
                [](ProtoLayer& p, LuaOut<std::optional<Bytes>> pack) {
                    Bytes b;
                    // Same protocol as the connect variant, but RecvPackId keeps its value, so
                    // frame numbering continues over a reconnect.
                    int r = p.DoCheckReconnectBack(b);
                    if (r) *pack = std::move(b);
                    return r;
                })
        .Method("ReceiveAll", &ProtoLayer::ReceiveAll)
        .Method("RecvBytes", &ProtoLayer::RecvBytes)
        .Method("TryRecv", &ProtoLayer::TryRecv)
        // nil is none: 0, nothing sent; "" is an empty frame and counts.
        .Method("SendBytes",
                [](ProtoLayer& p, std::optional<std::span<const std::uint8_t>> bytes) {
                    // With SendPackID at 4, nil returns 0 and leaves it at 4, while an empty
                    // string returns 5.
                    return bytes ? p.SendBytes(*bytes) : 0;
                })
        .Method("SendHeartbeat", &ProtoLayer::SendHeartbeat)
        // Byte arrays cross as strings, so these read copies.
        .Property("_heartPack", [](const ProtoLayer& p) { return p.HeartPack(); })
        .Property("_bufferCache", [](const ProtoLayer& p) { return p.BufferCache(); })
        .Property("recvBuf", [](const ProtoLayer& p) { return p.RecvBufCopy(); })
        .Method("Close", &ProtoLayer::Close)
        .StaticMethod("Destroy", &ProtoLayer::Destroy);

    using Client::CProto;
    x.Class<CProto>("Client.CProto")
        .StaticField("PType_None", &CProto::PType_None)
        .StaticField("PType_Connect", &CProto::PType_Connect)
        .StaticField("PType_Buff", &CProto::PType_Buff)
        .StaticField("PType_Json", &CProto::PType_Json)
        .StaticField("PType_Ping", &CProto::PType_Ping)
        .StaticField("PType_Pong", &CProto::PType_Pong)
        .StaticField("PackHeadSize", &CProto::PackHeadSize)
        .StaticField("ListenTypes", &CProto::ListenTypes)
        .StaticMethod("UnWrapperBytes",
                      [](const Bytes& buffer, int recvLen) { return CProto::UnWrapperBytes(buffer, recvLen); })
        // local kind, recvLen = Client.CProto.BytesToProto(buffer, socketType, recvLen)
        .StaticMethod("BytesToProto", [](Bytes buffer, int socketType, int recvLen, LuaOut<int> newRecvLen) {
            // Keeps the claimed length within the bytes really passed: a recvLen of 50 with a
            // 20-byte string becomes 20, and a negative one becomes 0. The buffer is taken by
            // value, so the script's string stays untouched.
            int len = std::clamp(recvLen, 0, static_cast<int>(buffer.size()));
            // len is read back only after this call, since the new length is one of the results.
            // The cast keeps the low eight bits of the type, so 256 would arrive as 0.
            int kind = CProto::BytesToProto(buffer, static_cast<std::uint8_t>(socketType), len);
            *newRecvLen = len;
            return kind;
        });

    // No constructor is bound here, unlike for SocketLayer and ProtoLayer.
    x.Class<ClientCmd>("ClientCmd")
        .Base<engine::Component>()
        .Field("Cmd", &ClientCmd::Cmd)
        .Field("Type", &ClientCmd::Type)
        .Field("Param1", &ClientCmd::Param1)
        .Field("Param2", &ClientCmd::Param2)
        .Field("Param3", &ClientCmd::Param3)
        .Method("Send", &ClientCmd::Send);

    // Results that are raw bytes pass through AsBytes, while the two hexadecimal texts are
    // returned as they are. FilterKeyIv has no entry here, yet a script that writes SecretKey
    // changes what it derives.
    x.Class<CryptoUtil>("CryptoUtil")
        .StaticProperty("SecretKey", [] { return CryptoUtil::SecretKey(); },
                        [](const std::string& v) { CryptoUtil::SetSecretKey(v); })
        .StaticMethod("AESEncrypte",
                      [](std::string_view d, std::string_view k, std::string_view iv) {
                          return AsBytes(CryptoUtil::AESEncrypte(d, k, iv));
                      })
        .StaticMethod("AESDecrypte",
                      [](std::string_view d, std::string_view k, std::string_view iv) {
                          return AsBytes(CryptoUtil::AESDecrypte(d, k, iv));
                      })
        .StaticMethod("MD5Hash", [](std::string_view d) { return AsBytes(CryptoUtil::MD5Hash(d)); })
        .StaticMethod("MD5Str", [](std::string_view s) { return CryptoUtil::MD5Str(s); })
        .StaticMethod("HexStringToBytes", [](std::string_view s) { return AsBytes(CryptoUtil::HexStringToBytes(s)); })
        .StaticMethod("BytesToHexString", [](std::string_view d) { return CryptoUtil::BytesToHexString(d); });
}

}  // namespace kz9
