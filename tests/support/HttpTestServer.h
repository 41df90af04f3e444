#pragma once
// The tests' loopback HTTP server: the engine's one, under the names the tests use.
#include "engine/web/LoopbackHttpServer.h"

namespace kz9::test {

using engine::FreeLoopbackPort;
using engine::HeaderList;
using engine::StatusReply;
using HttpTestServer = engine::LoopbackHttpServer;
using RecordedRequest = engine::LoopbackRequest;
using Reply = engine::LoopbackReply;

}  // namespace kz9::test
